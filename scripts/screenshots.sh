#!/usr/bin/env bash
# Renders the real calculator window under Xvfb in the dark and the light theme and saves
# docs/screenshot-dark.png and docs/screenshot-light.png for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth xdotool x11-apps imagemagick

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target orvane
app="$PWD/build/release/src/app/orvane"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 600x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shoot() {
  local theme=$1
  local home="$work/$theme"
  mkdir -p "$home/config/Orvane" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[General]\nthemeMode=%s\nthousandsSep=true\n' "$theme" >"$home/config/Orvane/Orvane.conf"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" "$app" &
  local pid=$!
  pids+=("$pid")
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Orvane$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "screenshots: the window did not appear" >&2; exit 1; }
  xdotool windowfocus "$win"
  sleep 0.5 # the stored theme arrives and its 200 ms change runs
  xdotool type --delay 30 '1234.5'
  xdotool key Return
  xdotool type --delay 30 '42'
  xdotool key Return
  xdotool type --delay 30 '7*'
  xdotool type --delay 30 '3.14159'
  sleep 0.3
  xwd -silent -id "$win" | convert xwd:- "docs/screenshot-$theme.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

mkdir -p docs
shoot dark
shoot light
echo "wrote docs/screenshot-dark.png and docs/screenshot-light.png"
