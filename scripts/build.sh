#!/usr/bin/env bash
# Builds a build folder as its name says, after installing the Debian packages the build needs
# (scripts/deps.sh):
#   build       the players' program, RelWithDebInfo, without the tests (scripts/run.sh,
#               scripts/memory_run.sh and the README's pictures use it)
#   build-rel   the players' build with the tests, RelWithDebInfo (GCC), warnings as errors
#   build-hunt  the same with warnings left as warnings, for scripts/hunt.sh
#   build-ci    CI's build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
#               errors and libFuzzer's coverage instrumentation (scripts/test.sh)
# Any other name is configured as build is. The targets given after the folder are built, all of
# them when none is given; "play" stands for the program and every data file a run plays on, so
# that a folder with the tests need not build them to run the game. JOBS limits the parallel jobs.
#
#   bash scripts/build.sh build-rel              everything, the tests too
#   bash scripts/build.sh build-ci play          the program and its data, as CI builds them
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bash scripts/build.sh FOLDER [TARGET...]" >&2; exit 1; }
build=$1
shift
bash scripts/deps.sh
case "$(basename "$build")" in
build-rel)
  # Warnings are errors here, so that a new one stops the build that shows it.
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWOLD_TESTS=ON -DTARNWOLD_BENCH=OFF -DTARNWOLD_WERROR=ON)
  ;;
build-hunt)
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWOLD_TESTS=ON -DTARNWOLD_BENCH=OFF)
  ;;
build-ci)
  # Line tables are enough for the sanitizers' stack traces and cost a fraction of full debug
  # info. The code under test is optimised at -O1, as AddressSanitizer advises (the tests and the
  # fuzz targets spend their time in it); the test programs, most of what is compiled, stay at -O0.
  debug_flags="-O1 -gline-tables-only"
  options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
           -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=$debug_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$debug_flags"
           -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
           -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld
           -DTARNWOLD_SANITIZE=ON -DTARNWOLD_FUZZ=ON -DTARNWOLD_BENCH=OFF -DTARNWOLD_WERROR=ON -DTARNWOLD_CTEST_SUITES=ON
           -DTARNWOLD_TEST_OPTIONS=-O0)
  ;;
*)
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWOLD_TESTS=OFF -DTARNWOLD_BENCH=OFF)
  ;;
esac
cmake -S . -B "$build" -G Ninja "${options[@]}"
targets=()
for target in "$@"; do
  if [ "$target" = play ]; then
    targets+=(tarnwold game psm data demo_map ui_font data_sounds player_data animal_data texture_data scenery_data
              atv_data equipment_data containers_data plant_data_files grass_data)
  else
    targets+=("$target")
  fi
done
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" ${JOBS:+-j "$JOBS"} --target "${targets[@]}"
else
  cmake --build "$build" ${JOBS:+-j "$JOBS"}
fi
