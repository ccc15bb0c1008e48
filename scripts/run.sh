#!/usr/bin/env bash
# Builds Orvane (release) and starts the calculator.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"

cmake --preset release
cmake --build build/release --target orvane
exec build/release/src/app/orvane "$@"
