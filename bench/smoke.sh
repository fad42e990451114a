#!/usr/bin/env bash
# A short run of the benchmark, as CI runs it: it must run to its end on the X desktop, in the
# offscreen twin and in the screen-reader twin, give every figure it measures its values (the
# benchmark checks that itself in --smoke, by the figures' own names, Names.h) and write its
# files. No figure is held against a target here: timings on a shared machine cannot pass or
# fail a build.
# Usage: smoke.sh <path to thread-sample-bench>
set -euo pipefail
source "$(dirname "$0")/../harness/fail.sh"
bench=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$(dirname "$0")/run.sh" "$bench" --smoke --json "$out/results.json" --table "$out/table.md" --plot "$out/growth.png" |
    tee "$out/output.txt"

grep -q '^every figure has its values$' "$out/output.txt" || die "the benchmark did not check its figures"
grep -q '^target ' "$out/output.txt" || die "no list of targets"
grep -q '^| Measured |' "$out/table.md" || die "$out/table.md has no table"
grep -q '"targets"' "$out/results.json" || die "$out/results.json has no targets"
[ -s "$out/growth.png" ] || die "no plot was drawn"
echo "PASS: the benchmark ran and printed its figures"
