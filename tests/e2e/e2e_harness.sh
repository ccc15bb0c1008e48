# shellcheck shell=bash
# Sourced by the end-to-end scripts (run_e2e.sh on X11, run_e2e_wayland.sh on Wayland): the
# tools they all need, the accessibility bus, and a run of the script's inside part in a
# session of its own with HOME and the XDG folders in a temporary directory, bounded in time
# and ended with every process it started, whatever happened. The sourcing script defines
# say(), which prints one line of its messages.

readonly SKIP=77
readonly PYTHON=/usr/bin/python3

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

# require_tools <tool...>: exits 77 (a skip for CTest) when one of them, the accessibility
# bus launcher or pyatspi is not installed.
require_tools() {
    local tool
    for tool in "$@" dbus-run-session dbus-send setsid; do
        command -v "$tool" >/dev/null || { say "SKIP: $tool is not installed"; exit "$SKIP"; }
    done
    launcher_path >/dev/null || { say "SKIP: at-spi-bus-launcher is not installed"; exit "$SKIP"; }
    if ! "$PYTHON" -c 'import pyatspi' 2>/dev/null; then
        say "SKIP: python3-pyatspi is not installed"
        exit "$SKIP"
    fi
}

a11y_bus_registered() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

# start_a11y_bus <folder>: on the session bus, starts the accessibility bus and makes Qt's
# bridge use it; the launcher's output goes to <folder>/at-spi.log.
start_a11y_bus() {
    # Qt's bridge registers on the accessibility bus only when a screen reader is said to be
    # on; this says so without one.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    export GSETTINGS_BACKEND=memory
    # Qt connects when org.a11y.Bus appears on the session bus, but a bare session has nothing
    # that would start it: start it here and wait for the name.
    "$(launcher_path)" --launch-immediately --a11y=1 >"$1/at-spi.log" 2>&1 &
    wait_until "the accessibility bus (org.a11y.Bus)" 15 a11y_bus_registered
}

# show_logs <folder>: prints every log of the run, after its name.
show_logs() {
    local log
    while IFS= read -r -d '' log; do
        [[ -s $log ]] && { say "--- ${log#"$1"/}"; cat "$log" >&2; }
    done < <(find "$1" -name '*.log' -print0 2>/dev/null | sort -z)
}

work=
session=
marker=

# run_isolated <script> <binary> <wrapper...>: runs "<wrapper...> bash <script> --inside
# <binary> <work>" in a session of its own (one process group, led by the runner), with HOME,
# XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR in the temporary folder
# <work> and no display, session bus or platform of the caller's. Waits at most E2E_TIMEOUT
# seconds (default 120), ends everything the run started and exits with its status.
run_isolated() {
    local script=$1 binary=$2
    shift 2
    work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-e2e.XXXXXX")
    mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
    chmod 700 "$work/runtime"
    # Every process of the run inherits this, so the clean-up can find any that left the group.
    marker="ORVANE_E2E_RUN=$$-$RANDOM-$(date +%s%N)"
    trap end_run EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM

    env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS \
        -u AT_SPI_BUS_ADDRESS -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM \
        "$marker" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
        setsid --wait "$@" bash "$script" --inside "$binary" "$work" &
    local runner=$!
    # A background job of a script leads no group, so setsid does not fork: the runner leads
    # the new group.
    session=$runner

    local limit=${E2E_TIMEOUT:-120}
    local deadline=$((SECONDS + limit))
    while kill -0 "$runner" 2>/dev/null; do
        if ((SECONDS >= deadline)); then
            say "FAIL: the run did not finish within ${limit} s"
            exit 1
        fi
        sleep 0.2
    done
    wait "$runner"
    local status=$?
    ((status == 0)) && say "passed"
    exit "$status"
}

# Ends the session's process group, then anything that still carries the marker (such as a
# service that D-Bus started on the session's behalf in a group of its own).
end_run() {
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
