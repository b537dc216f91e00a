#!/usr/bin/env bash
# `motorpool check-content` on content with one fault of each kind: the exit status is non-zero and
# every fault is named by file, object path and field; clean content passes.
set -u
exe=$1 fixtures=$2
out=$("$exe" check-content --content "$fixtures/broken_content" 2>&1)
status=$?
fail() { echo "$1"; echo "--- output"; echo "$out"; exit 1; }
[ "$status" -ne 0 ] || fail "check-content accepted broken content"
for want in \
  "bad.json: object 'X': unknown component type 'NoSuchComponent'" \
  "bad.json: object 'Y': Label: unknown field 'nosuchfield'" \
  "bad.json: object 'Z': Label field 'text': expected a text, got 42" \
  "bad.json: object 'W': Button field 'onClick': [0]: target: dangling reference 'Nowhere@Label'" \
  "4 faults in"; do
  grep -qF -- "$want" <<<"$out" || fail "missing: $want"
done
out=$("$exe" check-content 2>&1) || fail "the shipped content is not clean"
