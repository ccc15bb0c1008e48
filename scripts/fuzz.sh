#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build/fuzz and runs each one for
# FUZZ_SECONDS (default 60) from a copy of its seed corpus. Any crash, leak, timeout or
# sanitizer report fails the run; the input that caused it is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" clang
# Debian's clang comes without the libFuzzer and sanitizer runtimes (libclang-rt) and
# without llvm-symbolizer (llvm), which makes the reports readable.
clang_major=$(clang -dumpversion | cut -d. -f1)
ensure_packages "libclang-rt-${clang_major}-dev" "llvm-${clang_major}"

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
targets=(engine_fuzz format_fuzz)
build=build/fuzz

# The preset builds RelWithDebInfo without NDEBUG: optimised, with line numbers, assertions kept.
cmake --preset fuzz
cmake --build "$build" --parallel 2 --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH="/usr/lib/llvm-${clang_major}/bin/llvm-symbolizer"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

# The two targets run side by side, one core each.
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  "$build/fuzz/$t" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$PWD/$build/artifacts/$t-" "$work/$t" \
    >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$build/$t.log
  rc=0
  wait "${pids[$i]}" || rc=$?
  # A report that did not stop the fuzzer still fails the run.
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|ERROR: libFuzzer' "$log"; then
    echo "== $t FAILED (exit $rc); log: $log"
    tail -n 60 "$log"
    status=1
  fi
done

echo "== fuzzing summary (${FUZZ_SECONDS} s each)"
for t in "${targets[@]}"; do
  log=$build/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  echo "$t: ${runs:-?} executions (${rate:-?}/s), coverage ${cov:-?} edges, ${ft:-?} features, corpus ${corp:-?} inputs, peak RSS ${rss:-?} MB"
done
exit "$status"
