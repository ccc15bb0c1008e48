#!/usr/bin/env bash
# Renders the real calculator window under Xvfb in the dark and the light theme and saves
# docs/screenshot-dark.png and docs/screenshot-light.png for the README. Each step waits for
# what it needs, for a bounded time; Xvfb and the app are ended on exit, failure or signal.
# An unchanged window gives byte-identical files.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
. scripts/x11.sh
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth xdotool x11-apps imagemagick

say() { printf 'screenshots: %s\n' "$*" >&2; }

cmake --preset release >/dev/null
cmake --build build/release --target orvane
app="$PWD/build/release/src/app/orvane"

work=$(mktemp -d)
app_pid=
cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM HUP
  [ -z "$app_pid" ] || stop_process "$app_pid"
  [ -z "$xvfb_pid" ] || stop_process "$xvfb_pid"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The pointer rests in the middle of this screen, so its size is part of the pictures.
start_xvfb "$work" -screen 0 600x800x24 -nolisten tcp || exit 1

# corner_shows <RRGGBB>: the window's bottom-right pixel, which is page background, has that
# colour.
corner_shows() {
  local pixel
  pixel=$(xwd -silent -id "$window_id" 2>/dev/null |
    convert xwd:- -format '%[hex:p{w-1,h-1}]' info: 2>/dev/null) || return 1
  [ "$pixel" = "$1" ]
}

# True once two captures of the window in a row are the same; the last one is in last.xwd.
picture_settled() {
  xwd -silent -id "$window_id" >"$work/next.xwd" 2>/dev/null || return 1
  if [ -s "$work/last.xwd" ] && cmp -s "$work/next.xwd" "$work/last.xwd"; then
    return 0
  fi
  mv "$work/next.xwd" "$work/last.xwd"
  return 1
}

shoot() { # theme page-colour
  local theme=$1 page=$2
  local home="$work/$theme"
  mkdir -p "$home/config/Orvane" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[General]\nthemeMode=%s\nthousandsSep=true\n' "$theme" >"$home/config/Orvane/Orvane.conf"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=xcb "$app" &
  app_pid=$!
  wait_until "the Orvane window" 30 window_shown_or_app_gone "$app_pid" || exit 1
  if ! process_running "$app_pid"; then
    say "FAIL: orvane exited before showing its window"
    exit 1
  fi
  # Without a window manager nobody gives the window the keyboard focus.
  xdotool windowfocus "$window_id"
  wait_until "the keyboard focus on the Orvane window" 10 window_focused || exit 1
  # The stored theme arrives after the first frame and takes 200 ms to change; the page
  # shows the theme's own colour once the change is over.
  wait_until "the $theme page colour #$page" 15 corner_shows "$page" || exit 1
  xdotool type --delay 30 '1234.5'
  xdotool key Return
  xdotool type --delay 30 '42'
  xdotool key Return
  xdotool type --delay 30 '7*'
  xdotool type --delay 30 '3.14159'
  # Each key repaints the window; once two captures agree every key has been drawn.
  rm -f "$work/last.xwd"
  wait_until "the window to stop changing" 15 picture_settled || exit 1
  # Without the time of the run in the file, the same picture gives the same bytes.
  convert "xwd:$work/last.xwd" -define png:exclude-chunks=date,time "docs/screenshot-$theme.png"
  stop_process "$app_pid"
  app_pid=
}

mkdir -p docs
# The page colours are pageBackground() in src/app/theme.cpp.
shoot dark 1A1A1A
shoot light F2F2F7
echo "wrote docs/screenshot-dark.png and docs/screenshot-light.png"
