#!/usr/bin/env bash
# Runs a scenario that is meant to fail and compares its output and exit status with the
# expectation kept beside it (FILE.fail.expected: the exit status on the first line, then the
# output lines, with the file's path written as FILE).
set -u
exe=$1 scn=$2
expected=${scn%.scn}.expected
out=$("$exe" run "$scn" 2>/dev/null)
status=$?
got=$(printf '%s\n%s\n' "$status" "${out//$scn/FILE}")
want=$(cat "$expected")
if [ "$got" != "$want" ]; then
  echo "--- expected"; echo "$want"; echo "--- got"; echo "$got"
  exit 1
fi
