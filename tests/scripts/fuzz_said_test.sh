#!/usr/bin/env bash
# The seed check holds a refused seed to its reader's own message: the definition text target run
# on a folder of a damaged seed (refused/quoted.def, which its reader refuses with "fuzz.def:1:
# line break inside a quoted text") and a seed it takes while naming a missing file, under each
# said.txt of the table (the taken seed's line, then the row's own lines); the check must pass or
# fail as the row says.
#   fuzz_said_test.sh <fuzz_seeds program>
set -uo pipefail
program=$1
top=$(mktemp -d); trap 'rm -rf "$top"' EXIT
refusal='[def_pool_t] fuzz.def:1: line break inside a quoted text'
taken='taken.def [def_pool_t] cannot read external definitions /defs/none.def'
# name | the row's lines of said.txt | the check passes (1) or fails (0)
rows=(
  "the_reader_s_own_refusal|refused/quoted.def $refusal|1"
  "a_refusal_it_does_not_say|refused/quoted.def [def_pool_t] other.def:1: line break inside a quoted text|0"
  "no_refusal_named||0"
  "a_line_naming_no_seed|refused/quoted.def $refusal
refused/gone.def $refusal|0"
  "silent_where_it_speaks|refused/quoted.def (silent)|0"
)
fail=0
for row in "${rows[@]}"; do
  IFS='|' read -r -d '' name said passes <<< "$row"
  passes=${passes%$'\n'}
  folder=$top/$name
  mkdir -p "$folder/refused"
  printf 'a { b = "x }\n' > "$folder/refused/quoted.def"
  printf '@extdefs "/defs/none.def"\na { b = "x" }\n' > "$folder/taken.def"
  printf '%s\n%s\n' "$taken" "$said" > "$folder/said.txt"
  "$program" def_fuzz "$folder" > "$folder.log" 2>&1
  status=$?
  if { [ "$passes" = 1 ] && [ $status -ne 0 ]; } || { [ "$passes" = 0 ] && [ $status -eq 0 ]; }; then
    echo "$name: the check ended with status $status:"; cat "$folder.log"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "fuzz seed check: ${#rows[@]} said.txt rows held"
exit $fail
