#!/usr/bin/env bash
# Sets up, builds and runs every test: once plain, once under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300)
}

echo "== plain build"
run_suite build
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DTOVAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# The parsers' fuzz targets, briefly, where clang's libFuzzer is installed
# (tools/setup.sh installs it).
if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz"
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} bash tools/fuzz.sh
fi
