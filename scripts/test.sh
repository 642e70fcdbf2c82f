#!/usr/bin/env bash
# Builds everything once with clang: AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors, and libFuzzer's coverage instrumentation, so that the same objects serve the tests and
# the fuzz targets. Runs every test through CTest, then fuzzes the readers of outside data for
# one budget of FUZZ_SECONDS (wall time, default 30) spread over all cores. The benchmarks are
# left out: they are built and run by hand in a Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
build=build-ci
# Line tables are enough for the sanitizers' stack traces and cost a fraction of full debug info.
# The code under test is optimised at -O1, as AddressSanitizer advises (the tests and the fuzz
# targets spend their time in it); the test programs, most of what is compiled, stay at -O0.
debug_flags="-O1 -gline-tables-only"
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=$debug_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$debug_flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
  -DTARNWOLD_SANITIZE=ON -DTARNWOLD_FUZZ=ON -DTARNWOLD_BENCH=OFF -DTARNWOLD_WERROR=ON -DTARNWOLD_CTEST_SUITES=ON \
  -DTARNWOLD_TEST_OPTIONS=-O0
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$build/ctest.log"

# The readers of outside data under libFuzzer, each from its seed inputs: the targets run nproc at
# a time, each for its share of the budget, so the whole takes about FUZZ_SECONDS; a crash or a
# leak fails the run and shows the end of that target's output.
targets=("$build"/fuzz/*_fuzz)
if [ -e "${targets[0]}" ]; then
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  share=$(( ${FUZZ_SECONDS:-30} / rounds ))
  [ "$share" -ge 1 ] || share=1
  echo "fuzzing ${#targets[@]} targets, $jobs at a time, for $share s each"
  fuzz_one() {
    local target=$1 name corpus
    name=$(basename "$target")
    corpus=$build/corpus/$name
    mkdir -p "$corpus" "$build/fuzz-artifacts"
    [ -d "fuzz/seeds/$name" ] && cp -r "fuzz/seeds/$name/." "$corpus/"
    # The seeds our own code writes, which the seed check left in the build folder.
    [ -d "$build/fuzz-seeds/$name" ] && cp -r "$build/fuzz-seeds/$name/." "$corpus/"
    local status=0
    "$target" -max_total_time="$share" -print_final_stats=0 -artifact_prefix="$build/fuzz-artifacts/$name-" \
      "$corpus" > "$build/$name.log" 2>&1 || status=$?
    echo "$status" > "$build/$name.status"
  }
  running=0
  for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
  done
  wait
  failed=0
  for target in "${targets[@]}"; do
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
