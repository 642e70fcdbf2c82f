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
# pictures of the steps before it are still taken), when the driver wrote no inputs or no steps
# file, when the program's replay ends with a status other than 0 (a crash after its last step
# too), when the replay lacks a line of a step the driver saw (hunt.txt.steps: the worlds, the
# animals, the hit and the parts it crossed; each missing line is named), or when a hunt's replay
# made fewer than four pictures; each is named. 0 when every step came about in both. Its arguments go to hunt_play: "bow" hunts with the bow, "quad" or
# "horse" (and an area, "demo_hunt" unless named) ride that vehicle.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build-hunt play hunt_play
work=$(mktemp -d /tmp/tarnwold-hunt-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/driver"
status=0
XDG_DOCUMENTS_DIR="$work/driver" build-hunt/bin/hunt_play "$work/hunt.txt" "$@" || status=$?
if [ ! -s "$work/hunt.txt" ]; then
    echo "hunt.sh: the driver wrote no inputs for the replay" >&2
    exit 1
fi
echo "The program plays the hunt again on the GL device ($(grep -c . "$work/hunt.txt") inputs):"
# The replay runs in a home folder of its own, as the driver's play did: the exec file's settings
# (its frame-0 "set g_bullet_time 0") and the new hunter it makes stay out of the player's
# configuration and profiles. Its screenshots are then copied into the player's screenshots folder.
mkdir -p "$work/replay"
replayed=0
XDG_DOCUMENTS_DIR="$work/replay" build-hunt/bin/tarnwold -project build-hunt/bin/data --exec "0:set r_device mesa" \
    --exec-file "$work/hunt.txt" </dev/null >"$work/replay.log" 2>&1 || replayed=$?
grep -E "screen shot|parts hit|frames run|\[error\]" "$work/replay.log" || true
if [ "$replayed" -ne 0 ]; then
    echo "hunt.sh: the program's replay ended with status $replayed" >&2
    status=1
fi
# A ride's driver checks its steps itself and lists none for the replay, and takes its own
# pictures; a hunt's replay must show the driver's steps and make the four pictures.
ride=0
case "${1:-}" in quad|horse) ride=1 ;; esac
if [ -f "$work/hunt.txt.steps" ]; then
    while IFS= read -r step; do
        if ! grep -Fxq -- "$step" "$work/replay.log"; then
            echo "hunt.sh: the replay lacks the driver's step: $step" >&2
            status=1
        fi
    done <"$work/hunt.txt.steps"
elif [ "$ride" = 0 ]; then
    echo "hunt.sh: the driver wrote no steps file: the replay's steps are not checked" >&2
    status=1
fi
made=("$work/replay/Tarnwold 3/screenshots"/tarnwold_*.png)
[ -e "${made[0]}" ] || made=()
if [ "$ride" = 0 ] && [ "${#made[@]}" -lt 4 ]; then
    echo "hunt.sh: the replay made ${#made[@]} pictures, not the four of aim, shot, carcass and score window" >&2
    status=1
fi
shots="${XDG_DOCUMENTS_DIR:-$HOME/Documents}/Tarnwold 3/screenshots"
mkdir -p "$shots"
for f in "${made[@]}"; do
  n=0
  while [ -e "$shots/$(printf 'tarnwold_%05d.png' "$n")" ]; do n=$((n + 1)); done
  cp "$f" "$shots/$(printf 'tarnwold_%05d.png' "$n")"
done
if [ "$ride" = 1 ]; then
    echo "The screenshots are the newest tarnwold_*.png in \"$shots\", the last one after the ride."
else
    echo "The screenshots are the newest tarnwold_*.png in \"$shots\", in the order aim, shot, carcass, score window."
fi
exit "$status"
