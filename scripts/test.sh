#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors,
# and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWOLD_SANITIZE=ON -DTARNWOLD_WERROR=ON
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)" 2>&1 | tee build-test/ctest.log

# The readers of outside data, fuzzed for a short time each (clang's libFuzzer); a crash fails.
if ls fuzz/*_fuzz.cpp > /dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWOLD_FUZZ=ON \
    -DTARNWOLD_TESTS=OFF -DTARNWOLD_BENCH=OFF
  cmake --build build-fuzz --target fuzzers
  for target in build-fuzz/fuzz/*_fuzz; do
    name=$(basename "$target")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    [ -d "fuzz/seeds/$name" ] && cp -r "fuzz/seeds/$name/." "$corpus/"
    echo "fuzzing $name for ${FUZZ_SECONDS:-20} s"
    "$target" -max_total_time="${FUZZ_SECONDS:-20}" -print_final_stats=0 "$corpus" > "build-fuzz/$name.log" 2>&1 \
      || { tail -n 60 "build-fuzz/$name.log"; exit 1; }
    tail -n 1 "build-fuzz/$name.log"
  done
fi

# CTest's summary closes the run.
echo
sed -n '/tests passed/,$p' build-test/ctest.log
