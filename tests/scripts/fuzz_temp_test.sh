#!/usr/bin/env bash
# Runs the seed check of one fuzz target with a temporary folder ($TMPDIR) of its own, and fails
# when the check fails or when the target left something in that folder once it ended.
#   fuzz_temp_test.sh <fuzz_seeds program> <target> <seed folder>...
set -uo pipefail
program=$1 name=$2
shift 2
top=$(mktemp -d); trap 'rm -rf "$top"' EXIT
TMPDIR="$top" "$program" "$name" "$@"
status=$?
left=$(ls -A "$top")
if [ -n "$left" ]; then
  echo "$name left in its temporary folder:"; echo "$left"
  status=1
fi
exit $status
