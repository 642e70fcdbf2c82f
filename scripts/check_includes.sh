#!/usr/bin/env bash
# Checks the include rules of the game's folders under the given root (default: the repository):
#   - a game file includes its own folder's headers, the engine's public headers ("tolv/..."),
#     module/base/ (the ground every folder stands on) and the face header of another folder;
#   - module/entry/ is reached only from module/entry/ itself (the host loads the module through
#     its one exported function, never through a header);
#   - module/base/ stands on nothing of the game but module/base/;
#   - nothing of platform/ but the engine's public headers, and nothing of tests/.
# Prints every violation as "file:line: includes "header" (reason)" and exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# Folder of each subsystem and its face header.
declare -A face=(
  [module]=module/module.h [world]=world/world.h [render]=render/render.h
  [environment]=environment/environment.h [actors]=actors/actors.h [ai]=ai/ai.h
  [rules]=rules/rules.h [ui/toolkit]=ui/toolkit/toolkit.h [ui/ingame]=ui/ingame/ingame.h
  [ui/menus]=ui/menus/menus.h [editor]=editor/editor.h
)

# Sets folder to the folder a game path belongs to: module/base and module/entry stand apart
# from module/. (A variable rather than output, so that no line of the tree costs a subshell.)
folder_of() {
  case $1 in
    module/base/*) folder=module/base ;;
    module/entry/*) folder=module/entry ;;
    ui/*/*) local rest=${1#*/}; folder="${1%%/*}/${rest%%/*}" ;;
    */*) folder="${1%%/*}" ;;
    *) folder="" ;;
  esac
}

bad=0
# One grep over the sorted tree: every quoted include as "file:line:text".
while IFS=: read -r file line header; do
  folder_of "$file"
  from=$folder
  header=${header#*\"}; header=${header%%\"*}
  reason=""
  case $header in
    tolv/*) ;;
    platform/*) reason="platform internals" ;;
    tests/*|bench/*|fuzz/*|tools/*) reason="not part of the game" ;;
    module/base/*) ;;
    *)
      folder_of "$header"
      to=$folder
      if [ -z "$to" ]; then
        reason="outside every game folder"
      elif [ "$to" = "$from" ]; then
        :
      elif [ "$to" = module/entry ]; then
        reason="module/entry is reached only by the host"
      elif [ "$from" = module/base ]; then
        reason="module/base stands on module/base and the engine only"
      elif [ "${face[$to]:-}" != "$header" ]; then
        reason="behind the face of $to (${face[$to]:-none})"
      fi ;;
  esac
  if [ -n "$reason" ]; then
    echo "$file:$line: includes \"$header\" ($reason)"
    bad=1
  fi
done < <(find module world render environment actors ai rules ui editor \
              \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 2>/dev/null | sort -z |
         xargs -0 -r grep -H -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"')

if [ $bad -ne 0 ]; then
  echo "include check: violations found under $root"
  exit 1
fi
echo "include check: clean"
