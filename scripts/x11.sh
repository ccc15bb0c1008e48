# shellcheck shell=bash
# Sourced by the scripts that drive the real window on an X server of their own
# (scripts/screenshots.sh, bench/ui_bench.sh, tests/e2e/run_e2e.sh): bounded waits for a
# condition, Xvfb on a display it picks itself, and an end for the processes they start.
# The sourcing script defines say(), which prints one line of its messages.

xvfb_pid=
window_id=

# wait_until <what> <seconds> <command...>: runs the command every 0.1 s until it succeeds,
# for at most that many seconds, and says what it was waiting for when time runs out.
wait_until() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            say "FAIL: timed out after ${seconds} s waiting for ${what}"
            return 1
        fi
        sleep 0.1
    done
}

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

# process_running <pid>: true while the process runs; a child that has ended but is not yet
# reaped counts as ended.
process_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

process_ended() {
    ! process_running "$1"
}

# stop_process <pid>: asks a child of this shell to end, kills it if it has not within 5 s,
# and reaps it. Does nothing when it has ended already.
stop_process() {
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_until "process $pid to end" 5 process_ended "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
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
