#!/usr/bin/env bash
# Runs the program headless for a long stretch and reports its resident memory as the frames go
# by, to show whether memory stays flat. Builds the folder with scripts/build.sh (build/, the
# players' program without the tests, unless BUILD names another), then runs it on the data
# folder the build wrote and reads VmRSS and VmHWM of /proc/<pid>/status whenever the log says a
# frame it samples has run: frame 1, frame 600 (10 s of play), every EVERY frames after it and the
# last frame line before the limit (the frame at the limit already ends the run). The log's frame
# lines come every 60 frames on standard error; the program is stopped (SIGSTOP) while a sample is
# read, so the sample is taken within a few frames of the one it names. Ends with the growth from
# frame 600 to the last sample.
#
#   bash scripts/memory_run.sh                        30,000 frames of the front end
#   FRAMES=10000 EVERY=1000 bash scripts/memory_run.sh -map frontend
#   NO_BUILD=1 BUILD=build-rel bash scripts/memory_run.sh   an existing build, as it is
#
# FRAMES (30000) and EVERY (5000) set the run; JOBS limits the build's parallel jobs; further
# arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${FRAMES:-30000}
every=${EVERY:-5000}
build=${BUILD:-build}
warm=600   # frames after which start-up and the first loads are done
if [ -z "${NO_BUILD:-}" ]; then
  bash scripts/build.sh "$build"
fi
program=$build/bin/tarnwold
[ -x "$program" ] || { echo "memory_run: no program $program (build it, or unset NO_BUILD)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/log"
# Standard input is /dev/null: no console lines, the run ends at its frame limit.
"$program" -project "$build/bin/data" --frames "$frames" "$@" </dev/null >"$work/out" 2>"$work/log" &
pid=$!

# "<rss> <hwm>" in KiB of the program, held still while they are read; nothing once it has ended.
memory() {
  kill -STOP "$pid" 2>/dev/null || return 0
  awk '/^VmRSS:/ { rss = $2 } /^VmHWM:/ { hwm = $2 } END { if (rss) print rss, hwm }' "/proc/$pid/status" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
}

# The frames sampled, ascending; the last is 300 frames before the limit, while the run is still
# in full swing (the program is quick, and the frame at the limit already ends the run).
last=$(( (frames - 300) / 60 * 60 ))
points=(1)
(( warm < last )) && points+=("$warm")
for (( f = every; f < last; f += every )); do (( f > warm )) && points+=("$f"); done
(( last > 1 )) && points+=("$last")

echo "tarnwold -project $build/bin/data --frames $frames${*:+ $*} ($(nproc) cores, $(uname -m))"
printf '%8s %12s %12s\n' frame "VmRSS KiB" "VmHWM KiB"
at=0
warm_rss=""
last_frame=0
last_rss=0
while IFS= read -r line; do
  printf '%s\n' "$line" >>"$work/stderr"
  [[ $line =~ \[host\]\ frame\ ([0-9]+)$ ]] || continue
  frame=${BASH_REMATCH[1]}
  (( at < ${#points[@]} && frame >= points[at] )) || continue
  while (( at < ${#points[@]} && frame >= points[at] )); do at=$(( at + 1 )); done
  read -r rss hwm < <(memory) || continue   # the program has ended
  printf '%8d %12d %12d\n' "$frame" "$rss" "$hwm"
  if [ -z "$warm_rss" ] && (( frame >= warm )); then warm_rss=$rss; warm_frame=$frame; fi
  last_frame=$frame
  last_rss=$rss
done <"$work/log"
status=0
wait "$pid" || status=$?

grep -E '^\[(message|warning|error)\] \[host\] [0-9]+ frames run' "$work/stderr" || true
if [ "$status" -ne 0 ]; then
  echo "memory_run: the program ended with status $status; the end of its log:" >&2
  tail -n 20 "$work/stderr" >&2
  exit "$status"
fi
if [ -n "$warm_rss" ] && (( last_frame > warm_frame )); then
  growth=$(( last_rss - warm_rss ))
  echo "growth from frame $warm_frame to $last_frame: $growth KiB" \
       "($(( growth * 1024 / (last_frame - warm_frame) )) bytes a frame)"
fi
