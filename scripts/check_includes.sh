#!/usr/bin/env bash
# Checks the include rules of the game's folders, the platform below them and the testkit above
# them, under the given root (default: the repository).
# Every folder has a rank (docs/architecture.md) and includes only its own rank or lower:
#   -  platform/ (the engine, host and model plug-in stand-ins: below the game; it includes its
#      own folders and the engine's headers, nothing of the game, the testkit or the tools)
#   0  tolv/ (the engine's public headers)
#   1  module/base/ (the ground every folder stands on; every header of it may be included)
#   2  world/ (collision, physics, map; face world/world.h)
#   3  render/ (face render/render.h)
#   4  module/ (the module's services; face module/module.h)
#   5  world/entities/, environment/, actors/, ai/, rules/, ui/toolkit/, ui/ingame/, ui/menus/,
#      editor/ (each through its face; they may use each other's faces)
#   6  module/entry/ (reached only by the host, never through a header)
#   7  testkit/ (the drivers and fixtures the tests, benchmarks and fuzz targets share: above the
#      game; it stands where the host stands, so it reaches module/entry and the platform, every
#      other game folder through its face, and the tools, never tests/, bench/ or fuzz/)
# A file includes its own folder and its folder's sub-folders freely (world/collision and
# world/map are both world/), another folder only through that folder's face, module/base/
# always; nothing of platform/ but the engine's headers, nothing of tests/, bench/, fuzz/ or
# tools/. Two folders that include each other's faces are reported as a two-way pair, which
# folders of one rank could otherwise form. "..." and <...> includes are held alike; an
# angle-bracket include outside the game's folders (<cstddef>) is a system header. Sources are
# .h, .cpp, .inc and the scanner and parser sources (.l, .y), read in one pass.
# Prints every violation as "file:line: includes "header" (reason)" and exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

files=()
while IFS= read -r f; do files+=("$f"); done < <(
  find module world render environment actors ai rules ui editor platform testkit -type f \
       \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' -o -name '*.l' -o -name '*.y' \) 2>/dev/null | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "include check: clean"
  exit 0
fi

awk '
BEGIN {
  split("module/base:1 world:2 render:3 module:4 world/entities:5 environment:5 actors:5 ai:5 " \
        "rules:5 ui/toolkit:5 ui/ingame:5 ui/menus:5 editor:5 module/entry:6", pairs, " ")
  for (i in pairs) { split(pairs[i], kv, ":"); rank[kv[1]] = kv[2] + 0 }
  face["world"] = "world/world.h"; face["render"] = "render/render.h"
  face["module"] = "module/module.h"; face["world/entities"] = "world/entities/entities.h"
  face["environment"] = "environment/environment.h"; face["actors"] = "actors/actors.h"
  face["ai"] = "ai/ai.h"; face["rules"] = "rules/rules.h"; face["ui/toolkit"] = "ui/toolkit/toolkit.h"
  face["ui/ingame"] = "ui/ingame/ingame.h"; face["ui/menus"] = "ui/menus/menus.h"
  face["editor"] = "editor/editor.h"
  split("module world render environment actors ai rules ui editor tolv platform testkit tests bench fuzz tools",
        tops, " ")
  for (i in tops) pathtop[tops[i]] = 1
  bad = 0
}

# The folder a game path belongs to: module/base, module/entry and world/entities stand apart
# from their parents; ui/ holds three folders; any other sub-folder belongs to its top folder.
function folder_of(p,    n, a) {
  n = split(p, a, "/")
  if (n < 2) return ""
  if (a[1] == "module") return (n > 2 && (a[2] == "base" || a[2] == "entry")) ? "module/" a[2] : "module"
  if (a[1] == "world") return (n > 2 && a[2] == "entities") ? "world/entities" : "world"
  if (a[1] == "ui") return (n > 2 && ("ui/" a[2]) in rank) ? "ui/" a[2] : ""
  return (a[1] in rank) ? a[1] : ""
}

function report(where, shown, reason) {
  print where ": includes " shown " (" reason ")"
  bad = 1
}

FNR == 1 {
  split(FILENAME, parts, "/")
  side = (parts[1] == "platform" || parts[1] == "testkit") ? parts[1] : "game"
  from = side == "game" ? folder_of(FILENAME) : side
}

/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  if (!match($0, /[<"][^<>"]+[>"]/)) next
  shown = substr($0, RSTART, RLENGTH)
  header = substr(shown, 2, RLENGTH - 2)
  top = header; sub(/\/.*/, "", top)
  if (substr(shown, 1, 1) == "<" && (!(top in pathtop) || index(header, "/") == 0)) next   # system header
  where = FILENAME ":" FNR
  if (top == "tolv") next
  if (side == "platform") {
    # A name without a folder is a header beside the source.
    if (top != "platform" && index(header, "/") > 0) report(where, shown, "upward: platform stands below the game, the testkit and the tools")
    next
  }
  if (side == "testkit") {
    if (index(header, "/") == 0) next
    if (top == "platform" || top == "testkit" || top == "tools") next
    if (top == "tests" || top == "bench" || top == "fuzz") { report(where, shown, "upward: testkit stands below " top); next }
    to = folder_of(header)
    if (to == "") { report(where, shown, "outside every game folder"); next }
    if (to == "module/entry" || to == "module/base") next
    if (header != face[to]) report(where, shown, "behind the face of " to " (" face[to] ")")
    next
  }
  if (top == "platform") { report(where, shown, "platform internals"); next }
  if (top == "testkit") { report(where, shown, "upward: the testkit stands above the game"); next }
  if (top == "tests" || top == "bench" || top == "fuzz" || top == "tools") {
    report(where, shown, "not part of the game"); next
  }
  to = folder_of(header)
  if (to == "") { report(where, shown, "outside every game folder"); next }
  if (to == from) next
  if (to == "module/entry") { report(where, shown, "module/entry is reached only by the host"); next }
  if (from == "module/base") { report(where, shown, "module/base stands on module/base and the engine only"); next }
  if (rank[to] > rank[from]) {
    report(where, shown, "upward: " from " has rank " rank[from] ", " to " rank " rank[to]); next
  }
  if (to == "module/base") next
  if (header != face[to]) { report(where, shown, "behind the face of " to " (" face[to] ")"); next }
  key = from SUBSEP to
  if (!(key in edge)) { edge[key] = where; edge_shown[key] = shown }
}

END {
  for (key in edge) {
    split(key, ft, SUBSEP)
    back = ft[2] SUBSEP ft[1]
    if (back in edge)
      report(edge[key], edge_shown[key], "two-way: " ft[1] " and " ft[2] " include each other")
  }
  exit bad
}
' "${files[@]}"
rc=$?

if [ $rc -ne 0 ]; then
  echo "include check: violations found under $root"
  exit 1
fi
echo "include check: clean"
