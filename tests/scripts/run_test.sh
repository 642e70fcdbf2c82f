#!/usr/bin/env bash
# scripts/run.sh on a planted tree whose build is a stand-in and whose "build" folder is the test
# build's own, so the real program plays: a run that reaches its last frame names the screenshot
# it took there, which is on disk; a run that a "quit" ends before its last frame (as closing the
# window does) names none, even when it took an earlier picture, and says it ended early.
#   run_test.sh <build folder whose bin/ holds tarnwold, game.so and data/>
set -uo pipefail
run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/run.sh
built=$(cd "$1" && pwd)
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/path"
cp "$run" "$(dirname "$run")/build.sh" "$tree/scripts/"
printf '#!/usr/bin/env bash\n' > "$tree/scripts/deps.sh"
printf '#!/usr/bin/env bash\n' > "$tree/path/cmake"
chmod +x "$tree/path/cmake"
ln -s "$built" "$tree/build"

fail=0
# name | frames | the program's further arguments | the last line run.sh must print ({home}: the
# run's home folder) | the pictures left in its screenshots folder
cases=(
  "reaches_its_last_frame|3||The last frame's screenshot is \"{home}/screenshots/tarnwold_00000.png\".|tarnwold_00000.png"
  "quit_before_its_last_frame|600|--exec 2:quit|The run ended before its last frame (frame 600): no screenshot of it was taken.|"
  "an_earlier_picture_is_not_the_last_frame's|600|--exec 1:screenshot --exec 3:quit|The run ended before its last frame (frame 600): no screenshot of it was taken.|tarnwold_00000.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name frames options expect pictures <<< "$c"
  documents=$(mktemp -d "$tree/documents-XXXXXX")
  home="$documents/Tarnwold 3"
  # shellcheck disable=SC2086  # the options are separate words
  out=$(FRAMES=$frames PATH="$tree/path:$PATH" XDG_DOCUMENTS_DIR="$documents" bash "$tree/scripts/run.sh" $options </dev/null 2>&1)
  rc=$?
  want=${expect//\{home\}/$home}
  last=$(tail -n 1 <<< "$out")
  left=$(cd "$home/screenshots" 2>/dev/null && ls)
  if [ "$rc" -ne 0 ] || [ "$last" != "$want" ] || [ "$left" != "$pictures" ]; then
    echo "$name: expected exit 0, the last line: $want"
    echo "  and the pictures: ${pictures:-none}"
    echo "got (exit $rc, pictures: ${left:-none}):"; echo "$out" | tail -n 20; fail=1
  fi
  if [ -n "$pictures" ] && ! head -c 8 "$home/screenshots/$pictures" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a"; then
    echo "$name: $home/screenshots/$pictures is no PNG file"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "run script test: all cases held"
exit $fail
