#!/usr/bin/env bash
# Plays the demo mission's hunt ("Stag and doe") as a player would, through the host's input
# alone, and has the program play it again headless with the GL device, leaving screenshots of
# the aim, the shot, the carcass (from a few steps off) and the score window. First the
# testkit's hunt driver (build-hunt/bin/hunt_play) plays it in-process, deciding from what it
# sees, checks each step
# of the chain from what the game reports and writes every input it gave as an exec file; then
# the program (build-hunt/bin/tarnwold) plays that file with --exec-file on the GL device, and
# its "screenshot" lines leave the pictures in the home folder's "screenshots" folder. The exit
# status is 1 when a step did not come about in the driver's play (the step is named; the
# pictures of the steps before it are still taken), when the program's replay lacks a line of a
# step the driver saw (hunt.txt.steps: the worlds, the animals, the hit and the parts it crossed;
# each missing line is named), or when the replay made fewer than four pictures; 0
# when every step came about in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-hunt -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWOLD_TESTS=ON -DTARNWOLD_BENCH=OFF
cmake --build build-hunt --target tarnwold hunt_play game psm data demo_map ui_font data_sounds scenery_data \
    atv_data equipment_data containers_data plant_data_files grass_data
work=$(mktemp -d /tmp/tarnwold-hunt-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/driver"
status=0
XDG_DOCUMENTS_DIR="$work/driver" build-hunt/bin/hunt_play "$work/hunt.txt" || status=$?
[ -s "$work/hunt.txt" ] || exit 1
echo "The program plays the hunt again on the GL device ($(grep -c . "$work/hunt.txt") inputs):"
build-hunt/bin/tarnwold -project build-hunt/bin/data --exec "0:set r_device mesa" --exec-file "$work/hunt.txt" \
    </dev/null >"$work/replay.log" 2>&1 || true
grep -E "screen shot|parts hit|frames run|\[error\]" "$work/replay.log" || true
while IFS= read -r step; do
    if ! grep -Fxq -- "$step" "$work/replay.log"; then
        echo "hunt.sh: the replay lacks the driver's step: $step" >&2
        status=1
    fi
done <"$work/hunt.txt.steps"
shots="${XDG_DOCUMENTS_DIR:-$HOME/Documents}/Tarnwold 3"
pictures=0
while IFS= read -r made; do
    [ -s "$shots${made#*screen shot: }" ] && pictures=$((pictures + 1))
done < <(grep -o "screen shot: .*" "$work/replay.log" || true)
if [ "$pictures" -lt 4 ]; then
    echo "hunt.sh: the replay made $pictures pictures, not the four of aim, shot, carcass and score window" >&2
    status=1
fi
echo "The screenshots are the newest tarnwold_*.png in \"$shots/screenshots\", in the order aim, shot, carcass," \
     "score window."
exit "$status"
