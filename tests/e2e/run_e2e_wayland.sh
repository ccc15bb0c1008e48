#!/usr/bin/env bash
# Drives the real orvane binary as a native Wayland client. Under sway on wlroots' headless
# backend (a 1440x1440 output, the window floating at the size it asks for), with a D-Bus
# session and an accessibility bus of its own and HOME/XDG folders in a temporary directory,
# it runs the app six times:
#  - with QT_QPA_PLATFORM=wayland and no stored settings: the window must come as a 360x640
#    xdg-shell window with the app id org.orvane.Orvane and show the dark page on a grim
#    capture; wtype types "1 2 Return 3 +", then check_display.py --wayland reads the display
#    back, presses keys through the accessibility tree and changes the settings there; Escape
#    closes them, Ctrl+F widens the window to show the function panel, and check_functions.py
#    presses function keys on it through the tree and reads the results;
#  - with only WAYLAND_DISPLAY to go by (no QT_QPA_PLATFORM, no DISPLAY) and "light" stored:
#    the app must pick Wayland itself, with the same app id, and show the light page;
#  - with "system" stored and a stand-in desktop portal (stand_in_portal.py): the page must
#    follow the portal's colour scheme, dark, then light and dark as the portal changes it;
#  - with QT_SCALE_FACTOR=2: the window must ask for 720x1280 and show the page;
#  - at output scale 2: the window stays 360x640 in the tree, draws at buffer scale 2 and fills
#    a 720x1280 capture with its page; a held 1 repeats; Ctrl+C gives wl-paste the value shown
#    and Ctrl+V pastes what wl-copy offers, from a stopped wl-copy gives up with a notice and
#    refuses 10 MB, a key typed meanwhile counting; with wlpointer, a virtual pointer of ours,
#    a double click on a stack row copies it and a long press on AC opens the settings;
#  - at output scale 1.5, which sway 1.7 gives clients as 2 and scales down itself: the same
#    size, buffer scale 2, a 540x960 capture with the page, and a typed key that arrives.
#
# Usage: run_e2e_wayland.sh <orvane binary> <wlpointer binary>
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
    # The title the desktop entry's Name gives; the entry (and its icon) is found by the app id.
    if [[ ${view[*]:7} != Orvane ]]; then
        say "FAIL: the window's title is '${view[*]:7}'; expected 'Orvane'"
        return 1
    fi
}

# expect_page <theme> <AARRGGBB> [scale]: waits until a capture of the window shows that page
# colour, at the window's size times the output's scale.
expect_page() {
    if ! wait_until "the $1 page colour $2 on a grim capture" 15 \
        page_shows "$app" "$2" "$work/capture.ppm" "${3:-1}"; then
        say "last seen at the bottom middle of the window: ${page_seen:-no capture}"
        return 1
    fi
}

# expect_window <width> <height>: the window in sway's tree has that size in logical pixels.
expect_window() {
    sway_view "$app" || { say "FAIL: the Orvane window left sway's tree"; return 1; }
    if ((view[5] != $1 || view[6] != $2)); then
        say "FAIL: the window is ${view[5]}x${view[6]} in sway's tree; expected $1x$2"
        return 1
    fi
}

# expect_buffer_scale <trace> <scale>: the app's Wayland trace shows it drawing its surface at
# that integer buffer scale.
expect_buffer_scale() {
    if ! wait_until "buffer scale $2 in the app's Wayland trace" 10 \
        grep -q "set_buffer_scale($2)" "$1"; then
        say "buffer scales set: $(grep -o 'set_buffer_scale([0-9]*)' "$1" | sort -u | tr '\n' ' ')"
        return 1
    fi
}

set_output_scale() {
    swaymsg -s "$SWAYSOCK" "output HEADLESS-1 scale $1" >/dev/null ||
        { say "FAIL: sway did not take the output scale $1"; return 1; }
}

# The output layout's size in logical pixels, "width,height".
layout_size() {
    swaymsg -s "$SWAYSOCK" -t get_outputs -r | "$WAYLAND_PYTHON" -c '
import json, sys
rect = json.load(sys.stdin)[0]["rect"]
print("%d,%d" % (rect["width"], rect["height"]))'
}

clipboard_holds() {
    [[ $(wl-paste --no-newline 2>/dev/null) == "$1" ]]
}

clipboard_offers_text() {
    wl-paste --list-types 2>/dev/null | grep -q '^text/plain'
}

reads() {
    "$PYTHON" "$here/check_display.py" --reads "$1" 20
}

# At output scale 2: a held key repeats; Ctrl+C and Ctrl+V reach the clipboard; a double click
# on a stack row copies it and a long press on AC opens the settings.
check_input() {
    # Held for a second: with the 250 ms delay and 30 a second, far more than three 1s.
    wtype -P 1 -s 1000 -p 1 || { say "FAIL: wtype could not hold 1"; return 1; }
    reads 'Input: 1{3,}' || return 1
    wtype -k Escape 7 -k Return 8 '*' || { say "FAIL: wtype could not type"; return 1; }
    reads 'Level 1: 56' || return 1
    wtype -M ctrl c -m ctrl || { say "FAIL: wtype could not type Ctrl+C"; return 1; }
    wait_until "wl-paste to give 56 after Ctrl+C" 10 clipboard_holds 56 || return 1

    wl-copy --foreground 42.5 &
    local copier=$!
    wait_until "wl-paste to give what wl-copy offers" 10 clipboard_holds 42.5 &&
        wtype -M ctrl v -m ctrl && reads 'Level 1: 42\.5'
    local status=$?
    stop_process "$copier"
    ((status == 0)) || return 1

    # An owner stopped with SIGSTOP never answers: the paste gives up with a notice and changes
    # nothing, and a key typed while it waits counts.
    wl-copy --foreground 99 &
    copier=$!
    wait_until "wl-paste to give what wl-copy offers" 10 clipboard_holds 99 &&
        kill -STOP "$copier" && wtype -M ctrl v -m ctrl 7 && reads 'clipboard not answering' &&
        reads 'Input: 7' && reads 'Level 1: 42\.5' && wtype -k Escape
    status=$?
    kill -CONT "$copier" 2>/dev/null
    stop_process "$copier"
    ((status == 0)) || return 1

    # 10 MB: refused from its first bytes, a key typed meanwhile counting.
    head -c 10000000 /dev/zero | tr '\0' 9 | wl-copy --foreground &
    copier=$!
    wait_until "wl-paste to see what wl-copy offers" 10 clipboard_offers_text &&
        wtype -M ctrl v -m ctrl 3 && reads 'not a number' && reads 'Input: 3' &&
        wtype -k Escape
    status=$?
    stop_process "$copier"
    ((status == 0)) || return 1

    sway_view "$app" || return 1
    "$PYTHON" "$here/check_display.py" --pointer "$pointer" --window "${view[3]},${view[4]}" \
        --layout "$(layout_size)" 20
}

# start_at_output_scale <scale>: sets sway's output scale, then starts the app with no
# settings and checks that it keeps its logical size, draws at buffer scale 2 (what sway 1.7
# gives clients for 1.5 and 2), has the keyboard and fills a capture at that scale with its
# page. The scale is set before the start: Qt 6.4 does not redraw a window that is already open
# at a new scale (see docs/decisions.md).
start_at_output_scale() {
    local trace="$work/orvane-scale-$1.trace"
    set_output_scale "$1" || return 1
    start_app "$trace" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
        XDG_CONFIG_HOME="$work/config-fresh" || return 1
    expect_window 360 640 || return 1
    expect_buffer_scale "$trace" 2 || return 1
    wait_until "the keyboard focus on the Orvane window" 10 sway_view_focused "$app" || return 1
    expect_page dark "$DARK_PAGE" "$1" || return 1
}

portal_ready() {
    grep -q '^ready$' "$work/portal.out"
}

# With "system" stored and a stand-in desktop portal on the session bus, the window follows the
# desktop's colour scheme: dark at start, then light and dark again as the portal announces it.
check_desktop_scheme() {
    "$PYTHON" "$here/stand_in_portal.py" >"$work/portal.out" 2>&1 &
    local portal=$!
    local status=0
    wait_until "the stand-in portal on the session bus" 10 portal_ready || status=1
    mkdir -p "$work/config-system/Orvane"
    printf '[General]\nthemeMode=system\n' >"$work/config-system/Orvane/Orvane.conf"
    ((status == 0)) && start_app "$work/orvane-system.log" QT_QPA_PLATFORM=wayland \
        XDG_CONFIG_HOME="$work/config-system" || status=1
    ((status == 0)) && expect_page "desktop's dark" "$DARK_PAGE" || status=1
    ((status == 0)) && kill -USR2 "$portal" && expect_page "desktop's light" "$LIGHT_PAGE" ||
        status=1
    ((status == 0)) && kill -USR1 "$portal" && expect_page "desktop's dark" "$DARK_PAGE" ||
        status=1
    [[ -n $app ]] && stop_process "$app"
    stop_process "$portal"
    ((status == 0)) || cat "$work/portal.out" >&2
    return "$status"
}

# Inside the D-Bus session: start sway, a keyboard on its seat and the accessibility bus, run
# the app at scales 1, 2 and 1.5 and with only WAYLAND_DISPLAY set, and check.
inside() {
    binary=$1
    work=$2
    pointer=$E2E_WLPOINTER
    # sway runs as another user when this runs as root; it must get through to its folder.
    chmod 711 "$work"
    # Floating, the window keeps the size it asks for. A held key repeats after 250 ms.
    start_sway "$work/sway" "for_window [app_id=\"$APP_ID\"] floating enable" \
        'input type:keyboard repeat_delay 250' 'input type:keyboard repeat_rate 30' || return 1
    start_keyboard || return 1
    start_pointer "$pointer" "$work" || return 1
    start_a11y_bus "$work" || return 1

    start_app "$work/orvane.log" QT_QPA_PLATFORM=wayland || return 1
    expect_window 360 640 || return 1
    wait_until "the keyboard focus on the Orvane window" 10 sway_view_focused "$app" || return 1
    expect_page dark "$DARK_PAGE" || return 1
    wtype 12 -k Return 3+ || { say "FAIL: wtype could not type"; return 1; }
    "$PYTHON" "$here/check_display.py" --wayland 20 || return 1
    # Escape closes the settings; Ctrl+F widens the window to show the function panel.
    wtype -k Escape -M ctrl f -m ctrl || { say "FAIL: wtype could not type"; return 1; }
    "$PYTHON" "$here/check_functions.py" 20 || return 1
    stop_process "$app"

    mkdir -p "$work/config-light/Orvane"
    printf '[General]\nthemeMode=light\n' >"$work/config-light/Orvane/Orvane.conf"
    start_app "$work/orvane-light.log" -u QT_QPA_PLATFORM -u DISPLAY \
        XDG_CONFIG_HOME="$work/config-light" || return 1
    expect_page light "$LIGHT_PAGE" || return 1
    stop_process "$app"

    check_desktop_scheme || return 1

    # Qt's own factor at output scale 1: the window asks for twice the size.
    # The later starts begin from no settings, not from the 2 decimals stored above.
    mkdir -p "$work/config-fresh"
    start_app "$work/orvane-qt-scale.log" QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR=2 \
        XDG_CONFIG_HOME="$work/config-fresh" || return 1
    expect_window 720 1280 || return 1
    expect_page dark "$DARK_PAGE" || return 1
    stop_process "$app"

    start_at_output_scale 2 || return 1
    check_input || return 1
    stop_process "$app"

    # sway 1.7 tells clients 1.5 as 2 and scales their buffers down to 1.5 itself.
    start_at_output_scale 1.5 || return 1
    wtype 9 || { say "FAIL: wtype could not type"; return 1; }
    reads 'Input: 9' || return 1
    stop_process "$app"
}

if [[ ${1:-} == --inside ]]; then
    inside "$2" "$3"
    status=$?
    ((status == 0)) || show_logs "$3"
    [[ -n $app ]] && stop_process "$app"
    [[ -n $keyboard_pid ]] && stop_process "$keyboard_pid"
    [[ -n $pointer_pid ]] && stop_process "$pointer_pid"
    [[ -n $sway_pid ]] && stop_process "$sway_pid"
    exit "$status"
fi

binary=${1:?usage: run_e2e_wayland.sh <orvane binary> <wlpointer binary>}
[[ -x $binary ]] || { say "FAIL: no executable at $binary"; exit 1; }
if [[ -z ${2:-} || ! -x $2 ]]; then
    say "SKIP: wlpointer is not built (it needs wayland-client; cmake --build ... --target wlpointer)"
    exit "$SKIP"
fi
export E2E_WLPOINTER=$2
require_tools sway swaymsg wtype grim setpriv wl-copy wl-paste
run_isolated "$here/run_e2e_wayland.sh" "$binary" dbus-run-session --
