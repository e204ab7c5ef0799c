#!/usr/bin/env bash
# Builds the tests of the code that parses users' bytes (text inputs, the office's
# exports, the result files) with AddressSanitizer and UBSan in ./build-sanitize (or
# $SANITIZE_BUILD_DIR) and runs them: a read or write past a buffer fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD_DIR:-build-sanitize}
tests=(tst_textinput tst_csvreader tst_csvtypes tst_commonroutines tst_resultfile tst_deflatingfile
    tst_textwriter tst_sheetlayout tst_addfolder)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DORRINDALE_SANITIZE=ON \
    -DORRINDALE_BUILD_BENCH=OFF -DORRINDALE_WERROR="${ORRINDALE_WERROR:-OFF}" \
    > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${tests[@]}"
cd "$build"
# Leaks of the libraries below ours (fontconfig, Qt's statics) are not this run's matter.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "^($(IFS='|'; echo "${tests[*]}"))\$"
