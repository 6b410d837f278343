#!/usr/bin/env bash
# Builds every fuzz target with clang in build-fuzz and runs each for a
# bounded time (FUZZ_SECONDS, default 60), starting from the corpus its seed
# writer makes: every seed is read and run first, however short the time.
# Inputs grow up to FUZZ_MAX_LEN bytes (default 1 MiB), so that a file
# reader meets files as large as the costs it must bound. FUZZ_BUILD names another build folder configured with clang
# and TOVAR_FUZZ (the test command's build-check) to build and run them
# there instead. FUZZ_JOBS targets (default: TOVAR_JOBS, or one a core) run
# side by side, each printing its output when it ends. Exits non-zero when a
# target finds a crash, a leak or undefined behaviour; the input that did it
# is kept in artifacts/ of the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

seconds=${FUZZ_SECONDS:-60}
max_len=${FUZZ_MAX_LEN:-1048576}
# Absolute: a target may change its current folder while it reads an input,
# and libFuzzer writes the corpus and any crash input by these paths.
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
jobs=${TOVAR_JOBS:-$(nproc)}

# The Check build type (-O1) compiles faster than an optimised build and
# fuzzes about as fast.
if [ -z "${FUZZ_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Check -DTOVAR_FUZZ=ON -DTOVAR_BUILD_TESTS=OFF -DTOVAR_BUILD_BENCH=OFF >/dev/null
fi

names=()
for source in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$source" _fuzz.cpp)")
done

# Every target is a link to one program, every seed writer to another.
cmake --build "$build" -j "$jobs" --target tovar_fuzz tovar_seeds

mkdir -p "$build/artifacts" "$build/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz_one NAME: seeds the corpus and fuzzes, its output going to a log.
fuzz_one() {
  local name=$1 corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  if [ -x "$build/fuzz/${name}_seeds" ]; then "$build/fuzz/${name}_seeds" "$corpus"; fi
  "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/${name}-" "$corpus"
}

max_jobs=${FUZZ_JOBS:-$jobs}
declare -A running=()  # pid -> name
failed=()
# Waits for one running target, prints its log and notes a failure.
reap_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local name=${running[$pid]}
  unset "running[$pid]"
  echo "== fuzz $name for ${seconds} s"
  cat "$build/logs/$name.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name failed (exit status $status)"
    failed+=("$name")
  fi
}
for name in "${names[@]}"; do
  while [ "${#running[@]}" -ge "$max_jobs" ]; do reap_one; done
  fuzz_one "$name" >"$build/logs/$name.log" 2>&1 &
  running[$!]=$name
done
while [ "${#running[@]}" -gt 0 ]; do reap_one; done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]} (inputs in $build/artifacts)"
  exit 1
fi
echo "fuzz: ${#names[@]} target(s) ran ${seconds} s each and found nothing"
