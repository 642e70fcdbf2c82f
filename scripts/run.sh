#!/usr/bin/env bash
# Builds the program and runs the game module on the data folder of the repository, drawn by the
# GL device (offscreen without a display, in a window with one), and takes a screenshot of the
# last frame. The run ends by naming that screenshot, or, when the run ended before its last
# frame (a "quit", the window closed), by saying so: its log tells which.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
frames=${FRAMES:-300}
shot=()
[ "$frames" -ge 1 ] && shot=(--exec "$frames:screenshot")
log=$(mktemp /tmp/tarnwold-run-XXXXXX)
trap 'rm -f "$log"' EXIT
status=0
build/bin/tarnwold -project build/bin/data --frames "$frames" --exec "0:set r_device mesa" "${shot[@]}" "$@" 2>&1 |
  tee "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"
[ "$frames" -ge 1 ] || exit 0
# The home folder the log names, and the picture written after the last frame's "screenshot".
home=$(sed -n 's/^\[message\] tarnwold: home directory @ "\(.*\)"$/\1/p' "$log" | head -n 1)
taken=$(awk -v asked="[message] [host] frame $frames: screenshot" \
  '$0 == asked { seen = 1; next } seen && sub(/^\[message\] screen shot: \//, "") { print; exit }' "$log")
if [ -n "$taken" ] && [ -n "$home" ]; then
  echo "The last frame's screenshot is \"$home$taken\"."
else
  echo "The run ended before its last frame (frame $frames): no screenshot of it was taken."
fi
