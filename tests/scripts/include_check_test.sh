#!/usr/bin/env bash
# The include check on a small planted tree: a clean tree passes; each planted violation is
# reported by file and line, and the check fails.
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_includes.sh
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{module/base,module/entry,world/collision,world/entities,render,actors,ai,rules,ui/menus,ui/toolkit,platform/host,testkit}
plant() { printf '%s\n' "${@:2}" > "$tree/$1"; }
plant module/base/host_table.h '#pragma once' '#include "tolv/host_api.h"'
plant module/game_bridge.h '#pragma once' '#include "module/base/host_table.h"'
plant module/module.h '#pragma once' '#include "module/game_bridge.h"'
plant module/entry/game_module.h '#pragma once' '#include "module/module.h"' '#include "world/world.h"'
plant world/world.h '#pragma once' '#include "world/cd_geo.h"' '#include <world/collision/cd_bvtree.h>'
plant world/cd_geo.h '#pragma once' '#include <cstddef>' '#include "module/base/host_table.h"'
plant world/collision/cd_bvtree.h '#pragma once' '#include <tolv/types.h>'
plant world/entities/entities.h '#pragma once' '#include "world/world.h"' '#include "render/render.h"'
plant render/render.h '#pragma once' '#include "world/world.h"'
plant render/pba_scan.l '%{' '#include "render/render.h"' '#include <cstdio>' '%}' '%%'
plant ai/ai.h '#pragma once' '#include "world/entities/entities.h"'
plant rules/rules.h '#pragma once' '#include "ai/ai.h"'
plant actors/actors.h '#pragma once' '#include "world/world.h"'
plant ui/toolkit/toolkit.h '#pragma once' '#include "ui/toolkit/basehdl.h"'
plant ui/toolkit/basehdl.h '#pragma once'
plant ui/menus/mmainhdl.cpp '#include "ui/toolkit/toolkit.h"' '#include "module/module.h"'
# The platform below the game: its own folders, headers beside a source and the engine's.
plant platform/host/host.cpp '#include "platform/host/host.h"' '#include "local.h"' '#include "tolv/types.h"'
# The testkit above it: the host's entry, faces, the platform and the tools.
plant testkit/kit.cpp '#include "testkit/kit.h"' '#include "module/entry/game_module.h"' '#include "ai/ai.h"' \
  '#include "module/base/host_table.h"' '#include "platform/host/host.h"' '#include "tools/psx_builder.h"'

fail=0
out=$(bash "$check" "$tree"); rc=$?
if [ $rc -ne 0 ]; then echo "clean tree refused:"; echo "$out"; fail=1; fi

# name | file | its text | what the report must name
cases=(
  "around_a_face|actors/hunter.cpp|#include \"world/cd_geo.h\"|actors/hunter.cpp:1: includes \"world/cd_geo.h\" (behind the face of world"
  "platform_internals|world/phys.cpp|#include \"platform/host/host.h\"|world/phys.cpp:1: includes \"platform/host/host.h\" (platform internals)"
  "entry_from_a_subsystem|ui/menus/mx.cpp|#include \"module/entry/game_module.h\"|includes \"module/entry/game_module.h\" (module/entry is reached only by the host)"
  "base_reaching_up|module/base/helpers.h|#include \"module/module.h\"|includes \"module/module.h\" (module/base stands on module/base and the engine only)"
  "test_code|module/x.cpp|#include \"tests/support/module_host.h\"|(not part of the game)"
  "second_line_reported|ui/toolkit/ui_text.cpp|#include \"ui/toolkit/basehdl.h\"|ui/toolkit/ui_text.cpp:2:"
  "upward|world/collision/cd_geo_box.cpp|#include \"render/render.h\"|world/collision/cd_geo_box.cpp:1: includes \"render/render.h\" (upward: world has rank 2, render rank 3)"
  "angle_brackets_around_a_face|actors/hunter.cpp|#include <world/collision/cd_bvtree.h>|actors/hunter.cpp:1: includes <world/collision/cd_bvtree.h> (behind the face of world"
  "bad_include_in_a_grammar|render/pba_parse.y|%{|render/pba_parse.y:2: includes \"world/cd_geo.h\" (behind the face of world"
  "platform_reaching_the_game|platform/host/loop.cpp|#include \"module/module.h\"|platform/host/loop.cpp:1: includes \"module/module.h\" (upward: platform stands below"
  "platform_reaching_the_testkit|platform/host/e.cpp|#include \"testkit/testkit.h\"|(upward: platform stands below"
  "game_reaching_the_testkit|rules/level.cpp|#include \"testkit/hunt_driver.h\"|rules/level.cpp:1: includes \"testkit/hunt_driver.h\" (upward: the testkit stands above the game)"
  "testkit_around_a_face|testkit/drv.cpp|#include \"world/cd_geo.h\"|testkit/drv.cpp:1: includes \"world/cd_geo.h\" (behind the face of world"
  "testkit_reaching_tests|testkit/drv.cpp|#include \"tests/support/module_host.h\"|(upward: testkit stands below tests)"
  "two_way_pair|ai/ai_animal.cpp|#include \"rules/rules.h\"|ai/ai_animal.cpp:1: includes \"rules/rules.h\" (two-way: ai and rules include each other)"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name file text expect <<< "$c"
  if [ "$name" = second_line_reported ]; then
    printf '%s\n%s\n' "$text" '#include "editor/eselecthdl.h"' > "$tree/$file"
  elif [ "$name" = bad_include_in_a_grammar ]; then
    printf '%s\n%s\n%s\n' "$text" '  #include "world/cd_geo.h"' '%}' > "$tree/$file"
  else
    printf '%s\n' "$text" > "$tree/$file"
  fi
  out=$(bash "$check" "$tree"); rc=$?
  if [ $rc -eq 0 ] || ! grep -qF "$expect" <<< "$out"; then
    echo "$name: expected a failure naming: $expect"; echo "got (exit $rc):"; echo "$out"; fail=1
  fi
  rm "$tree/$file"
done
[ $fail -eq 0 ] && echo "include check test: all cases held"
exit $fail
