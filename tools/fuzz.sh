#!/usr/bin/env bash
# Builds every fuzz target with clang in build-fuzz and runs each over every
# seed its writer makes and every kept finding of the target
# (fuzz/findings/NAME/, inputs earlier campaigns found, each mended since),
# then mutates them, in one of two ways:
# - a campaign (the default): for FUZZ_SECONDS (default 60) from a random
#   libFuzzer seed, adding what it finds to the corpus in corpus/NAME of the
#   build folder, which the next campaign starts from too: the search for new
#   findings;
# - a repeatable run (FUZZ_RUNS set, as the test command does): FUZZ_RUNS
#   mutations beyond the inputs (fewer for the slow targets of
#   fuzz/runs.txt, scaled alike) from libFuzzer seed FUZZ_SEED (default 1),
#   without a corpus of earlier runs and with the address space laid out the
#   same every time, so that the same commit gets the same verdict.
# Inputs grow up to FUZZ_MAX_LEN bytes (default 1 MiB), so that a file
# reader meets files as large as the costs it must bound. FUZZ_BUILD names
# another build folder configured with clang and TOVAR_FUZZ (the test
# command's build-check, whose libraries have no coverage counters: a
# repeatable run only) to build and run them there instead. FUZZ_JOBS
# targets (default: TOVAR_JOBS, or one a core) run side by side, each
# printing its output when it ends; FUZZ_TARGETS (names apart by spaces)
# runs only those, so that a long campaign can be dealt out among machines
# or cores. Exits non-zero when a target finds a
# crash, a leak, undefined behaviour or an input that costs more memory or
# time than a hostile file may (see below), the input that did it kept in
# artifacts/ of the build folder; when a kept finding fails again; when a
# target has no seed writer or its writer writes no seeds; when a target
# (or its writer) that passed leaves anything in the temporary folder it was
# given (TMPDIR, tmp/NAME of the build folder); and when a findings folder
# names no target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
fuzz_seed=${FUZZ_SEED:-1}
max_len=${FUZZ_MAX_LEN:-1048576}
# Absolute: a target may change its current folder while it reads an input,
# and libFuzzer writes the corpus and any crash input by these paths.
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
findings=$(realpath fuzz/findings)
jobs=${TOVAR_JOBS:-$(nproc)}
if [ -n "$runs" ] && ! [[ "$runs" =~ ^[0-9]+$ ]]; then
  echo "fuzz: FUZZ_RUNS must be a count of runs, not '$runs'"
  exit 1
fi

# The Check build type (-O1) compiles faster than an optimised build and
# fuzzes about as fast.
if [ -z "${FUZZ_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Check -DTOVAR_FUZZ=ON -DTOVAR_BUILD_TESTS=OFF -DTOVAR_BUILD_BENCH=OFF >/dev/null
fi

# A campaign is a search: without the libraries' coverage counters (the test
# command's build leaves them out) its mutations would not follow new paths.
if [ -z "$runs" ] && grep -qs '^TOVAR_FUZZ_COVERAGE:BOOL=OFF' "$build/CMakeCache.txt"; then
  echo "fuzz: $build has no coverage counters (TOVAR_FUZZ_COVERAGE=OFF); run a campaign in a build with them, such as the default build-fuzz"
  exit 1
fi

names=()
for source in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$source" _fuzz.cpp)")
done
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$FUZZ_TARGETS"
  for name in "${names[@]}"; do
    if [ ! -f "fuzz/${name}_fuzz.cpp" ]; then
      echo "fuzz: FUZZ_TARGETS names $name, which is no fuzz target (fuzz/${name}_fuzz.cpp)"
      exit 1
    fi
  done
fi

# A findings folder whose name is no target's would never run.
for folder in "$findings"/*/; do
  [ -d "$folder" ] || continue
  folder=$(basename "$folder")
  if [ ! -f "fuzz/${folder}_fuzz.cpp" ]; then
    echo "fuzz: fuzz/findings/$folder names no fuzz target (fuzz/${folder}_fuzz.cpp)"
    exit 1
  fi
done

# Targets whose single run takes long mutate fewer times in a repeatable run:
# "NAME PERCENT" lines, the share of FUZZ_RUNS they make.
declare -A run_share=()
while read -r name share _; do
  case "$name" in ''|'#'*) continue ;; esac
  run_share[$name]=$share
done < fuzz/runs.txt

# Heap addresses depend on where the system maps the program; a target whose
# path depends on an address (a hash of a pointer) would cover other code
# from run to run. A repeatable run lays the address space out the same
# every time where the system allows it.
fixed_layout=()
if [ -n "$runs" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi

# Every target is a link to one program, every seed writer to another.
cmake --build "$build" -j "$jobs" --target tovar_fuzz tovar_seeds

mkdir -p "$build/artifacts" "$build/logs"
# The freed blocks ASan holds back to catch late uses count in the process's
# size: 32 MiB of them (not the default 256) keep that inside the harness's
# share below. Options already set win.
export ASAN_OPTIONS=quarantine_size_mb=32:${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# What a hostile file may cost (docs/hostile-files.md): 256 MB and 2 s of
# processor time in the plain build. Under the sanitizers the same work takes
# more: cgconvert turning a 3072 x 3072 PNG into a QNT peaks at 308 MB and
# 2.4-3.1 s against 212 MB and 1.0 s plain, so the rule's figures are
# scaled by 1.5 and 3. A target's process may grow to 256 x 1.5 MB plus the
# harness's own size (73-92 MB having read the seeds of most targets: the
# instrumented program, its shadow memory, libFuzzer's tables and corpus;
# 96 MB), and no one allocation may pass the rule's whole figure. An input
# may take 2 s x 3 plus 2 s for what harnesses do beyond the runtime
# (reading back, saving again, walking every lookup).
rss_limit_mb=$((256 * 3 / 2 + 96))
malloc_limit_mb=256
timeout_s=$((2 * 3 + 2))

# fuzz_target NAME: writes the target's seeds afresh and fails when there is
# no writer or it writes nothing (a target run without seeds proves little),
# then runs the seeds and the kept findings and mutates them.
fuzz_target() {
  local name=$1 corpus="$build/corpus/$1" seeds="$build/seeds/$1"
  if [ ! -x "$build/fuzz/${name}_seeds" ]; then
    echo "fuzz: $name has no seed writer ($build/fuzz/${name}_seeds)"
    return 1
  fi
  rm -rf "$seeds"
  mkdir -p "$seeds"
  if ! "$build/fuzz/${name}_seeds" "$seeds"; then
    echo "fuzz: the seed writer of $name failed"
    return 1
  fi
  if [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzz: the seed writer of $name wrote no seeds"
    return 1
  fi
  local limits=(-max_len="$max_len" -timeout="$timeout_s" -rss_limit_mb="$rss_limit_mb"
    -malloc_limit_mb="$malloc_limit_mb" -print_final_stats=1 -artifact_prefix="$build/artifacts/${name}-")
  local folders=("$seeds")
  if [ -d "$findings/$name" ]; then folders+=("$findings/$name"); fi
  if [ -z "$runs" ]; then
    mkdir -p "$corpus"
    "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" "${limits[@]}" "$corpus" "${folders[@]}"
    return
  fi
  # The inputs in a fixed order (libFuzzer runs them, and later picks among
  # them, in the order it gets them; a folder lists its files in the order
  # the file system keeps them), as a comma-separated list.
  local list="$build/logs/$name.inputs" inputs
  inputs=$(find "${folders[@]}" -type f | LC_ALL=C sort)
  if [[ "$inputs" == *,* ]]; then
    echo "fuzz: a path of an input of $name holds a comma, which libFuzzer's list of inputs cannot carry"
    return 1
  fi
  local count mutations=$((runs * ${run_share[$name]:-100} / 100))
  count=$(wc -l <<<"$inputs")
  printf '%s' "$inputs" | tr '\n' ',' >"$list"
  echo "fuzz: $name runs $count input(s), then $mutations mutation(s) from seed $fuzz_seed"
  # libFuzzer counts the inputs' runs among -runs.
  "${fixed_layout[@]}" "$build/fuzz/${name}_fuzz" -seed="$fuzz_seed" -runs=$((count + mutations)) "${limits[@]}" \
    -seed_inputs=@"$list"
}

# fuzz_one NAME: fuzz_target with a temporary folder of the target's own,
# its output going to a log. A target that passes must leave the folder
# empty: run at every commit, what it left would fill the machine's
# temporary folder. One that fails may have ended before its clean-up.
fuzz_one() {
  local name=$1 tmp="$build/tmp/$1" status=0 left
  rm -rf "$tmp"
  mkdir -p "$tmp"
  # Started apart, so that its commands still end it at their first failure.
  (export TMPDIR=$tmp; fuzz_target "$name") &
  wait $! || status=$?
  left=$(ls -A "$tmp" | tr '\n' ' ')
  rm -rf "$tmp"
  if [ "$status" -eq 0 ] && [ -n "$left" ]; then
    echo "fuzz: $name left files in its temporary folder: $left"
    return 1
  fi
  return "$status"
}

max_jobs=${FUZZ_JOBS:-$jobs}
declare -A running=()  # pid -> name
failed=()
if [ -n "$runs" ]; then
  what="the seeds, kept findings and $runs mutation(s) from seed $fuzz_seed"
else
  what="${seconds} s"
fi
# Waits for one running target, prints its log and notes a failure.
reap_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local name=${running[$pid]}
  unset "running[$pid]"
  echo "== fuzz $name: $what"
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
echo "fuzz: ${#names[@]} target(s) ran $what each and found nothing"
