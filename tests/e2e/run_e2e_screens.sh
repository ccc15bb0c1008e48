#!/usr/bin/env bash
# The real orvane binary on small screens and at large scale factors: for screens of 1024x768
# and 100x100, each at QT_SCALE_FACTOR 1 to 4, on a virtual X server of that size, it types two
# numbers, stores into the six registers and starts a third number (so every key takes the
# focus), then check_keys.py reads every key's extents from the accessibility tree and walks the
# keyboard focus over all of them, each of which must then be in view.
#
# Usage: run_e2e_screens.sh <orvane binary>
# Exits 0 when the checks pass, 1 when they fail or time out, and 77 (a skip for CTest) when a
# tool is missing. Every process it starts is ended on the way out, whatever happened.
# E2E_TIMEOUT (seconds, default 240) bounds the whole run.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR/../.. source=scripts/x11.sh
. "$here/../../scripts/x11.sh"
# shellcheck source-path=SCRIPTDIR source=tests/e2e/e2e_harness.sh
. "$here/e2e_harness.sh"

say() { printf 'e2e-screens: %s\n' "$*" >&2; }

# Screen, scale factor and the stack rows the panel keeps there (with the keypad's least
# height of 228 logical pixels in DejaVu Sans: four rows from 421, three from 373).
readonly CASES=(
    "1024 768 1 4"
    "1024 768 2 3"
    "1024 768 3 2"
    "1024 768 4 2"
    "100 100 1 2"
    "100 100 2 2"
    "100 100 3 2"
    "100 100 4 2"
)

app=

# one_case <binary> <work> <width> <height> <scale> <rows>
one_case() {
    local binary=$1 work=$2 width=$3 height=$4 scale=$5 rows=$6
    local dir="$work/${width}x${height}-$scale"
    mkdir -p "$dir"
    start_xvfb "$dir" -screen 0 "${width}x${height}x24" -nolisten tcp || return 1
    QT_SCALE_FACTOR=$scale "$binary" >"$dir/orvane.log" 2>&1 &
    app=$!
    local status=1
    if wait_until "the Orvane window" 30 window_shown_or_app_gone "$app" && process_running "$app"
    then
        # Without a window manager nobody gives the window the keyboard focus.
        xdotool windowfocus "$window_id" 2>/dev/null
        if wait_until "the keyboard focus on the Orvane window" 10 window_focused &&
            xdotool key --delay 40 1 Return 2 Return s F1 s F2 s F3 s F4 s F5 s F6 3; then
            "$PYTHON" "$here/check_keys.py" --screen "$width,$height" --scale "$scale" \
                --rows "$rows" 20
            status=$?
        fi
    else
        say "FAIL: no Orvane window on the ${width}x${height} screen at scale $scale"
    fi
    stop_process "$app"
    app=
    stop_process "$xvfb_pid"
    xvfb_pid=
    ((status == 0)) && say "${width}x${height} at scale $scale: passed"
    return "$status"
}

inside() {
    local binary=$1 work=$2 case failed=0
    export QT_QPA_PLATFORM=xcb
    start_a11y_bus "$work" || return 1
    for case in "${CASES[@]}"; do
        # shellcheck disable=SC2086 # the case is four words
        one_case "$binary" "$work" $case || failed=1
    done
    return "$failed"
}

if [[ ${1:-} == --inside ]]; then
    inside "$2" "$3"
    status=$?
    ((status == 0)) || show_logs "$3"
    exit "$status"
fi

binary=${1:?usage: run_e2e_screens.sh <orvane binary>}
[[ -x $binary ]] || { say "FAIL: no executable at $binary"; exit 1; }
require_tools Xvfb xdotool
E2E_TIMEOUT=${E2E_TIMEOUT:-240} run_isolated "$here/run_e2e_screens.sh" "$binary" \
    dbus-run-session --
