#!/usr/bin/env bash
# Start-up, peak memory, key latency and theme-change frames of Orvane, side by side with a bare
# Qt 6 window (bench/bare_window.cpp), under Xvfb without a window manager. Runs are
# interleaved (bare, Orvane, bare, Orvane, ...) and medians are printed with their ratios.
#
#   bench/ui_bench.sh [-b build-dir] [-n runs] [-r key-groups] [-t theme-changes]
#
# Not a test: figures depend on the machine and its load. Everything is software rendered.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-perf"
runs=15
keyGroups=24
themeChanges=10
while getopts "b:n:r:t:" opt; do
  case "$opt" in
    b) build="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    r) keyGroups="$OPTARG" ;;
    t) themeChanges="$OPTARG" ;;
    *) echo "usage: $0 [-b build-dir] [-n runs] [-r key-groups] [-t theme-changes]" >&2; exit 2 ;;
  esac
done

# shellcheck source-path=SCRIPTDIR/.. source=scripts/deps.sh
source "$root/scripts/deps.sh"
# shellcheck source-path=SCRIPTDIR/.. source=scripts/x11.sh
source "$root/scripts/x11.sh"
say() { printf 'ui_bench: %s\n' "$*" >&2; }
ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev xvfb libx11-dev libxdamage-dev \
  libxtst-dev libxfixes-dev time

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_WERROR=ON >/dev/null
ninja -C "$build" orvane bench/bare_window bench/theme_bench bench/xperf >/dev/null

app="$build/src/app/orvane"
bare="$build/bench/bare_window"
xperf="$build/bench/xperf"

work="$(mktemp -d)"
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    stop_process "$xvfb_pid"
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
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

start_xvfb "$work" -screen 0 1280x1024x24 -nolisten tcp

# Digits, ENTER and the four operators, as keys of the real keyboard: groups of "digits ENTER
# digits operator" with random numbers of one to four digits, so the display keeps showing
# numbers it has not shown before. Each run has its own sequence; both programs of a run get
# the same one.
keySequence() { # seed
  awk -v seed="$1" -v groups="$keyGroups" 'BEGIN {
    srand(seed); split("KP_Add KP_Subtract KP_Multiply KP_Divide", ops, " ")
    for (g = 0; g < groups; ++g) {
      for (half = 0; half < 2; ++half) {
        n = 1 + int(rand() * 4)
        for (d = 0; d < n; ++d) printf "%d ", (d == 0 ? 1 + int(rand() * 9) : int(rand() * 10))
        printf "%s ", (half == 0 ? "Return" : ops[1 + int(rand() * 4)])
      }
    }
  }'
}

# One run: start-up and key latency, straight from fork/exec. The bare window shows each
# key's text, the floor for a press-to-repaint on this machine.
runStart() { # name program seed
  local keys=""
  [ "$keyGroups" -gt 0 ] && keys="$(keySequence "$3")"
  "$xperf" -k "$keys" -- "$2" 2>>"$work/stderr.log" | sed "s/^/$1 /" >>"$work/results"
}
# One run under /usr/bin/time for the peak resident set.
runMemory() { # name program seed
  local keys=""
  [ "$1" = app ] && [ "$keyGroups" -gt 0 ] && keys="$(keySequence "$3")"
  "$xperf" -k "$keys" -- /usr/bin/time -f "%M" -o "$work/rss" "$2" 2>>"$work/stderr.log" \
    >/dev/null
  echo "$1 rss_kb $(tail -n1 "$work/rss")" >>"$work/results"
}

loadBefore="$(cut -d' ' -f1-3 /proc/loadavg)"
# Warm the page cache and the font cache first; these runs are not counted.
runStart bare "$bare" 0
runStart app "$app" 0
: >"$work/results"

for i in $(seq "$runs"); do
  runStart bare "$bare" "$i"
  runStart app "$app" "$i"
  runMemory bare "$bare" "$i"
  runMemory app "$app" "$i"
  printf '\rrun %d/%d' "$i" "$runs" >&2
done
echo >&2

"$build/bench/theme_bench" "$themeChanges" >"$work/theme" 2>>"$work/stderr.log"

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

read -r bareStart _ _ < <(series bare first_frame_us | stats)
read -r appStart _ _ < <(series app first_frame_us | stats)
read -r bareCpu _ _ < <(series bare first_frame_cpu_us | stats)
read -r appCpu _ _ < <(series app first_frame_cpu_us | stats)
read -r bareRss _ _ < <(series bare rss_kb | stats)
read -r appRss _ _ < <(series app rss_kb | stats)

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (was $loadBefore at the start);" \
  "Xvfb $DISPLAY," \
  "software rendering; $runs interleaved runs each"
printf '%-34s %12s %12s %8s\n' "figure (median)" "bare Qt 6" "Orvane" "ratio"
printf '%-34s %10.1f ms %10.1f ms %8.2f\n' "start-up to first painted frame" \
  "$(calc "$bareStart / 1000")" "$(calc "$appStart / 1000")" \
  "$(calc "$appStart / $bareStart")"
printf '%-34s %10.1f ms %10.1f ms %8.2f\n' "  CPU time used by then" \
  "$(calc "$bareCpu / 1000")" "$(calc "$appCpu / 1000")" "$(calc "$appCpu / $bareCpu")"
printf '%-34s %10.1f MB %10.1f MB %8.2f\n' "peak resident memory" \
  "$(calc "$bareRss / 1024")" "$(calc "$appRss / 1024")" \
  "$(calc "$appRss / $bareRss")"

if [ "$keyGroups" -gt 0 ]; then
  echo
  printf '%-24s %21s %21s %21s\n' "key press to repaint" "bare Qt 6 (QLabel)" "Orvane" \
    "Orvane CPU per key"
  printf '%-24s %10s %10s %10s %10s %10s %10s %7s\n' "" median p90 median p90 median p90 presses
  for kind in digits ENTER operators all; do
    case "$kind" in
      digits) filter='^[0-9]$' ;;
      ENTER) filter='^Return$' ;;
      operators) filter='^KP_' ;;
      all) filter='.' ;;
    esac
    read -r bm bp _ < <(series bare key_us "$filter" | stats)
    read -r m p n < <(series app key_us "$filter" | stats)
    read -r cm cp _ < <(series app key_cpu_us "$filter" | stats)
    printf '%-24s %7.2f ms %7.2f ms %7.2f ms %7.2f ms %7.2f ms %7.2f ms %7d\n' "$kind" \
      "$(calc "$bm / 1000")" "$(calc "$bp / 1000")" "$(calc "$m / 1000")" "$(calc "$p / 1000")" \
      "$(calc "$cm / 1000")" "$(calc "$cp / 1000")" "$n"
  done
  missed="$(grep -c ' key_none ' "$work/results" || true)"
  [ "$missed" = 0 ] || echo "key presses without a repaint: $missed"
fi

echo
echo "theme change (200 ms animation), UI-thread work per frame:"
tail -n3 "$work/theme"
