#!/usr/bin/env bash
# Drives the real orvane binary from outside. On a virtual X server, with a D-Bus session and
# an accessibility bus of its own and HOME/XDG folders in a temporary directory, it types
# "1 2 Return 3 +" with xdotool, then check_display.py reads the display back, presses keys
# through the accessibility tree, and opens the settings sheet to read and change its choices.
#
# Usage: run_e2e.sh <orvane binary>
# Exits 0 when the checks pass, 1 when they fail or time out, and 77 (a skip for CTest) when
# a tool is missing. Every process it starts is ended on the way out, whatever happened.
# E2E_TIMEOUT (seconds, default 120) bounds the whole run.
set -uo pipefail

readonly SKIP=77
readonly PYTHON=/usr/bin/python3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR/../.. source=scripts/x11.sh
. "$here/../../scripts/x11.sh"

say() { printf 'e2e: %s\n' "$*" >&2; }

launcher_path() {
    local candidate
    for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        if [[ -x $candidate ]]; then
            printf '%s\n' "$candidate"
            return 0
        fi
    done
    return 1
}

a11y_bus_registered() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

app=

# Inside the virtual X server and the D-Bus session: start the accessibility bus and the app,
# type, and let the Python side check.
inside() {
    local binary=$1 work=$2 launcher
    launcher=$(launcher_path)
    export QT_QPA_PLATFORM=xcb
    # Qt's bridge registers on the accessibility bus only when a screen reader is said to be
    # on; this says so without one.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    export GSETTINGS_BACKEND=memory

    # Qt connects when org.a11y.Bus appears on the session bus, but a bare session has nothing
    # that would start it: start it here and wait for the name.
    "$launcher" --launch-immediately --a11y=1 >"$work/at-spi.log" 2>&1 &
    wait_until "the accessibility bus (org.a11y.Bus)" 15 a11y_bus_registered || return 1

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

    "$PYTHON" "$here/check_display.py" 20
}

if [[ ${1:-} == --inside ]]; then
    inside "$2" "$3"
    status=$?
    if ((status != 0)); then
        for log in "$3/orvane.log" "$3/at-spi.log"; do
            [[ -s $log ]] && { say "--- ${log##*/}"; cat "$log" >&2; }
        done
    fi
    exit "$status"
fi

binary=${1:?usage: run_e2e.sh <orvane binary>}
[[ -x $binary ]] || { say "FAIL: no executable at $binary"; exit 1; }
for tool in xvfb-run xauth dbus-run-session dbus-send xdotool setsid; do
    command -v "$tool" >/dev/null || { say "SKIP: $tool is not installed"; exit "$SKIP"; }
done
launcher_path >/dev/null || { say "SKIP: at-spi-bus-launcher is not installed"; exit "$SKIP"; }
if ! "$PYTHON" -c 'import pyatspi' 2>/dev/null; then
    say "SKIP: python3-pyatspi is not installed"
    exit "$SKIP"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-e2e.XXXXXX")
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
# Every process of the run inherits this, so the clean-up can find any that left the group.
marker="ORVANE_E2E_RUN=$$-$RANDOM-$(date +%s%N)"
session=

# Ends the session's process group, then anything that still carries the marker (such as a
# service that D-Bus started on the session's behalf in a group of its own).
cleanup() {
    local status=$? pid env deadline
    trap - EXIT INT TERM HUP
    if [[ -n $session ]]; then
        kill -TERM -- "-$session" 2>/dev/null
        deadline=$((SECONDS + 3))
        while kill -0 -- "-$session" 2>/dev/null && ((SECONDS < deadline)); do
            sleep 0.1
        done
        kill -KILL -- "-$session" 2>/dev/null
    fi
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}
        pid=${pid%/environ}
        if grep -qzxF "$marker" "$env" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null
        fi
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# A session of its own makes one process group of everything started below.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
    "$marker" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
    setsid --wait xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    dbus-run-session -- bash "$here/run_e2e.sh" --inside "$binary" "$work" &
runner=$!
# A background job of a script leads no group, so setsid does not fork: the runner leads the
# new group.
session=$runner

limit=${E2E_TIMEOUT:-120}
deadline=$((SECONDS + limit))
while kill -0 "$runner" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
        say "FAIL: the run did not finish within ${limit} s"
        exit 1
    fi
    sleep 0.2
done
wait "$runner"
status=$?
((status == 0)) && say "passed"
exit "$status"
