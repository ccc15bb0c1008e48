# shellcheck shell=bash
# Sourced by scripts/x11.sh and scripts/wayland.sh: a bounded wait for a condition and an end
# for the processes a script starts. The sourcing script defines say(), which prints one line
# of its messages.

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
