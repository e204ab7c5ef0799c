#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [SECONDS]
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and UBSan in
# ./build-fuzz (or $FUZZ_BUILD_DIR), then runs each for SECONDS (60 by default) over a
# copy of its seed corpus in tests/fuzz/corpus, which the run never changes. A crash, an
# input taking more than 10 s or a property a target checks that fails ends in a
# non-zero exit; the input that did it is kept in the build folder's findings/.
# FUZZ_TARGETS="fuzz_textinput ..." runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/install-deps.sh

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRINDALE_FUZZ=ON \
    -DBUILD_TESTING=OFF -DORRINDALE_BUILD_BENCH=OFF -DORRINDALE_WERROR="${ORRINDALE_WERROR:-OFF}" \
    "${launcher[@]}" > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target orrindale_fuzzers

targets=(${FUZZ_TARGETS:-fuzz_textinput fuzz_csvreader fuzz_csvtypes fuzz_resultfiles fuzz_report})
runs="$build/runs"
findings="$build/findings"
rm -rf "$runs"
mkdir -p "$runs" "$findings"
# The files the targets write stay in the build folder, whatever becomes of a run.
export TMPDIR="$(realpath "$runs")/tmp"
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
    corpus="$runs/$target"
    mkdir -p "$corpus"
    cp -r "tests/fuzz/corpus/$target/." "$corpus/"
    dictionary=()
    if [ -f "tests/fuzz/$target.dict" ]; then
        dictionary=(-dict="tests/fuzz/$target.dict")
    fi
    log="$runs/$target.log"
    echo "== $target: ${seconds}s over $(ls "$corpus" | wc -l) seed inputs"
    if "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "${dictionary[@]}" > "$log" 2>&1; then
        # The last line libFuzzer printed of its progress, and its count of runs.
        grep -E '^#[0-9]+' "$log" | tail -n 1 || true
        grep -E 'stat::number_of_executed_units' "$log" || true
    else
        failed+=("$target")
        tail -n 60 "$log"
        echo "== $target FAILED; the input is in $findings/"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
    exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a finding"
