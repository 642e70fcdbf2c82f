#!/usr/bin/env bash
# Plays the fixed hunt of scripts/digest_hunt.exec (the demo mission through host input, 2,400
# frames, drawn by the GL device) with the program of a build folder (build unless named), from a
# home folder of its own, and prints the digest of its last frame: the hunter's and the animals'
# lines and "digest N animals: <16 hex digits>". Two builds given the same input print the same.
# The program and its data are built first, as scripts/build.sh builds the folder its name names
# (build-rel the players' build, build-ci CI's). The last frame's screenshot is left in that
# home's screenshots folder, named at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
home=$(mktemp -d)
log="$home/run.log"
echo "digest: building the program and its data in $build (log: $home/build.log)" >&2
bash scripts/build.sh "$build" play >"$home/build.log" 2>&1 || {
  echo "digest: building $build failed (log: $home/build.log)" >&2
  exit 1
}
HOME="$home" XDG_DOCUMENTS_DIR="$home" "$build/bin/tarnwold" -project "$build/bin/data" --frames 2400 \
  --exec "0:set r_device mesa" --exec-file scripts/digest_hunt.exec >"$log" 2>&1 || {
  echo "digest: the run failed (log: $log)" >&2
  exit 1
}
grep -E '^(\[[^]]*\] )?digest ' "$log" | sed -E 's/^\[[^]]*\] //'
shot=$(ls "$home/Tarnwold 3/screenshots/"tarnwold_*.png 2>/dev/null | tail -1 || true)
[ -n "$shot" ] && echo "screenshot: $shot"
exit 0
