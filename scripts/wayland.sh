# shellcheck shell=bash
# Sourced by the scripts that drive the real window under a Wayland compositor of their own
# (tests/e2e/run_e2e_wayland.sh, bench/ui_bench.sh -w): sway on wlroots' headless backend, a
# keyboard on its seat for wtype, the Orvane window in its tree and the page colour on a grim
# capture, with the bounded waits and the end for the processes they start from
# scripts/processes.sh. The sourcing script defines say(), which prints one line of its
# messages.

# shellcheck source-path=SCRIPTDIR source=scripts/processes.sh
. "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

# Parses sway's JSON and the captures; the system's own, whatever python3 comes first on PATH.
readonly WAYLAND_PYTHON=/usr/bin/python3

sway_pid=
sway_runtime=
keyboard_pid=
pointer_pid=
pointer_fd=
# What sway_view last found: app_id, shell, focused, x, y, width, height, then the title
# (its words from index 7 on).
view=()
# The page colour on the last capture, as AARRGGBB.
page_seen=

# start_sway <folder> [config line...]: starts sway on the headless backend with software
# rendering, no input devices and no XWayland, its config (with those lines added) and runtime
# folder in <folder> and its output in <folder>/sway.log, and waits until it serves clients and
# has its output. The output is 1440x1440, so that a 360x640 window fits also at scale 2 (a
# later output line given overrides it). Exports
# WAYLAND_DISPLAY as the socket's full path, so that clients keep an XDG_RUNTIME_DIR of their
# own, and SWAYSOCK. wlroots refuses to run as root, so for root it runs as nobody; every
# folder above <folder> must let that user through.
start_sway() {
    local dir=$1
    shift
    sway_runtime=$dir/runtime
    mkdir -p "$sway_runtime"
    # No borders: the view is the window, edge to edge on the output.
    printf '%s\n' 'xwayland disable' 'default_border none' 'default_floating_border none' \
        'output HEADLESS-1 resolution 1440x1440' "$@" >"$dir/config"
    chmod 755 "$dir"
    chmod 644 "$dir/config"
    local as_user=()
    if ((EUID == 0)); then
        chown nobody:nogroup "$sway_runtime"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    chmod 700 "$sway_runtime"
    env -u WAYLAND_DISPLAY -u DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS \
        XDG_RUNTIME_DIR="$sway_runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman "${as_user[@]}" sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    sway_pid=$!
    wait_until "sway to serve clients on an output" 20 sway_ready_or_gone || return 1
    if ! process_running "$sway_pid"; then
        say "FAIL: sway exited before serving clients"
        return 1
    fi
    export WAYLAND_DISPLAY SWAYSOCK
}

# True once sway's Wayland and IPC sockets are there and it has an active output, or once it
# has gone (checked by the caller). Its runtime folder is its own, so any socket there is its.
sway_ready_or_gone() {
    process_running "$sway_pid" || return 0
    local socket
    WAYLAND_DISPLAY=
    SWAYSOCK=
    for socket in "$sway_runtime"/wayland-[0-9]*; do
        [[ -S $socket ]] && WAYLAND_DISPLAY=$socket
    done
    for socket in "$sway_runtime"/sway-ipc.*.sock; do
        [[ -S $socket ]] && SWAYSOCK=$socket
    done
    [[ -n $WAYLAND_DISPLAY && -n $SWAYSOCK ]] &&
        swaymsg -s "$SWAYSOCK" -t get_outputs -r 2>/dev/null | grep -q '"active": true'
}

# start_keyboard: keeps a virtual keyboard on sway's seat until it is stopped (keyboard_pid).
# Without it the seat has no keyboard: each wtype adds one and takes it away again, and a
# client makes its wl_keyboard only when the seat announces one, often after wtype's first
# key went down, so that key is lost. Started before the app, the app has its keyboard from
# the start, and each wtype's keymap reaches it ahead of wtype's keys.
start_keyboard() {
    # wtype takes its keymap from the keys it is given: one Shift, pressed while no window
    # is there to get it, then it holds the keyboard for ten minutes (far beyond any run).
    wtype -k Shift_L -s 600000 &
    keyboard_pid=$!
    wait_until "a keyboard on sway's seat" 10 seat_has_keyboard || return 1
}

# start_pointer <wlpointer> <folder>: keeps a virtual pointer on sway's seat until it is
# stopped (pointer_pid), for the same reason as the keyboard: a client makes its wl_pointer
# only when the seat announces one, so a pointer that came and went with each gesture would
# lose the gesture's first events. It reads commands from a pipe in <folder> that nobody
# writes to, so it never moves.
start_pointer() {
    local fifo=$2/pointer.fifo
    mkfifo "$fifo"
    # Opened for reading and writing, so the pipe never reaches its end.
    exec {pointer_fd}<>"$fifo"
    "$1" 1 1 <&"$pointer_fd" >/dev/null &
    pointer_pid=$!
    wait_until "a pointer on sway's seat" 10 seat_has 1 "$pointer_pid" || return 1
}

seat_has_keyboard() {
    seat_has 2 "$keyboard_pid"
}

# seat_has <capability bit> <pid>: true while that process runs and sway's seat has that
# capability (1 pointer, 2 keyboard).
seat_has() {
    process_running "$2" || return 1
    swaymsg -s "$SWAYSOCK" -t get_seats -r 2>/dev/null | "$WAYLAND_PYTHON" -c '
import json, sys
bit = int(sys.argv[1])
sys.exit(0 if any(seat["capabilities"] & bit for seat in json.load(sys.stdin)) else 1)' "$1"
}

# sway_view <pid>: true when sway's tree holds a visible window of that process; its app_id,
# shell, focus and place are then in view.
sway_view() {
    local line
    line=$(swaymsg -s "$SWAYSOCK" -t get_tree -r 2>/dev/null | "$WAYLAND_PYTHON" -c '
import json, sys

def nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from nodes(child)

for node in nodes(json.load(sys.stdin)):
    if node.get("pid") == int(sys.argv[1]) and node.get("visible"):
        rect = node["rect"]
        print(node.get("app_id"), node.get("shell"), str(node.get("focused")).lower(),
              rect["x"], rect["y"], rect["width"], rect["height"], node.get("name"))
        break' "$1") || return 1
    [[ -n $line ]] || return 1
    read -ra view <<<"$line"
}

# sway_view_or_app_gone <pid>: true once the app's window is in the tree, or once the app has
# gone (checked by the caller).
sway_view_or_app_gone() {
    process_running "$1" || return 0
    sway_view "$1"
}

# sway_view_focused <pid>: true once the app's window has the keyboard focus.
sway_view_focused() {
    sway_view "$1" && [[ ${view[2]} == true ]]
}

# page_shows <pid> <AARRGGBB> <capture file> [scale]: captures the app's window with grim and
# is true when the page has that colour at the bottom middle, below the keypad, and all down
# the left edge beside the keypad (the lower 60 % of the window; the right one has the keys'
# shadows), and the capture has the window's
# size times the output's scale (default 1) in pixels. What was seen is kept in page_seen.
page_shows() {
    local expected=$2 file=$3 scale=${4:-1}
    page_seen=
    sway_view "$1" || return 1
    grim -t ppm -g "${view[3]},${view[4]} ${view[5]}x${view[6]}" "$file" 2>/dev/null || return 1
    page_seen=$("$WAYLAND_PYTHON" -c '
import re
import sys

file, expected, scale, width, height = sys.argv[1:]
with open(file, "rb") as f:
    data = f.read()
# P6, width, height, maximum, one whitespace byte, then the RGB rows.
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
if header is None:
    sys.exit(1)
w, h = int(header[1]), int(header[2])
pixels = data[header.end():]

def colour(x, y):
    at = 3 * (y * w + x)
    return "FF%02X%02X%02X" % tuple(pixels[at:at + 3])

want = (round(int(width) * float(scale)), round(int(height) * float(scale)))
if (w, h) != want:
    print(f"a {w}x{h} capture, not {want[0]}x{want[1]}")
    sys.exit(0)
bottom = colour(w // 2, h - 1)
if bottom != expected:
    print(bottom)
    sys.exit(0)
for y in range(h * 2 // 5, h):
    if colour(0, y) != expected:
        print(f"{bottom} at the bottom middle, {colour(0, y)} at 0,{y}")
        sys.exit(0)
print(bottom)' "$file" "$expected" "$scale" "${view[5]}" "${view[6]}") || return 1
    [[ $page_seen == "$expected" ]]
}
