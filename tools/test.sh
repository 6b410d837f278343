#!/usr/bin/env bash
# Sets up, then builds three times and runs every test:
# - clang under AddressSanitizer and UndefinedBehaviorSanitizer (the Check
#   build type, -O1 with line tables, in build-check) with the parsers' fuzz
#   targets, which link libFuzzer against the same instrumented libraries:
#   every test, then each fuzz target over its seeds and kept findings and a
#   fixed number of mutations beyond;
# - clang under ThreadSanitizer (build-tsan, -O1 with line tables), only the test
#   files whose tests start threads, run again;
# - clang without sanitizers (build/, the demo's and the benchmarks' build,
#   the benchmarks built there only): every test once more.
# Each test program runs whole in a few processes (see tests/CMakeLists.txt),
# not a process per test. Our code builds with warnings as errors. Each
# stage prints its time and its processes' processor time, and its build's
# and its tests' apart.
# TOVAR_JOBS (default: one a core) bounds the compiles, tests and fuzz
# targets that run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

jobs=${TOVAR_JOBS:-$(nproc)}
export TOVAR_JOBS=$jobs
TIMEFORMAT='== stage took %0R s (processor: %0U s user, %0S s system)'
# The compilers ask glibc's malloc for their memory (clang all of it), a few
# hundred MB a unit, and the kernel maps it page by page: in a virtual
# machine a page fault is dear. Huge pages, where the system gives them on
# request, fault 2 MiB at once: clang compiles a unit with a seventh of the
# faults and about a tenth less processor time. The plain build's tests ask
# for them too (their processor time falls by about a third): the allocator
# makes the same choices, only on larger pages. The sanitizers' allocators
# do not read the setting.
hugepages=(env "GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1")
compile=("${hugepages[@]}")

# timed WHAT COMMAND...: inside a stage, its build and its tests apart.
timed() {
  local TIMEFORMAT="   $1 took %0R s (processor: %0U s user, %0S s system)"
  shift
  time "$@"
}
began=$(date +%s)

echo "== sanitizer build"
time (
  # The sanitizer runtime of clang 14 misreads glibc 2.36's dynamic TLS
  # records: a test program whose threads touched a loaded driver's TLS can
  # hand LeakSanitizer's tracer a block at an address that is not mapped,
  # and it crashes at exit. Without the interception LeakSanitizer does not
  # take dynamic TLS for roots, which can only add reports, never hide one.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The fuzz stage's runs are fixed, not a search, so the libraries go
  # without the fuzzer's coverage counters (a tenth less compile time);
  # campaigns build their own folder with them (tools/fuzz.sh).
  cmake -S . -B build-check -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Check -DTOVAR_SANITIZE=ON -DTOVAR_FUZZ=ON -DTOVAR_FUZZ_COVERAGE=OFF \
    -DTOVAR_BUILD_BENCH=OFF >/dev/null
  timed build "${compile[@]}" cmake --build build-check -j "$jobs"
  cd build-check
  timed tests ctest -j "$jobs" --output-on-failure --output-log ctest.log || {
    # LeakSanitizer's tracer now and then crashes at exit, after the test has
    # passed and printed its result. When that is the only fault of every
    # failed test, those tests run once more; any other failure stands.
    failed=$(wc -l < Testing/Temporary/LastTestsFailed.log)
    tracer=$(grep -c "LeakSanitizer has encountered a fatal error" ctest.log || true)
    [ "$failed" -gt 0 ] && [ "$tracer" -eq "$failed" ] || exit 1
    echo "== $failed test(s) lost to LeakSanitizer's tracer at exit; running them again"
    ctest --rerun-failed --output-on-failure
  }
)

# The parsers' fuzz targets side by side, one a core: each runs every seed
# its writer makes and every kept finding (fuzz/findings/NAME/), then a fixed
# number of mutations from a fixed seed, so that a commit gets the same
# verdict every time. The search for new findings is the campaigns' job
# (tools/fuzz.sh with FUZZ_SECONDS, 60 by default).
echo "== fuzz"
time FUZZ_BUILD=build-check FUZZ_RUNS=${FUZZ_RUNS:-128} bash tools/fuzz.sh

# The tests that start threads (worker and bridge queues, process waits, the
# window layer's timers, the mixer and the sound buffers' threads, the CG
# manager's loading worker, the 3D resource caches, the flat file manager's
# worker, the downloads, the debugger's hub...) once more under
# ThreadSanitizer, which cannot share a build with AddressSanitizer. Only
# their files are built (tests/threaded_tests.cmake; the plain build's
# tests fail a test that starts a thread from a file not listed there).
echo "== thread sanitizer build"
time (
  # A program runs many tests in one process, so the window tests' children
  # are forked from a process whose earlier tests left threads running;
  # ThreadSanitizer would end such a child as soon as it starts a thread.
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0
  # Lightly optimised, as the sanitizer build: the threaded test files hold
  # tests at the sounds' and movies' caps, which unoptimised paid a call
  # for every sample stored; at -O1 the build takes about 40 s more on two
  # cores and its tests about 230 s less. The optimiser only drops accesses
  # a race-free program cannot tell apart; each shared access it keeps is
  # checked as before.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Check -DCMAKE_C_FLAGS_CHECK="-O1 -g1" -DCMAKE_CXX_FLAGS_CHECK="-O1 -g1" \
    -DTOVAR_TSAN=ON -DTOVAR_BUILD_BENCH=OFF >/dev/null
  timed build "${compile[@]}" cmake --build build-tsan -j "$jobs" --target tovar_test_programs
  cd build-tsan
  timed tests ctest -j "$jobs" --output-on-failure -L '_tests$'
)

# Every test once more in the plain build, without the sanitizers: their
# allocator never hands a freed block straight back, so a test that holds
# only under them (an address compared after a free) fails here.
# clang, as the demo command builds it: it compiles the build in two thirds
# of gcc's processor time (the tests' own code at -O0 most of all), and the
# tests run as fast.
echo "== plain build"
time (
  cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  timed build "${compile[@]}" cmake --build build -j "$jobs"
  cd build
  timed tests "${hugepages[@]}" ctest -j "$jobs" --output-on-failure
)

echo "== all stages took $(($(date +%s) - began)) s"
