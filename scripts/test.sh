#!/usr/bin/env bash
# Builds everything once with clang: AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors, and libFuzzer's coverage instrumentation, so that the same objects serve the tests and
# the fuzz targets. Runs every test through CTest, then fuzzes the readers of outside data for
# a budget of FUZZ_SECONDS_PER_CORE (wall time for each core, default 22) spread over all cores.
# The benchmarks are left out: they are built and run by hand in a Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build-ci
# The clang build with the sanitizers and the fuzzers' instrumentation (scripts/build.sh).
bash scripts/build.sh "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The GL device's tests draw with Mesa's llvmpipe in the test's own thread: CTest already runs a
# test a core, and no driver threads are left running for the leak check to stop at the exit.
export LP_NUM_THREADS=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$build/ctest.log"

# The readers of outside data under libFuzzer, each from its seed inputs, its inputs free to grow
# past the largest seed (to 64 KiB at least), nproc targets at a time, within a budget of
# FUZZ_SECONDS_PER_CORE (default 22) seconds of wall time for each core. A target runs about two
# seconds past the time it is given (its start, and libFuzzer's last whole second), so each is
# given its share of the budget less those two: on 8 cores each of some fifty targets fuzzes for
# 20 s and more. Where the budget cannot give every target a second (two cores), the targets run
# a second each, in turn from a place that changes with the commit, until the budget is spent:
# the step then takes its budget, and the targets left wait for the next commits. A crash or a
# leak fails the run and shows the end of that target's output.
targets=("$build"/fuzz/*_fuzz)
if [ -e "${targets[0]}" ]; then
  count=${#targets[@]}
  budget=$(( ${FUZZ_SECONDS_PER_CORE:-22} * jobs ))
  share=$(( budget * jobs / count - 2 ))
  offset=0
  limited=0
  if [ "$share" -lt 1 ]; then
    share=1
    limited=1
    head=$(git rev-parse --short=7 HEAD 2>/dev/null || echo 0)
    offset=$(( 0x$head % count ))
  fi
  fuzz_one() {
    local target=$1 name corpus
    name=$(basename "$target")
    corpus=$build/corpus/$name
    mkdir -p "$corpus" "$build/fuzz-artifacts"
    [ -d "fuzz/seeds/$name" ] && cp -r "fuzz/seeds/$name/." "$corpus/"
    # The seeds our own code writes, which the seed check left in the build folder.
    [ -d "$build/fuzz-seeds/$name" ] && cp -r "$build/fuzz-seeds/$name/." "$corpus/"
    # What the seed check reads of the seeds' messages is no input.
    rm -f "$corpus/said.txt"
    # Inputs may grow to 64 KiB, or to the largest seed's size where a seed is larger.
    local status=0 max_len
    max_len=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
    [ "${max_len:-0}" -ge 65536 ] || max_len=65536
    # An input that runs past 15 s fails the step as a hang: the slowest honest inputs (the first
    # of a target that opens the GL device, a run of long sweeps of the trace target) take 1 to
    # 4 s on two busy cores under the sanitizers.
    LSAN_OPTIONS=suppressions=$PWD/fuzz/driver_leaks.supp \
      "$target" -max_total_time="$share" -timeout=15 -len_control=0 -max_len="$max_len" -print_final_stats=0 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" > "$build/$name.log" 2>&1 || status=$?
    echo "$status" > "$build/$name.status"
  }
  began=$SECONDS
  running=0
  fuzzed=()
  for (( i = 0; i < count; ++i )); do
    target=${targets[(i + offset) % count]}
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    # Within the budget only: a target begun now ends about share + 2 s later.
    if [ "$limited" = 1 ] && [ $(( SECONDS - began + share + 2 )) -gt "$budget" ]; then
      break
    fi
    rm -f "$build/$(basename "$target").status"
    fuzz_one "$target" &
    fuzzed+=("$target")
    running=$((running + 1))
  done
  wait
  echo "fuzzed ${#fuzzed[@]} of $count targets, $jobs at a time, for $share s each"
  failed=0
  for target in "${fuzzed[@]}"; do
    name=$(basename "$target")
    if [ "$(cat "$build/$name.status")" != 0 ]; then
      echo "fuzzing $name failed:"
      tail -n 60 "$build/$name.log"
      failed=1
    else
      echo "$name: $(tail -n 1 "$build/$name.log")"
    fi
  done
  [ "$failed" = 0 ] || exit 1
fi

# CTest's summary closes the run.
echo
sed -n '/tests passed/,$p' "$build/ctest.log"
