"""What the end-to-end checks share: bounded waits on the accessibility tree, and pressing a
button through it.

No main loop runs in the checks, so each wait first delivers the accessibility events that have
arrived, then asks its probe again, until the probe gives something true or the time is up.
"""

import time

from gi.repository import GLib


class Failure(Exception):
    pass


def pump():
    """Delivers the accessibility events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(what, probe, timeout):
    """Polls probe(), which returns (result, what it saw), until the result is true; returns it."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        pump()
        try:
            result, last = probe()
        except GLib.Error as error:  # the application is still starting, or busy
            result, last = None, str(error)
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}; "
                          f"last seen: {last!r}")
        time.sleep(0.1)


def descendants(node):
    """Every node below node, depth first."""
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def press(button):
    """Presses button through its accessible Press action, as a screen reader would."""
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise Failure(f"{button.name!r} offers no Press action (actions: {names})")
    action.doAction(names.index("Press"))
