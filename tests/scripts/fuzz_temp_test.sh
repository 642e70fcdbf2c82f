#!/usr/bin/env bash
# Runs every fuzz target of the seed check on its seeds with a temporary folder ($TMPDIR) of its
# own, and fails naming each target that left something in it.
#   fuzz_temp_test.sh <fuzz_seeds program> <fuzz source folder> <generated seed folder>
set -uo pipefail
program=$1 sources=$2 generated=$3
top=$(mktemp -d); trap 'rm -rf "$top"' EXIT
fail=0 targets=0
for f in "$sources"/*_fuzz.cpp; do
  name=$(basename "$f" .cpp)
  mkdir "$top/$name"
  TMPDIR="$top/$name" "$program" "$name" "$sources/seeds/$name" "$generated/$name" >/dev/null 2>&1
  left=$(ls -A "$top/$name")
  if [ -n "$left" ]; then echo "$name left in its temporary folder:"; echo "$left"; fail=1; fi
  targets=$((targets + 1))
done
[ "$targets" -gt 0 ] || { echo "no fuzz target under $sources"; fail=1; }
[ $fail -eq 0 ] && echo "fuzz temporary folders: none of $targets targets left anything behind"
exit $fail
