#!/usr/bin/env bash
# Makes the README's pictures in docs/images/: the run build (scripts/run.sh builds it), then
# four headless runs drawn by the GL device at 400 x 300 (a project folder of links to the
# built data with its own init.cfg), each keeping its last frame: the demo mission's valley on
# foot, the free hunt's valley with the rifle raised (G takes the first rifle of the gear in
# hand, Space raises it), the main menu, and the mission editor on the demo mission.
set -euo pipefail
cd "$(dirname "$0")/.."
FRAMES=0 bash scripts/run.sh > /dev/null
project=$(mktemp -d)
trap 'rm -rf "$project"' EXIT
for entry in build/bin/data/*; do ln -s "$PWD/$entry" "$project/"; done
rm "$project/init.cfg"
printf 'echo init.cfg read\nset r_fullscreen 0\nset r_mode 400x300x32x0\n' > "$project/init.cfg"
mkdir -p docs/images
take() {
    local name=$1 frames=$2
    shift 2
    local home="$project/home-$name"
    mkdir "$home"
    XDG_DOCUMENTS_DIR=$home build/bin/tarnwold -project "$project" --frames "$frames" --exec "0:set r_device mesa" \
        --exec "$frames:screenshot" "$@" > "$home/log.txt" 2>&1
    cp "$home/Tarnwold 3/screenshots/tarnwold_00000.png" "docs/images/$name.png"
    echo "docs/images/$name.png"
}
take valley 420 --exec "2:start /missions/demo_stag.def"
take valley_rifle 720 -map demo_hunt --exec "600:in_press G" --exec "601:in_release G" \
    --exec "640:in_press SPACE" --exec "641:in_release SPACE"
take main_menu 120
take editor 120 -edit /missions/demo_stag.def
