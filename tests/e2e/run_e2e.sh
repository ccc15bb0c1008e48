#!/usr/bin/env bash
# Drives the real orvane binary from outside. On a virtual X server, with a D-Bus session and
# an accessibility bus of its own and HOME/XDG folders in a temporary directory, it types
# "1 2 Return 3 +" with xdotool, then check_display.py reads the display back, presses keys
# through the accessibility tree, and opens the settings sheet to read and change its choices;
# then check_functions.py opens the display's menu, presses its Functions item through the tree
# and presses function keys on the panel that shows.
#
# Usage: run_e2e.sh <orvane binary>
# Exits 0 when the checks pass, 1 when they fail or time out, and 77 (a skip for CTest) when
# a tool is missing. Every process it starts is ended on the way out, whatever happened.
# E2E_TIMEOUT (seconds, default 120) bounds the whole run.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR/../.. source=scripts/x11.sh
. "$here/../../scripts/x11.sh"
# shellcheck source-path=SCRIPTDIR source=tests/e2e/e2e_harness.sh
. "$here/e2e_harness.sh"

say() { printf 'e2e: %s\n' "$*" >&2; }

app=

# Inside the virtual X server and the D-Bus session: start the accessibility bus and the app,
# type, and let the Python side check.
inside() {
    local binary=$1 work=$2
    export QT_QPA_PLATFORM=xcb
    start_a11y_bus "$work" || return 1

    "$binary" >"$work/orvane.log" 2>&1 &
    app=$!
    wait_until "the Orvane window" 30 window_shown_or_app_gone "$app" || return 1
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        say "FAIL: orvane exited with status $? before showing its window"
        return 1
    fi

    # Without a window manager nobody gives the window the keyboard focus.
    xdotool windowfocus "$window_id" 2>/dev/null
    wait_until "the keyboard focus on the Orvane window" 10 window_focused || return 1
    xdotool key --delay 40 1 2 Return 3 plus || { say "FAIL: xdotool could not type"; return 1; }

    "$PYTHON" "$here/check_display.py" 20 || return 1

    # Escape closes the settings the check left open; the display's menu, read through the
    # accessibility tree, widens the window to show the function panel, whose keys are then
    # pressed through the tree.
    xdotool key Escape || { say "FAIL: xdotool could not type"; return 1; }
    "$PYTHON" "$here/check_functions.py" --menu 20
}

if [[ ${1:-} == --inside ]]; then
    inside "$2" "$3"
    status=$?
    ((status == 0)) || show_logs "$3"
    exit "$status"
fi

binary=${1:?usage: run_e2e.sh <orvane binary>}
[[ -x $binary ]] || { say "FAIL: no executable at $binary"; exit 1; }
require_tools xvfb-run xauth xdotool
run_isolated "$here/run_e2e.sh" "$binary" \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" dbus-run-session --
