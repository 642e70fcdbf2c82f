#!/usr/bin/env bash
# Builds the program and runs the game module on the data folder of the repository, drawn by the
# GL device (offscreen without a display, in a window with one), and takes a screenshot of the
# last frame.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
frames=${FRAMES:-300}
shot=()
[ "$frames" -ge 1 ] && shot=(--exec "$frames:screenshot")
build/bin/tarnwold -project build/bin/data --frames "$frames" --exec "0:set r_device mesa" "${shot[@]}" "$@"
if [ "$frames" -ge 1 ]; then
  echo "The last frame's screenshot is the newest tarnwold_*.png in" \
       "\"${XDG_DOCUMENTS_DIR:-$HOME/Documents}/Tarnwold 3/screenshots\"."
fi
