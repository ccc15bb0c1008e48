#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev xvfb xauth dbus desktop-file-utils appstream xdotool at-spi2-core python3-pyatspi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure --timeout 600
