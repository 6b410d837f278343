#!/usr/bin/env bash
# Sets up, builds once under AddressSanitizer and UndefinedBehaviorSanitizer
# (the Check build type, -O1 -g, in build-check), runs every test, runs the
# threaded modules' tests (foundation, platform, pictures, sound, video, 3D) again
# under ThreadSanitizer (build-tsan), runs every test once more in the plain
# build (build/, the demo's and the benchmarks' build), then runs each
# parser's fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=$(nproc)

echo "== sanitizer build"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Check -DTOVAR_SANITIZE=ON >/dev/null
  cmake --build build-check -j "$jobs"
  cd build-check && ctest -j "$jobs" --output-on-failure --timeout 300
)

# The threaded code (locks, events, worker and bridge queues, process waits,
# the window layer's timers, the mixer and the sound buffers' threads, the CG
# manager's loading worker) once
# more under ThreadSanitizer, which cannot
# share a build with AddressSanitizer. Only the programs that hold those tests
# are built.
echo "== thread sanitizer build"
(
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Check -DTOVAR_TSAN=ON -DTOVAR_BUILD_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target foundation_tests platform_tests sound_tests cg_tests video_tests \
    scene3d_tests
  cmake --build build-tsan -j "$jobs" --target parts_tests; ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 300 -L '^parts_tests$'
  cd build-tsan && ctest -j "$jobs" --output-on-failure --timeout 300 -L '^(foundation|platform|sound|cg|video|scene3d)_tests$'
)

# Every test once more in the plain build, without the sanitizers: their
# allocator never hands a freed block straight back, so a test that holds
# only under them (an address compared after a free) fails here.
echo "== plain build"
(
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$jobs"
  cd build && ctest -j "$jobs" --output-on-failure --timeout 300
)

# The parsers' fuzz targets, briefly, where clang's libFuzzer is installed
# (tools/setup.sh installs it). They run side by side, one a core.
if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz"
  FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash tools/fuzz.sh
fi
