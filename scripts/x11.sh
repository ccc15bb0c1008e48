# shellcheck shell=bash
# Sourced by the scripts that drive the real window on an X server of their own
# (scripts/screenshots.sh, bench/ui_bench.sh, tests/e2e/run_e2e.sh): Xvfb on a display it
# picks itself and the Orvane window on it, with the bounded waits and the end for the
# processes they start from scripts/processes.sh. The sourcing script defines say(), which
# prints one line of its messages.

# shellcheck source-path=SCRIPTDIR source=scripts/processes.sh
. "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

xvfb_pid=
window_id=

# start_xvfb <folder> <Xvfb arguments...>: starts Xvfb with -displayfd, so that it takes the
# first free display number itself and names it once it accepts connections, then exports
# DISPLAY. Sets xvfb_pid; the server's output goes to <folder>/xvfb.log.
start_xvfb() {
    local dir=$1
    shift
    Xvfb -displayfd 3 "$@" 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until "Xvfb to name its display" 15 display_named_or_xvfb_gone "$dir/displayfd" ||
        return 1
    if [[ ! -s $dir/displayfd ]]; then
        say "FAIL: Xvfb exited before naming its display"
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$dir/displayfd")"
    export DISPLAY
}

display_named_or_xvfb_gone() {
    [[ -s $1 ]] || ! process_running "$xvfb_pid"
}

# window_shown_or_app_gone <pid>: true once the Orvane window is mapped (its id is then in
# window_id), or once the app has gone (checked by the caller).
window_shown_or_app_gone() {
    process_running "$1" || return 0
    window_id=$(xdotool search --onlyvisible --name '^Orvane$' 2>/dev/null | head -n 1)
    [[ -n $window_id ]]
}

window_focused() {
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$window_id" ]]
}
