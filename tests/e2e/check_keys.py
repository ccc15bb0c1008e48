"""Reads the extents of Orvane's keys through the accessibility tree and walks the focus over them.

run_e2e_screens.sh starts Orvane on a screen of a given size at a given scale factor and puts it
in a state where every key takes taps. This file then checks that the keypad has its 32 keys in
seven rows of 6, 6 and 4 keys, none overlapping another, each at least as large as its label's
font asks at that scale; that the stack panel shows the expected number of rows, with the depth
in its corner when levels are out of view; and, pressing Tab with xdotool, that the focus visits
every key and that each focused key is in view: wholly where it fits in the window and on the
screen, else as much of it as fits.

Usage: check_keys.py --screen WIDTH,HEIGHT --scale S --rows N [timeout-seconds-per-wait]
"""

import argparse
import subprocess
import sys

import pyatspi
from atspi_wait import Failure, descendants, wait_until

APP_NAME = "Orvane"
KEY_COUNT = 32
ROW_SIZES = [6, 6, 4, 4, 4, 4, 4]
# The least height and width of a key in each row, in logical pixels (the bridge's unit at any
# scale factor): its labels' font size and
# the face's margins (2 for memory keys, 3 for the others), with widths of at least half an em
# per character of the row's longest label ("M1", "UNDO", "ENTER", then one character).
ROW_LEAST_HEIGHT = [14 + 4, 13 + 6, 26 + 6, 26 + 6, 26 + 6, 26 + 6, 26 + 6]
ROW_LEAST_WIDTH = [14 + 4, 26 + 6, 32 + 6, 13 + 6, 13 + 6, 13 + 6, 13 + 6]

arguments = argparse.ArgumentParser(description="Checks the keys' extents and focus.")
arguments.add_argument("--screen", required=True, help="WIDTH,HEIGHT of the screen")
arguments.add_argument("--scale", required=True, type=float, help="QT_SCALE_FACTOR")
arguments.add_argument("--rows", required=True, type=int, help="stack rows expected")
arguments.add_argument("wait", nargs="?", type=float, default=20.0)
ARGS = arguments.parse_args()
WAIT = ARGS.wait
# Qt's accessibility bridge gives extents in logical pixels, the screen's size over the scale.
SCREEN = (0, 0) + tuple(int(int(v) / ARGS.scale) for v in ARGS.screen.split(","))


def wait_for(what, probe, timeout=WAIT):
    """Polls probe() until it returns something true; returns that."""
    return wait_until(what, probe, timeout)


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP_NAME:
            return app
    return None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, max(0, right - left), max(0, bottom - top))


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def keypad_keys(app):
    keypad = next((n for n in descendants(app) if n.name == "Keypad"), None)
    if keypad is None:
        return None, "no Keypad"
    keys = [n for n in descendants(keypad) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    return (keys if len(keys) == KEY_COUNT else None), f"{len(keys)} keys"


def view_of(app):
    """The part of the screen where the window's content shows: the scroll area's view (the
    screen's parent, without the scroll bars), on the window, on the screen."""
    stack = next(n for n in descendants(app) if n.name == "Stack")
    viewport = stack.parent.parent
    frame = next(n for n in app if n is not None)
    return intersect(intersect(extents(viewport), extents(frame)), SCREEN)


def check_layout(keys):
    scale = ARGS.scale
    boxes = {key.name: extents(key) for key in keys}
    tops = sorted({box[1] for box in boxes.values()})
    rows = [[name for name, box in boxes.items() if box[1] == top] for top in tops]
    if [len(row) for row in rows] != ROW_SIZES:
        raise Failure(f"rows of {[len(row) for row in rows]} keys, not {ROW_SIZES}: {boxes}")
    for index, row in enumerate(rows):
        for name in row:
            x, y, w, h = boxes[name]
            least = (ROW_LEAST_WIDTH[index], ROW_LEAST_HEIGHT[index])
            if w < least[0] or h < least[1]:
                raise Failure(f"{name!r} is {w}x{h} at scale {scale}, less than "
                              f"{least[0]}x{least[1]}")
    names = list(boxes)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            common = intersect(boxes[a], boxes[b])
            if common[2] > 0 and common[3] > 0:
                raise Failure(f"{a!r} {boxes[a]} overlaps {b!r} {boxes[b]}")


def check_panel(app):
    rows = [n for n in descendants(app)
            if (n.name.startswith("Level ") or n.name.startswith("Input: ")) and showing(n)]
    if len(rows) != ARGS.rows:
        raise Failure(f"{len(rows)} stack rows shown, not {ARGS.rows}: "
                      f"{[row.name for row in rows]}")
    if rows[-1].name != "Input: 3":
        raise Failure(f"the bottom row reads {rows[-1].name!r}, not the number being typed")
    # Two levels on the stack: out of view when only one stack row is left above the input.
    depth = [n for n in descendants(app) if n.name == "Stack depth: 2" and showing(n)]
    if bool(depth) != (ARGS.rows == 2):
        raise Failure(f"the depth shows: {bool(depth)}, with {ARGS.rows} rows")


def focused_key(keys):
    for key in keys:
        if key.getState().contains(pyatspi.STATE_FOCUSED):
            return key
    return None


def check_focus_walk(app, keys):
    visited = set()
    for _ in range(KEY_COUNT + 8):
        before = focused_key(keys)
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        key = wait_for("the focus to move to a key", lambda: (
            (lambda k: (k if k is not None and k is not before else None,
                        k.name if k else None))(focused_key(keys))))
        # The view scrolls after the focus moves: wait for the key to come into view.
        def in_view():
            view = view_of(app)
            box = extents(key)
            seen = intersect(box, view)
            whole = seen[2] == min(box[2], view[2]) and seen[3] == min(box[3], view[3])
            return whole and seen[2] > 0 and seen[3] > 0, f"{key.name!r} at {box}, view {view}"
        wait_for(f"{key.name!r} in view", in_view, timeout=5)
        visited.add(key.name)
        if len(visited) == KEY_COUNT:
            return
    missing = sorted({key.name for key in keys} - visited)
    raise Failure(f"Tab never reached {missing}")


def check():
    app = wait_for("Orvane in the accessibility tree", lambda: (find_app(), None))
    keys = wait_for("the 32 keys", lambda: keypad_keys(app))
    wait_for("every key to take taps", lambda: (
        all(key.getState().contains(pyatspi.STATE_SENSITIVE) for key in keys),
        [key.name for key in keys if not key.getState().contains(pyatspi.STATE_SENSITIVE)]))
    wait_for("the number being typed", lambda: (
        any(n.name == "Input: 3" for n in descendants(app)), None))
    check_layout(keys)
    check_panel(app)
    check_focus_walk(app, keys)


try:
    check()
except Failure as failure:
    print(f"check_keys ({ARGS.screen} at scale {ARGS.scale:g}): FAIL: {failure}",
          file=sys.stderr)
    sys.exit(1)
