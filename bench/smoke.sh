#!/usr/bin/env bash
# A short run of the benchmark, as CI runs it: it must run to its end on the X desktop and on
# the offscreen twin, print every figure and write its files. No figure is held against a
# target here: timings on a shared machine cannot pass or fail a build.
# Usage: smoke.sh <path to thread-sample-bench>
set -euo pipefail
bench=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$(dirname "$0")/run.sh" "$bench" --smoke --json "$out/results.json" --table "$out/table.md" --plot "$out/growth.png" |
    tee "$out/output.txt"

for figure in "full run" "input delay: p99" "lines after Pause: most" "lines after Stop: most" \
              "screen reader, during a run: p99" "screen reader, idle: p99" "paced run at 5000 a second" \
              "resident memory after 10 runs" "runs and cycles that left a thread behind" \
              "per-line cost at 5000 lines"; do
    for platform in xcb offscreen; do
        case "$figure" in screen*|resident*|runs*|per-line*) [ "$platform" = xcb ] || continue ;; esac
        grep -q "^$figure  *$platform  *product " "$out/output.txt" ||
            { echo "FAIL: no figure '$figure' for the product on $platform" >&2; exit 1; }
    done
done
grep -q '^full run ÷ peer  *xcb ' "$out/output.txt" || { echo "FAIL: no list of targets" >&2; exit 1; }
grep -q '^screen reader, the bus alone: p99  *xcb  *floor ' "$out/output.txt" ||
    { echo "FAIL: no figure for the screen reader's own share" >&2; exit 1; }
grep -q '^| Full run, 5,001 lines (ms) | offscreen |' "$out/output.txt" || { echo "FAIL: no table" >&2; exit 1; }
grep -q '^| Screen reader, the same, p99 (ms) | xcb |' "$out/table.md" || { echo "FAIL: $out/table.md has no table" >&2; exit 1; }
grep -q '"targets"' "$out/results.json" || { echo "FAIL: $out/results.json has no targets" >&2; exit 1; }
[ -s "$out/growth.png" ] || { echo "FAIL: no plot was drawn" >&2; exit 1; }
echo "PASS: the benchmark ran and printed its figures"
