#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test; then fuzzes the engine and
# the formatter for a bounded time, and runs the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer. Any failure, crash or sanitizer report fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# sway (headless), wtype, grim and wl-clipboard drive the Wayland end-to-end test, with a virtual
# pointer of ours built on libwayland-dev; XWayland is not needed. xclip plays clipboard owners
# that hang or offer 10 MB.
ensure_packages "${BUILD_PACKAGES[@]}" python3-mpmath clang-format libbenchmark-dev xvfb xauth dbus desktop-file-utils \
  appstream xdotool xclip at-spi2-core python3-pyatspi sway wtype grim \
  wl-clipboard libwayland-dev pkg-config

cmake --preset test
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 600

# Set ORVANE_QUICK=1 to stop after the ordinary tests while working.
if [ "${ORVANE_QUICK:-0}" = 1 ]; then
  exit 0
fi
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/fuzz.sh
bash scripts/sanitize.sh
