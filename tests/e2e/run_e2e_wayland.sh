#!/usr/bin/env bash
# Drives the real orvane binary as a native Wayland client. Under sway on wlroots' headless
# backend, with a D-Bus session and an accessibility bus of its own and HOME/XDG folders in a
# temporary directory, it runs the app twice:
#  - with QT_QPA_PLATFORM=wayland and no stored settings: the window must come as an xdg-shell
#    window with the app id org.orvane.Orvane and show the dark page on a grim capture; wtype
#    types "1 2 Return 3 +", then check_display.py --wayland reads the display back, presses
#    keys through the accessibility tree and changes the settings there;
#  - with only WAYLAND_DISPLAY to go by (no QT_QPA_PLATFORM, no DISPLAY) and "light" stored:
#    the app must pick Wayland itself, with the same app id, and show the light page.
#
# Usage: run_e2e_wayland.sh <orvane binary>
# Exits 0 when the checks pass, 1 when they fail or time out, and 77 (a skip for CTest) when
# a tool is missing. Every process it starts is ended on the way out, whatever happened.
# E2E_TIMEOUT (seconds, default 120) bounds the whole run.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR/../.. source=scripts/wayland.sh
. "$here/../../scripts/wayland.sh"
# shellcheck source-path=SCRIPTDIR source=tests/e2e/e2e_harness.sh
. "$here/e2e_harness.sh"

say() { printf 'e2e-wayland: %s\n' "$*" >&2; }

readonly APP_ID=org.orvane.Orvane
readonly DARK_PAGE=FF1A1A1A
readonly LIGHT_PAGE=FFF2F2F7

app=

# start_app <log> <env arguments...>: starts orvane under env with those arguments and waits
# for its window in sway's tree, which must be a native (xdg-shell) window with Orvane's app id.
start_app() {
    local log=$1
    shift
    env "$@" "$binary" >"$log" 2>&1 &
    app=$!
    wait_until "the Orvane window in sway's tree" 30 sway_view_or_app_gone "$app" || return 1
    if ! process_running "$app"; then
        wait "$app"
        say "FAIL: orvane exited with status $? before showing its window"
        return 1
    fi
    if [[ ${view[0]} != "$APP_ID" || ${view[1]} != xdg_shell ]]; then
        say "FAIL: the window has app id ${view[0]} through ${view[1]};" \
            "expected $APP_ID through xdg_shell"
        return 1
    fi
}

# expect_page <theme> <AARRGGBB>: waits until a capture of the window shows that page colour.
expect_page() {
    if ! wait_until "the $1 page colour $2 on a grim capture" 15 \
        page_shows "$app" "$2" "$work/capture.ppm"; then
        say "last seen at the bottom middle of the window: ${page_seen:-no capture}"
        return 1
    fi
}

# Inside the D-Bus session: start sway, a keyboard on its seat and the accessibility bus, run
# the app twice and check.
inside() {
    binary=$1
    work=$2
    # sway runs as another user when this runs as root; it must get through to its folder.
    chmod 711 "$work"
    start_sway "$work/sway" || return 1
    start_keyboard || return 1
    start_a11y_bus "$work" || return 1

    start_app "$work/orvane.log" QT_QPA_PLATFORM=wayland || return 1
    wait_until "the keyboard focus on the Orvane window" 10 sway_view_focused "$app" || return 1
    expect_page dark "$DARK_PAGE" || return 1
    wtype 12 -k Return 3+ || { say "FAIL: wtype could not type"; return 1; }
    "$PYTHON" "$here/check_display.py" --wayland 20 || return 1
    stop_process "$app"

    mkdir -p "$work/config-light/Orvane"
    printf '[General]\nthemeMode=light\n' >"$work/config-light/Orvane/Orvane.conf"
    start_app "$work/orvane-light.log" -u QT_QPA_PLATFORM -u DISPLAY \
        XDG_CONFIG_HOME="$work/config-light" || return 1
    expect_page light "$LIGHT_PAGE" || return 1
    stop_process "$app"
}

if [[ ${1:-} == --inside ]]; then
    inside "$2" "$3"
    status=$?
    ((status == 0)) || show_logs "$3"
    [[ -n $app ]] && stop_process "$app"
    [[ -n $keyboard_pid ]] && stop_process "$keyboard_pid"
    [[ -n $sway_pid ]] && stop_process "$sway_pid"
    exit "$status"
fi

binary=${1:?usage: run_e2e_wayland.sh <orvane binary>}
[[ -x $binary ]] || { say "FAIL: no executable at $binary"; exit 1; }
require_tools sway swaymsg wtype grim setpriv
run_isolated "$here/run_e2e_wayland.sh" "$binary" dbus-run-session --
