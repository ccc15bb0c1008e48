#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (g++) and runs
# every test under them: any sanitizer report, a leak included, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" python3-mpmath clang-format xvfb xauth dbus desktop-file-utils appstream

cmake --preset asan
cmake --build build/asan --parallel 2

# abort_on_error and halt_on_error turn every report into a failed test; the suppressions
# cover leaks inside third-party libraries only (see the file).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure --timeout 900
