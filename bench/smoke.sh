#!/usr/bin/env bash
# A short run of the benchmark, as CI runs it: it must run to its end on the X desktop, in the
# offscreen twin and in the screen-reader twin, give every figure it measures its values (the
# benchmark checks that itself in --smoke, by the figures' own names, Names.h) and write its
# files. No figure is held against a target here: timings on a shared machine cannot pass or
# fail a build.
# Usage: smoke.sh <path to thread-sample-bench>
set -euo pipefail
bench=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$(dirname "$0")/run.sh" "$bench" --smoke --json "$out/results.json" --table "$out/table.md" --plot "$out/growth.png" |
    tee "$out/output.txt"

grep -q '^every figure has its values$' "$out/output.txt" || { echo "FAIL: the benchmark did not check its figures" >&2; exit 1; }
grep -q '^target ' "$out/output.txt" || { echo "FAIL: no list of targets" >&2; exit 1; }
grep -q '^| Measured |' "$out/table.md" || { echo "FAIL: $out/table.md has no table" >&2; exit 1; }
grep -q '"targets"' "$out/results.json" || { echo "FAIL: $out/results.json has no targets" >&2; exit 1; }
[ -s "$out/growth.png" ] || { echo "FAIL: no plot was drawn" >&2; exit 1; }
echo "PASS: the benchmark ran and printed its figures"
