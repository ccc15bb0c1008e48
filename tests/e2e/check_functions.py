"""Presses function keys on the function panel of a wide Orvane window through the accessibility
tree and reads the stack back through it.

The window must already be wide enough for the panel (the caller widens it, with Ctrl+F), or
with --menu this widens it as a screen reader user would: a right click on the display (xdotool)
opens its menu, Down moves onto its first item, and the item's focus event leads to the menu,
whose items must read "Copy", "Paste", "Functions" and "Settings…"; Functions is pressed through
its accessible action. Then this checks that the panel is in the tree as "Functions" with its 21 keys, each beside the keypad and
showing, then clears with AC and presses, through each key's Press action: 2 ENTER 3 yˣ (level 1
reads 8), 9 √x (3) and 3 0 sin (0.5, in degrees, the default unit); the numbers are compared
whatever decimals and grouping the settings show.

Usage: check_functions.py [--menu] [timeout-seconds-per-wait]
"""

import subprocess
import sys
import time

import pyatspi
from atspi_wait import Failure, descendants, press, wait_until

APP_NAME = "Orvane"
FUNCTION_KEYS = 21
ARGS = [a for a in sys.argv[1:] if a != "--menu"]
MENU = "--menu" in sys.argv[1:]
WAIT = float(ARGS[0]) if ARGS else 20.0
MENU_ITEMS = ["Copy", "Paste", "Functions", "Settings\u2026"]


def wait_for(what, probe):
    return wait_until(what, probe, WAIT)


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP_NAME:
            return app, app.name
    return None, None


def panel(app, name):
    node = next((n for n in descendants(app) if n.name == name), None)
    return node, name if node is None else f"{name} found"


def keys_of(node):
    return {n.name: n for n in descendants(node) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def level_one_is(app, expected):
    """Whether level 1 reads the number expected, with whatever decimals and grouping are set."""
    row = next((n for n in descendants(app) if n.name.startswith("Level 1: ")), None)
    if row is None:
        return False, None
    text = row.name[len("Level 1: "):].replace(",", "")
    try:
        return float(text) == expected, row.name
    except ValueError:
        return False, row.name


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=WAIT)


def widen_through_menu(app, focused):
    stack = wait_for("the stack panel", lambda: panel(app, "Stack"))
    x, y, width, height = extents(stack)
    # Menus are not children of their window in the tree: a screen reader meets them by the
    # focus of their items. The right click is tried again while no item takes the focus (the
    # settings closing over the display may take the first).
    item = None
    deadline = time.monotonic() + WAIT
    while item is None:
        if time.monotonic() > deadline:
            raise Failure("no menu item took the focus after a right click on the display and "
                          f"Down; focus went to {[n.name for n in focused]}")
        xdotool("mousemove", x + width // 2, y + height // 2, "click", 3)
        time.sleep(0.5)
        xdotool("key", "Down")
        try:
            item = wait_until("a menu item to take the focus", lambda: (
                next((n for n in reversed(focused) if n.getRole() == pyatspi.ROLE_MENU_ITEM),
                     None), None), 3)
        except Failure:
            xdotool("key", "Escape")
    menu = item.parent
    names = [child.name for child in menu]
    if names != MENU_ITEMS:
        raise Failure(f"the display's menu reads {names}, expected {MENU_ITEMS}")
    functions = next(child for child in menu if child.name == "Functions")
    action = functions.queryAction()
    action.doAction(0)


def check():
    focused = []

    def on_focus(event):
        if event.detail1:
            focused.append(event.source)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    app = wait_for("Orvane on the accessibility bus", find_app)
    if MENU:
        widen_through_menu(app, focused)
    functions = wait_for("the function panel", lambda: panel(app, "Functions"))
    keypad = wait_for("the keypad", lambda: panel(app, "Keypad"))
    fn_keys = wait_for(f"{FUNCTION_KEYS} keys showing on the function panel",
                       lambda: (lambda k: (k if len(k) == FUNCTION_KEYS and
                                           all(showing(b) for b in k.values()) else None,
                                           f"{len(k)} keys"))(keys_of(functions)))
    pad_keys = keys_of(keypad)

    # Beside the keypad, on its rows: sin's row is ENTER's.
    sine, enter = extents(fn_keys["Sine"]), extents(pad_keys["Enter"])
    if sine[0] + sine[2] > enter[0]:
        raise Failure(f"the function panel is not left of the keypad: sin {sine}, ENTER {enter}")
    if sine[1] != enter[1] or sine[3] != enter[3]:
        raise Failure(f"sin's row is not ENTER's: sin {sine}, ENTER {enter}")

    press(pad_keys["All clear"])
    sequences = [
        (["Two", "Enter", "Three"], "Y to the power X", 8.0),
        (["Nine"], "Square root", 3.0),
        (["Three", "Zero"], "Sine", 0.5),
    ]
    for digits, function, expected in sequences:
        for name in digits:
            press(pad_keys[name])
        wait_for(f"{function} to take part in the tree as available",
                 lambda f=function: (fn_keys[f].getState().contains(pyatspi.STATE_SENSITIVE),
                                     f))
        press(fn_keys[function])
        wait_for(f"level 1 to read {expected} after {' '.join(digits)} {function}",
                 lambda e=expected: level_one_is(app, e))


def main():
    try:
        check()
    except Failure as failure:
        print(f"check_functions: FAIL: {failure}", file=sys.stderr)
        return 1
    opened = "its menu's Functions item, read and pressed through the tree" if MENU else "Ctrl+F"
    print(f"check_functions: the function panel, shown by {opened}, showed its 21 keys beside "
          "the keypad; 2 ENTER 3 yˣ read 8, 9 √x read 3 and 30 sin read 0.5")
    return 0


if __name__ == "__main__":
    sys.exit(main())
