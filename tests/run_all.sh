#!/usr/bin/env bash
# Builds quillmar and runs every test: the suite as built, the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a minute of
# fuzzing over the split.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLMAR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_FUZZ=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
found=$(mktemp -d)
here=$(pwd)
./build-fuzz/split_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -print_final_stats=1 \
  -dict="$here/tests/fuzz/split.dict" -artifact_prefix="$found/" "$found" "$here/tests/fuzz/corpus" \
  2>&1 | tail -n 12
echo "fuzzing: no finding"
rm -rf "$found"
