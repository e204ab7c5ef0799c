#!/usr/bin/env bash
# Configures and builds Orrindale in ./build (or $BUILD_DIR). ORRINDALE_WERROR=ON makes
# compiler warnings errors, as CI builds do.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORRINDALE_WERROR="${ORRINDALE_WERROR:-OFF}" > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
