#!/usr/bin/env bash
# Builds every fuzz target with clang in build-fuzz and runs each for a
# bounded time (FUZZ_SECONDS, default 60), starting from the corpus its seed
# writer makes. Exits non-zero when a target finds a crash, a leak or
# undefined behaviour; the input that did it is kept in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

seconds=${FUZZ_SECONDS:-60}
# Absolute: a target may change its current folder while it reads an input,
# and libFuzzer writes the corpus and any crash input by these paths.
build="$PWD/build-fuzz"
jobs=$(nproc)

# Other code is not necessarily warning-free under clang; the gcc builds keep
# warnings as errors.
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVAR_FUZZ=ON -DTOVAR_WERROR=OFF \
  -DTOVAR_BUILD_TESTS=OFF -DTOVAR_BUILD_BENCH=OFF >/dev/null

names=()
for source in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$source" _fuzz.cpp)")
done

build_targets=()
for name in "${names[@]}"; do
  build_targets+=("${name}_fuzz")
  if [ -f "fuzz/${name}_seeds.cpp" ]; then build_targets+=("${name}_seeds"); fi
done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"

mkdir -p "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  if [ -x "$build/fuzz/${name}_seeds" ]; then "$build/fuzz/${name}_seeds" "$corpus"; fi
  echo "== fuzz $name for ${seconds} s"
  "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/${name}-" "$corpus"
done
echo "fuzz: ${#names[@]} target(s) ran ${seconds} s each and found nothing"
