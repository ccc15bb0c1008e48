"""Reads Orvane's display through the accessibility tree and presses keys through it.

run_e2e.sh (X11) or run_e2e_wayland.sh starts Orvane, types "1 2 Return 3 +" and then runs this
file, which checks that level 1 reads 15, that a key the stack cannot serve reads as
unavailable, presses Enter and Add through their accessible Press action, and checks that level
1 reads 30 and that a name change on that row announced it. It pushes five more values, moves
the stack view down with Shift+Up (typed by xdotool, or wtype on Wayland) and checks that the
top row reads level 6, that the panel's name says which levels show and that the change was
announced, then Shift+Home and five Deletes put the view and the stack back. Then it opens the settings with a
long press on AC (xdotool holds the mouse button down until the sheet shows), reads which
choice of each setting is checked, picks 2 decimal places and switches the thousands separator
on through their accessible actions, and checks the new checked states, their announcements and
the display. Every wait is bounded; a failure says what was last seen.

With --wayland the settings open with Ctrl+, typed by wtype instead of a long press (xdotool has
no Wayland pointer; the long press is checked there with --pointer below), and everything else
is checked as on X11.

Two more modes serve run_e2e_wayland.sh between its own steps:
 --reads PATTERN waits until a display row's accessible name matches the regular expression
   PATTERN as a whole ("Input: 1{2,}", "Level 1: 42.5") and checks nothing else;
 --pointer WLPOINTER with --window X,Y and --layout WIDTH,HEIGHT (the window's place and the
   output layout's size in sway, in logical pixels) drives wlpointer, a virtual pointer: a
   double click on the level 2 row must put its value on the clipboard (read with wl-paste) and
   show "copied" there, and a long press on AC, held until the settings show, must open them
   without clearing the stack. The tree's extents are window-relative on Wayland, so the
   window's place is added to them.

Usage: check_display.py [--wayland] [--reads PATTERN | --pointer WLPOINTER --window X,Y
                        --layout WIDTH,HEIGHT] [timeout-seconds-per-wait]
"""

import argparse
import re
import select
import subprocess
import sys

import pyatspi
from atspi_wait import Failure, descendants, press, wait_until
from gi.repository import GLib

APP_NAME = "Orvane"

arguments = argparse.ArgumentParser(description="Checks Orvane through the accessibility tree.")
arguments.add_argument("--wayland", action="store_true",
                       help="open the settings with Ctrl+, through wtype, not a long press")
arguments.add_argument("--reads", metavar="PATTERN",
                       help="only wait until a row's name matches PATTERN")
arguments.add_argument("--pointer", metavar="WLPOINTER",
                       help="only check the double click and the long press with wlpointer")
arguments.add_argument("--window", metavar="X,Y", help="the window's place in the layout")
arguments.add_argument("--layout", metavar="WIDTH,HEIGHT", help="the output layout's size")
arguments.add_argument("wait", nargs="?", type=float, default=20.0,
                       help="seconds each wait may take")
ARGS = arguments.parse_args()
WAIT = ARGS.wait


def wait_for(what, probe, timeout=WAIT):
    """Polls probe() until it returns something true; returns that."""
    return wait_until(what, probe, timeout)


def find(root, name, role):
    for node in descendants(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def find_app():
    names = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        names.append(app.name)
        if app.name == APP_NAME:
            return app, names
    return None, names


def level_row(app, level):
    prefix = f"Level {level}: "
    for node in descendants(app):
        if node.name.startswith(prefix):
            return node, node.name
    return None, None


def reads(row, expected):
    name = row.name
    return name == expected, name


def available(button):
    return button.getState().contains(pyatspi.STATE_SENSITIVE)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=WAIT)


def long_press(button, until_what, until):
    """Holds the mouse button down on `button` until `until()` returns something true."""
    x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", x + width // 2, y + height // 2, "mousedown", 1)
    try:
        return wait_for(until_what, until)
    finally:
        xdotool("mouseup", 1)


def type_keys(*keys):
    """Types X keysyms ("1", "Return", "shift+Up") with xdotool, or wtype on Wayland."""
    if not ARGS.wayland:
        xdotool("key", "--delay", 40, *keys)
        return
    for key in keys:
        *modifiers, name = key.split("+")
        command = ["wtype"]
        for modifier in modifiers:
            command += ["-M", modifier]
        command += ["-k", name]
        for modifier in modifiers:
            command += ["-m", modifier]
        subprocess.run(command, check=True, timeout=WAIT)


def check_scrolling(app, row1, announced):
    """Reads a level below the fourth with the keyboard alone, then puts everything back."""
    type_keys("1", "Return", "2", "Return", "3", "Return", "4", "Return", "5", "Return")
    wait_for("level 1 to read 5 after pushing 1 to 5", lambda: reads(row1, "Level 1: 5"))
    panel = wait_for("the stack panel named 'Stack'",
                     lambda: (next((n for n in descendants(app) if n.name == "Stack"), None),
                              None))
    announced.clear()
    type_keys("shift+Up", "shift+Up")
    top = "Level 6: 30"
    wait_for(f"a row to read {top!r} after Shift+Up twice", lambda: named(app, re.compile(top)))
    where = "Stack, levels 3 to 6 of 6"
    wait_for(f"the panel to be named {where!r}", lambda: (panel.name == where, panel.name))
    wait_for("an announcement of the levels shown",
             lambda: (where in announced, announced[-5:]))
    type_keys("shift+Home")
    wait_for("the panel to be named 'Stack' again", lambda: (panel.name == "Stack", panel.name))
    type_keys(*["Delete"] * 5)
    wait_for("level 1 to read 30 after five Deletes", lambda: reads(row1, "Level 1: 30"))


def radio_group(app, name):
    """The group of radio buttons named `name`, with its buttons' names and checked states."""
    group = find(app, name, pyatspi.ROLE_PANEL)
    if group is None:
        return None, None
    buttons = [child for child in group if child is not None]
    if any(b.getRole() != pyatspi.ROLE_RADIO_BUTTON for b in buttons):
        raise Failure(f"{name!r} holds more than radio buttons: "
                      f"{[b.getRoleName() for b in buttons]}")
    return group, [(b.name, checked(b)) for b in buttons]


def checked_in(app, name):
    group, states = radio_group(app, name)
    return [label for label, on in states if on] if group else None


def open_settings(app):
    def sheet_shown():
        return find(app, "Close", pyatspi.ROLE_PUSH_BUTTON), None

    if ARGS.wayland:
        subprocess.run(["wtype", "-M", "ctrl", "-k", "comma", "-m", "ctrl"], check=True,
                       timeout=WAIT)
        wait_for("the settings sheet's Close control after Ctrl+,", sheet_shown)
        return
    all_clear = wait_for("the All clear key",
                         lambda: (find(app, "All clear", pyatspi.ROLE_PUSH_BUTTON), None))
    long_press(all_clear, "the settings sheet's Close control after a long press on AC",
               sheet_shown)


def angle_unit(app):
    """The name of the display's angle unit, as a screen reader finds it."""
    shown = [n.name for n in descendants(app)
             if n.name.startswith("Angle unit: ") and n.getState().contains(pyatspi.STATE_SHOWING)]
    return shown[0] if len(shown) == 1 else shown


def check_settings(app, row1, announced_checks):
    open_settings(app)

    expected = {
        "Decimal places": [("Auto", True), ("0", False), ("2", False), ("4", False), ("8", False)],
        "Display mode": [("Dark", True), ("Light", False), ("System", False)],
        "Undo memory limit": [("Unlimited", False), ("5", False), ("10", True), ("20", False)],
        "Angle unit": [("Degrees", True), ("Radians", False), ("Gradians", False)],
    }
    for name, states in expected.items():
        wait_for(f"the {name!r} group to read {states}",
                 lambda: (radio_group(app, name)[1] == states, radio_group(app, name)[1]))

    separator = find(app, "Thousands Separator", pyatspi.ROLE_CHECK_BOX)
    haptic = find(app, "Haptic Touch", pyatspi.ROLE_CHECK_BOX)
    if separator is None or haptic is None:
        raise Failure("the two switches do not read as check boxes named "
                      "'Thousands Separator' and 'Haptic Touch'")
    if checked(separator) or not checked(haptic):
        raise Failure(f"switches read separator={checked(separator)}, haptic={checked(haptic)}; "
                      "expected off and on")

    announced_checks.clear()
    two = find(app, "2", pyatspi.ROLE_RADIO_BUTTON)
    press(two)
    wait_for("only 2 to read as checked among the decimal places",
             lambda: (checked_in(app, "Decimal places") == ["2"],
                      checked_in(app, "Decimal places")))
    wait_for("announcements that 2 is checked and Auto no longer is",
             lambda: ({("2", True), ("Auto", False)} <= set(announced_checks),
                      announced_checks[-5:]))
    wait_for("level 1 to read 30.00 with 2 decimals", lambda: reads(row1, "Level 1: 30.00"))

    # The angle unit applies at once: the display's corner reads the new unit.
    press(find(app, "Radians", pyatspi.ROLE_RADIO_BUTTON))
    wait_for("the display's corner to read the angle unit radians",
             lambda: (angle_unit(app) == "Angle unit: radians", angle_unit(app)))
    # Degrees again, for the checks that run after this one.
    press(find(app, "Degrees", pyatspi.ROLE_RADIO_BUTTON))
    wait_for("the display's corner to read the angle unit degrees again",
             lambda: (angle_unit(app) == "Angle unit: degrees", angle_unit(app)))

    action = separator.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Toggle" not in names:
        raise Failure(f"the separator switch offers no Toggle action (actions: {names})")
    announced_checks.clear()
    action.doAction(names.index("Toggle"))
    wait_for("the separator switch to read as checked",
             lambda: (checked(separator), separator.getState().getStates()))
    wait_for("an announcement that the separator switch is checked",
             lambda: (("Thousands Separator", True) in announced_checks, announced_checks[-5:]))


def check():
    announced = []
    announced_checks = []

    def on_name_change(event):
        try:
            announced.append(event.source.name)
        except GLib.Error:
            pass  # a row that has gone since

    def on_checked_change(event):
        try:
            announced_checks.append((event.source.name, bool(event.detail1)))
        except GLib.Error:
            pass

    # Listen from the start, so that the application has long learned of the listeners when
    # the key or the choice under test is pressed.
    pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_checked_change, "object:state-changed:checked")

    app = wait_for(f"the application {APP_NAME!r} on the accessibility bus", find_app)
    row1 = wait_for("the level 1 row", lambda: level_row(app, 1))
    wait_for("level 1 to read 15 after typing 1 2 Return 3 +", lambda: reads(row1, "Level 1: 15"))
    row2 = wait_for("the level 2 row", lambda: level_row(app, 2))

    enter = wait_for("the Enter key", lambda: (find(app, "Enter", pyatspi.ROLE_PUSH_BUTTON), None))
    add = wait_for("the Add key", lambda: (find(app, "Add", pyatspi.ROLE_PUSH_BUTTON), None))
    memory1 = wait_for("the Memory 1 key",
                       lambda: (find(app, "Memory 1", pyatspi.ROLE_PUSH_BUTTON), None))

    # One value on the stack: Add cannot run, and an empty register ignores taps.
    if available(add):
        raise Failure("Add reads as available with one value on the stack")
    if available(memory1) or memory1.description != "Empty (F1)":
        raise Failure(f"Memory 1 should be unavailable and 'Empty (F1)', "
                      f"reads {memory1.description!r}, available={available(memory1)}")

    # Keys without a typing key give their shortcut as the Press action's key binding.
    # A key without a typing key says its shortcut. (Qt 6.4's bridge answers the Action
    # interface's GetKeyBinding with an error, so the description, which the tooltip gives, is
    # where a screen reader finds it.)
    swap = wait_for("the Swap key", lambda: (find(app, "Swap", pyatspi.ROLE_PUSH_BUTTON), None))
    wait_for("the Swap key to name its shortcut X",
             lambda: (swap.description == "Swap (X)", swap.description))

    press(enter)
    wait_for("level 2 to read 15 after pressing Enter", lambda: reads(row2, "Level 2: 15"))
    wait_for("Add to become available", lambda: (available(add), add.getState().getStates()))

    announced.clear()
    press(add)
    wait_for("level 1 to read 30 after pressing Add", lambda: reads(row1, "Level 1: 30"))
    wait_for("a name change announcing level 1",
             lambda: ("Level 1: 30" in announced, announced[-5:]))

    wait_for("the display's corner to read the angle unit degrees",
             lambda: (angle_unit(app) == "Angle unit: degrees", angle_unit(app)))

    check_scrolling(app, row1, announced)
    check_settings(app, row1, announced_checks)

    pyatspi.Registry.deregisterEventListener(on_name_change,
                                             "object:property-change:accessible-name")
    pyatspi.Registry.deregisterEventListener(on_checked_change, "object:state-changed:checked")


def named(app, pattern):
    """The first node whose name matches pattern as a whole, with the names seen."""
    seen = []
    for node in descendants(app):
        if pattern.fullmatch(node.name):
            return node, node.name
        if node.name.startswith(("Level ", "Input: ")):
            seen.append(node.name)
    return None, seen


def check_reads(pattern):
    app = wait_for(f"the application {APP_NAME!r} on the accessibility bus", find_app)
    wait_for(f"a row to read {pattern!r}", lambda: named(app, re.compile(pattern)))


class Pointer:
    """wlpointer, a virtual pointer on sway's seat, aimed at places in the app's window."""

    def __init__(self, program, window, layout):
        self.origin = window
        self.process = subprocess.Popen([program, *map(str, layout)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def send(self, *commands):
        for command in commands:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
            ready, _, _ = select.select([self.process.stdout], [], [], WAIT)
            answer = self.process.stdout.readline() if ready else ""
            if answer != "ok\n":
                raise Failure(f"wlpointer did not carry out {command!r} "
                              f"(answered {answer!r}, exit status {self.process.poll()})")

    def move_to(self, node):
        x, y, width, height = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        self.send(f"move {self.origin[0] + x + width // 2} {self.origin[1] + y + height // 2}")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def clipboard():
    result = subprocess.run(["wl-paste", "--no-newline"], capture_output=True, text=True,
                            timeout=WAIT)
    return result.stdout if result.returncode == 0 else None


def check_pointer(program, window, layout):
    app = wait_for(f"the application {APP_NAME!r} on the accessibility bus", find_app)
    row1 = wait_for("the level 1 row", lambda: level_row(app, 1))
    row2 = wait_for("the level 2 row", lambda: level_row(app, 2))
    level1 = row1.name
    value = row2.name.removeprefix("Level 2: ")
    if value == "empty" or clipboard() == value:
        raise Failure(f"level 2 reads {value!r} with that on the clipboard already: "
                      "a copy would not show")
    all_clear = wait_for("the All clear key",
                         lambda: (find(app, "All clear", pyatspi.ROLE_PUSH_BUTTON), None))
    pointer = Pointer(program, window, layout)
    try:
        pointer.move_to(row2)
        pointer.send("press", "release", "press", "release")
        wait_for("level 2 to say it was copied after a double click",
                 lambda: reads(row2, "Level 2: copied"))
        wait_for(f"the clipboard to hold {value!r} after a double click on level 2",
                 lambda: (clipboard() == value, clipboard()))

        pointer.move_to(all_clear)
        pointer.send("press")
        wait_for("the settings sheet's Close control during a long press on AC",
                 lambda: (find(app, "Close", pyatspi.ROLE_PUSH_BUTTON), None))
        pointer.send("release")
    finally:
        pointer.close()
    # Keys come after the release, so once the 7 shows, a tap on AC would have cleared level 1.
    subprocess.run(["wtype", "-k", "Escape", "7"], check=True, timeout=WAIT)
    wait_for("the input row to read 7 after the settings closed",
             lambda: named(app, re.compile("Input: 7")))
    wait_for(f"level 1 to read {level1!r} still: a long press is not a tap on AC",
             lambda: (level_row(app, 1)[1] == level1, level_row(app, 1)[1]))


def main():
    try:
        if ARGS.reads is not None:
            check_reads(ARGS.reads)
            print(f"check_display: a row read {ARGS.reads!r}")
            return 0
        if ARGS.pointer is not None:
            window = tuple(int(v) for v in ARGS.window.split(","))
            layout = tuple(int(v) for v in ARGS.layout.split(","))
            check_pointer(ARGS.pointer, window, layout)
            print("check_display: a double click on level 2 copied it, and a long press on AC "
                  "opened the settings without clearing")
            return 0
        check()
    except Failure as failure:
        print(f"check_display: FAIL: {failure}", file=sys.stderr)
        return 1
    opened = "Ctrl+," if ARGS.wayland else "a long press on AC"
    print("check_display: level 1 read 15, then 30 after Enter and Add pressed through "
          "the accessibility tree; Shift+Up read level 6 and named the levels shown; the settings, opened with " + opened + ", read and "
          "changed their choices as checked states")
    return 0


if __name__ == "__main__":
    sys.exit(main())
