#!/usr/bin/env bash
# Builds quillmar and runs every test: the suite as built, the suite again
# for the POSIX build, the Windows program cross-built and tested under wine, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a minute of fuzzing
# over the split.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Every build here treats a warning as an error; a user's build does not.
werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
skipped=0
# Runs one ctest suite, then lists its skipped tests with their reasons.
suite() {  # build folder, label
  ctest --test-dir "$1" --output-on-failure -j "$jobs"
  local listing
  listing=$(bash tests/support/skipped.sh "$1" "$2")
  printf '%s\n' "$listing" | sed '$d'
  skipped=$((skipped + $(printf '%s\n' "$listing" | tail -n 1)))
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON $werror \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build -j "$jobs"
# The project's clang-tidy checks (.clang-tidy) on the sources, each warning an error.
if ! run-clang-tidy -p build -j "$jobs" -quiet "$(pwd)/src/" > build/clang-tidy.log 2>&1; then
  grep -E "warning:|error:" build/clang-tidy.log
  exit 1
fi
echo "clang-tidy: no warning"
suite build Linux

# The POSIX build (no Linux call or error code) passes the same suite.
cmake -S . -B build-posix -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DQUILLMAR_PLATFORM=posix $werror >/dev/null
cmake --build build-posix -j "$jobs"
suite build-posix POSIX

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $werror -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-windows -j "$jobs"
# The same checks on the Windows host, from the cross-build's own compile
# commands: clang-tidy takes the MinGW target, and the C++ headers of the
# MinGW compiler, which clang does not find by itself.
mingwHeaders=()
for folder in $(x86_64-w64-mingw32-g++-posix -E -x c++ -v - < /dev/null 2>&1 |
  sed -n '/#include <...> search starts here:/,/End of search list./p' | grep '/include/c++'); do
  mingwHeaders+=("-extra-arg=-isystem$folder")
done
if ! run-clang-tidy -p build-windows -j "$jobs" -quiet -extra-arg=--target=x86_64-w64-mingw32 \
  "${mingwHeaders[@]}" "$(pwd)/src/textio/host/win32/" > build-windows/clang-tidy.log 2>&1; then
  grep -E "warning:|error:" build-windows/clang-tidy.log
  exit 1
fi
echo "clang-tidy (Windows host): no warning"
bash tests/install/zip_test.sh build-windows
prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all
# The prefix is made whole first: a run while wine still sets it up can fail.
wineboot --init > /dev/null 2>&1 < /dev/null
wineserver -w
wineserver -p  # one server for every run: none starts while another stops
# Without address randomisation: with it, wine's own heap now and then
# covers the address where it maps its shared data, and wine ends with
# status 1 before the program starts.
QUILLMAR_PROGRAM=$(pwd)/build-windows/quillmar.exe QUILLMAR_WRAPPER="setarch x86_64 -R wine" \
  ./build/tests/quillmar_tests --gtest_filter='Run.*:Boundaries.*:Trust.*:Windows.*:ListProperty.*:Arguments.*:RealFaults.*:WindowsFaults.*' --gtest_brief=1
bash tests/terminal/wine_test.sh build-windows/quillmar.exe build/quillmar
wineserver -k 2>/dev/null || true
rm -rf "$prefix"
unset WINEPREFIX

# The browser page: the core compiled by emscripten, driven in headless
# Chromium from file://, against the command line's own list and split.
if command -v em++ > /dev/null && command -v node > /dev/null && command -v chromium > /dev/null; then
  (cd web && npm ci --no-audit --no-fund > /dev/null)
  page=$(bash web/build.sh build-web | tail -n 1)
  node web/test.mjs "$page" "$(pwd)/build/quillmar" "$(command -v chromium)"
else
  echo "skipped: the browser page (needs emscripten, node and chromium)"
  skipped=$((skipped + 1))
fi

export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLMAR_SANITIZE=ON -DBUILD_TESTING=ON $werror >/dev/null
cmake --build build-sanitize -j "$jobs"
suite build-sanitize sanitizers

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_FUZZ=ON \
  -DBUILD_TESTING=OFF $werror >/dev/null
cmake --build build-fuzz -j "$jobs"
found=$(mktemp -d)
here=$(pwd)
./build-fuzz/split_fuzz -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -print_final_stats=1 \
  -dict="$here/tests/fuzz/split.dict" -artifact_prefix="$found/" "$found" "$here/tests/fuzz/corpus" \
  2>&1 | tail -n 12
echo "fuzzing: no finding"
rm -rf "$found"
echo "run_all: every test passed; $skipped skipped (listed above with their reasons)"
