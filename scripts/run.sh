#!/usr/bin/env bash
# Builds the program and runs the game module headless on the data folder of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWOLD_TESTS=OFF -DTARNWOLD_BENCH=OFF
cmake --build build
exec build/bin/tarnwold -project build/bin/data --frames "${FRAMES:-300}" "$@"
