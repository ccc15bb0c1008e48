#!/usr/bin/env bash
# Start-up, peak memory, key latency and theme-change frames of Orvane, side by side with a bare
# Qt 6 window (bench/bare_window.cpp), under Xvfb without a window manager, or with -w as native
# Wayland clients of sway on wlroots' headless backend. Runs are interleaved (bare, Orvane,
# bare, Orvane, ...) and medians are printed with their ratios.
#
#   bench/ui_bench.sh [-w] [-f] [-S] [-k kept-values] [-m binary|decimal] [-b build-dir] [-n runs]
#                     [-r key-groups] [-t theme-changes] [-s scale-factor] [-a name=orvane-binary]...
#
# -f starts every window 800x640 (-qwindowgeometry), so Orvane starts with its function panel
# shown, and ends half of the key groups with a function key (q, w, i, l, g: √x, x², 1/x, ln,
# log; y: yˣ) in place of an operator.
# -S times the start-up alone: no keys, no runs for the peak memory and no theme frames, so that
# a hundred runs, enough to see a change of a few percent, take minutes.
# -w measures on Wayland with bench/wlperf (frames as sway presents them) in place of
# bench/xperf (frames as the X server's damage reports them); windows float at their own size.
# -s runs every program at that QT_SCALE_FACTOR (the screen grows with it, so the window fits).
# -k N starts every Orvane run with a kept stack of N values (see below).
# -m decimal runs every Orvane build in the 34-digit decimal number model (stored as
# "numberModel" in the settings each run starts from); -m binary stores the default explicitly.
# -a adds another Orvane build to the same interleaved runs (e.g. one with a change taken out),
# so two builds are compared against the same bare windows; it may be given more than once.
# The builds of one run take turns in going first. -t 0 leaves the theme frames out.
#
# Not a test: figures depend on the machine and its load. Everything is software rendered.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-perf"
runs=15
keyGroups=24
themeChanges=10
scale=1
names=(app)
others=()
wayland=0
functions=0
kept=0
model=""
startsOnly=0
usage="usage: $0 [-w] [-f] [-S] [-k kept-values] [-m binary|decimal] [-b build-dir] [-n runs] [-r key-groups] [-t theme-changes] [-s scale-factor] [-a name=orvane-binary]..."
while getopts "wfSk:m:b:n:r:t:s:a:" opt; do
  case "$opt" in
    w) wayland=1 ;;
    f) functions=1 ;;
    S) startsOnly=1 ;;
    k) kept="$OPTARG" ;;
    m)
      case "$OPTARG" in
        binary | decimal) model="$OPTARG" ;;
        *) echo "$usage" >&2; exit 2 ;;
      esac
      ;;
    b) build="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    r) keyGroups="$OPTARG" ;;
    t) themeChanges="$OPTARG" ;;
    s) scale="$OPTARG" ;;
    a)
      case "$OPTARG" in
        *=*) names+=("${OPTARG%%=*}") && others+=("${OPTARG#*=}") ;;
        *) echo "$usage" >&2; exit 2 ;;
      esac
      ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
for other in "${others[@]}"; do
  [ -x "$other" ] || { echo "$0: not a program: $other" >&2; exit 2; }
done
if [ "$startsOnly" = 1 ]; then
  keyGroups=0
  themeChanges=0
fi

# shellcheck source-path=SCRIPTDIR/.. source=scripts/deps.sh
source "$root/scripts/deps.sh"
# shellcheck source-path=SCRIPTDIR/.. source=scripts/x11.sh
source "$root/scripts/x11.sh"
# shellcheck source-path=SCRIPTDIR/.. source=scripts/wayland.sh
source "$root/scripts/wayland.sh"
say() { printf 'ui_bench: %s\n' "$*" >&2; }
if [ "$wayland" = 1 ]; then
  ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev sway pkgconf libwayland-dev \
    libxkbcommon-dev xkb-data time
  perfTool=wlperf
else
  ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev xvfb libx11-dev libxdamage-dev \
    libxtst-dev libxfixes-dev time
  perfTool=xperf
fi

# The window programs need the Qt parts, whatever an earlier configure of this folder chose.
(cd "$root" && cmake --preset bench -B "$build" >/dev/null)
ninja -C "$build" orvane bench/bare_window bench/theme_bench "bench/$perfTool" >/dev/null

# The Orvane builds by name: this tree's first, then those of -a.
programs=("$build/src/app/orvane" "${others[@]}")
bare="$build/bench/bare_window"
perf="$build/bench/$perfTool"

work="$(mktemp -d)"
cleanup() {
  local status=$?
  # A run that failed says why: the measuring tool's messages go to this log.
  if [ "$status" != 0 ] && [ -s "$work/stderr.log" ]; then
    tail -n 20 "$work/stderr.log" >&2
  fi
  if [ -n "$xvfb_pid" ]; then
    stop_process "$xvfb_pid"
  fi
  if [ -n "$sway_pid" ]; then
    stop_process "$sway_pid"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh, empty home: no stored settings, nothing of the user's read or written, and no
# session bus (as on a desktop where none answers quickly; both programs see the same).
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
export QT_SCALE_FACTOR="$scale"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY SWAYSOCK QT_AUTO_SCREEN_SCALE_FACTOR
unset QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING

# The screen grows with the scale factor, so the window (360x640 logical) fits on it.
screenSize="$(awk -v s="$scale" 'BEGIN { f = s < 1 ? 1 : s
  printf "%dx%d", int(1280 * f + 0.999), int(1024 * f + 0.999) }')"
if [ "$wayland" = 1 ]; then
  # sway runs as nobody when this runs as root; it must get through to its folder. Windows
  # float at the size they ask for, as on the X server without a window manager, rather than
  # being tiled to the whole output.
  chmod 711 "$work"
  start_sway "$work/sway" "output HEADLESS-1 resolution $screenSize" \
    'for_window [app_id=".*"] floating enable' 'for_window [title=".*"] floating enable'
  export QT_QPA_PLATFORM=wayland
  screen="sway $(sway --version | awk '{ print $3 }') headless, pixman, ${screenSize}"
else
  start_xvfb "$work" -screen 0 "${screenSize}x24" -nolisten tcp
  export QT_QPA_PLATFORM=xcb
  screen="Xvfb $DISPLAY ${screenSize}"
fi

# Digits, ENTER and the four operators, as keys of the real keyboard: groups of "digits ENTER
# digits operator" with random numbers of one to four digits, so the display keeps showing
# numbers it has not shown before. Each run has its own sequence; every program of a run gets
# the same one.
# With -f, half of the groups end in a function key instead: digits, then a one-operand
# function, then digits and yˣ.
keySequence() { # seed
  awk -v seed="$1" -v groups="$keyGroups" -v functions="$functions" 'BEGIN {
    srand(seed); split("KP_Add KP_Subtract KP_Multiply KP_Divide", ops, " ")
    split("q w i l g", unary, " ")
    for (g = 0; g < groups; ++g) {
      fn = functions && g % 2 == 1
      for (half = 0; half < 2; ++half) {
        n = 1 + int(rand() * 4)
        for (d = 0; d < n; ++d) printf "%d ", (d == 0 ? 1 + int(rand() * 9) : int(rand() * 10))
        if (fn) printf "%s ", (half == 0 ? unary[1 + int(rand() * 5)] : "y")
        else printf "%s ", (half == 0 ? "Return" : ops[1 + int(rand() * 4)])
      }
    }
  }'
}
# Window-system options for every program: with -f, a window wide enough for the panel.
windowArgs=()
[ "$functions" = 1 ] && windowArgs=(-qwindowgeometry 800x640)

# With -k N, every Orvane run starts with "Keep stack between runs" on and a saved stack of N
# values (in the model of -m), copied afresh before each run (the runs' keys change it); with
# -m, it starts in that number model. The bare window reads none of it.
if [ "$kept" -gt 0 ]; then
  awk -v n="$kept" -v model="${model:-binary}" 'BEGIN {
    print "orvane-state 1"; print "model " model; print "lastx none"
    print "memory none none none none none none"; print "stack " n
    for (i = 0; i < n; ++i) printf "%d.%d\n", i % 100000, i % 7
    print "history 0"; print "end" }' >"$work/kept.state"
fi
keptState() { # name
  [ "$1" != bare ] || return 0
  [ "$kept" -gt 0 ] || [ -n "$model" ] || return 0
  mkdir -p "$XDG_CONFIG_HOME/Orvane"
  {
    [ "$kept" -gt 0 ] && printf 'keepStack=true\n'
    [ -n "$model" ] && printf 'numberModel=%s\n' "$model"
    true
  } >"$XDG_CONFIG_HOME/Orvane/Orvane.conf"
  [ "$kept" -gt 0 ] && cp "$work/kept.state" "$XDG_CONFIG_HOME/Orvane/Orvane.state"
  return 0
}

# One run: start-up and key latency, straight from fork/exec. The bare window shows each
# key's text, the floor for a press-to-repaint on this machine.
runStart() { # name program seed
  local keys=""
  [ "$keyGroups" -gt 0 ] && keys="$(keySequence "$3")"
  keptState "$1"
  "$perf" -k "$keys" -- "$2" "${windowArgs[@]}" 2>>"$work/stderr.log" |
    sed "s/^/$1 /" >>"$work/results"
}
# One run under /usr/bin/time for the peak resident set.
runMemory() { # name program seed
  local keys=""
  [ "$1" != bare ] && [ "$keyGroups" -gt 0 ] && keys="$(keySequence "$3")"
  keptState "$1"
  "$perf" -k "$keys" -- /usr/bin/time -f "%M" -o "$work/rss" "$2" "${windowArgs[@]}" \
    2>>"$work/stderr.log" >/dev/null
  echo "$1 rss_kb $(tail -n1 "$work/rss")" >>"$work/results"
}

loadBefore="$(cut -d' ' -f1-3 /proc/loadavg)"
startedAt="$(date -u '+%Y-%m-%d %H:%M UTC')"
# Warm the page cache and the font cache first; these runs are not counted.
runStart bare "$bare" 0
for p in "${!programs[@]}"; do
  runStart "${names[$p]}" "${programs[$p]}" 0
done
: >"$work/results"

count=${#programs[@]}
for i in $(seq "$runs"); do
  runStart bare "$bare" "$i"
  # The Orvane builds take turns in going first, so none always runs on a warmer machine.
  for k in $(seq 0 $((count - 1))); do
    p=$(((i + k) % count))
    runStart "${names[$p]}" "${programs[$p]}" "$i"
  done
  if [ "$startsOnly" = 0 ]; then
    runMemory bare "$bare" "$i"
    for k in $(seq 0 $((count - 1))); do
      p=$(((i + k) % count))
      runMemory "${names[$p]}" "${programs[$p]}" "$i"
    done
  fi
  printf '\rrun %d/%d' "$i" "$runs" >&2
done
echo >&2

if [ "$themeChanges" -gt 0 ]; then
  "$build/bench/theme_bench" "$themeChanges" >"$work/theme" 2>>"$work/stderr.log"
fi

calc() { awk "BEGIN { print $1 }"; }

# Medians and 90th percentiles of one series of numbers on stdin.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "n/a n/a 0"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    p = v[int(0.9 * NR + 0.999999)]; if (p == "") p = v[NR]
    printf "%s %s %d\n", m, p, NR }'
}
series() { # name field [key-filter]
  if [ $# -eq 3 ]; then
    awk -v n="$1" -v f="$2" -v k="$3" '$1 == n && $2 == f && $3 ~ k { print $4 }' "$work/results"
  else
    awk -v n="$1" -v f="$2" '$1 == n && $2 == f { print $3 }' "$work/results"
  fi
}
label() { # name
  if [ "$1" = bare ]; then echo "bare Qt 6"; elif [ "$1" = app ]; then echo "Orvane"; else echo "$1"; fi
}

echo "Run of $startedAt; machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)" \
  "(was $loadBefore at the start); $screen, QT_SCALE_FACTOR=$scale," \
  "software rendering; $runs interleaved runs each$([ "$functions" = 1 ] &&
  echo "; windows 800x640, function panel shown")$([ -n "$model" ] &&
  echo "; Orvane in the $model number model")$([ "$kept" -gt 0 ] &&
  echo "; $kept kept values")"
echo "Orvane: ${programs[0]}"
for p in $(seq 1 $((count - 1))); do
  echo "${names[$p]}: ${programs[$p]}"
done
echo
read -r bareStart _ _ < <(series bare first_frame_us | stats)
read -r bareCpu _ _ < <(series bare first_frame_cpu_us | stats)
read -r bareRss _ _ < <(series bare rss_kb | stats)
if [ "$startsOnly" = 1 ]; then
  printf '%-14s %26s %26s\n' "median of runs" "start-up to first frame" "  CPU time used by then"
else
  printf '%-14s %26s %26s %26s\n' "median of runs" "start-up to first frame" \
    "  CPU time used by then" "peak resident memory"
fi
for name in bare "${names[@]}"; do
  read -r start _ _ < <(series "$name" first_frame_us | stats)
  read -r cpu _ _ < <(series "$name" first_frame_cpu_us | stats)
  printf '%-14s %12.1f ms (%5.2fx) %12.1f ms (%5.2fx)' "$(label "$name")" \
    "$(calc "$start / 1000")" "$(calc "$start / $bareStart")" \
    "$(calc "$cpu / 1000")" "$(calc "$cpu / $bareCpu")"
  if [ "$startsOnly" = 0 ]; then
    read -r rss _ _ < <(series "$name" rss_kb | stats)
    printf ' %12.1f MB (%5.2fx)' "$(calc "$rss / 1024")" "$(calc "$rss / $bareRss")"
  fi
  echo
done

if [ "$keyGroups" -gt 0 ]; then
  echo
  echo "key press to repaint; ratios are to the bare window (QLabel) of the same runs"
  printf '%-10s %-14s %9s %9s %8s %8s %12s %12s %7s\n' "" "" median p90 "median" "p90" \
    "CPU median" "CPU p90" presses
  printf '%-10s %-14s %9s %9s %8s %8s\n' "" "" "" "" "ratio" "ratio"
  kinds=(digits ENTER operators)
  [ "$functions" = 1 ] && kinds+=(functions)
  for kind in "${kinds[@]}" all; do
    case "$kind" in
      digits) filter='^[0-9]$' ;;
      ENTER) filter='^Return$' ;;
      operators) filter='^KP_' ;;
      functions) filter='^[qwilgy]$' ;;
      all) filter='.' ;;
    esac
    read -r bm bp _ < <(series bare key_us "$filter" | stats)
    for name in bare "${names[@]}"; do
      read -r m p n < <(series "$name" key_us "$filter" | stats)
      read -r cm cp _ < <(series "$name" key_cpu_us "$filter" | stats)
      printf '%-10s %-14s %6.2f ms %6.2f ms %7.2fx %7.2fx %9.2f ms %9.2f ms %7d\n' "$kind" \
        "$(label "$name")" "$(calc "$m / 1000")" "$(calc "$p / 1000")" "$(calc "$m / $bm")" \
        "$(calc "$p / $bp")" "$(calc "$cm / 1000")" "$(calc "$cp / 1000")" "$n"
    done
  done
  missed="$(grep -c ' key_none ' "$work/results" || true)"
  [ "$missed" = 0 ] || echo "key presses without a repaint: $missed"
fi

if [ "$themeChanges" -gt 0 ]; then
  echo
  echo "theme change (200 ms animation), UI-thread work per frame:"
  tail -n3 "$work/theme"
fi
