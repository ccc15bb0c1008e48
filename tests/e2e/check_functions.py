"""Presses function keys on the function panel of a wide Orvane window through the accessibility
tree and reads the stack back through it.

The window must already be wide enough for the panel (the caller widens it, with Ctrl+F). This
checks that the panel is in the tree as "Functions" with its 21 keys, each beside the keypad and
showing, then clears with AC and presses, through each key's Press action: 2 ENTER 3 yˣ (level 1
reads 8), 9 √x (3) and 3 0 sin (0.5, in degrees, the default unit); the numbers are compared
whatever decimals and grouping the settings show.

Usage: check_functions.py [timeout-seconds-per-wait]
"""

import sys

import pyatspi
from atspi_wait import Failure, descendants, wait_until

APP_NAME = "Orvane"
FUNCTION_KEYS = 21
WAIT = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0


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


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise Failure(f"{button.name!r} offers no Press action (actions: {names})")
    action.doAction(names.index("Press"))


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


def check():
    app = wait_for("Orvane on the accessibility bus", find_app)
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
    print("check_functions: the function panel showed its 21 keys beside the keypad; 2 ENTER 3 "
          "yˣ read 8, 9 √x read 3 and 30 sin read 0.5")
    return 0


if __name__ == "__main__":
    sys.exit(main())
