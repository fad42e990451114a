#!/usr/bin/env bash
# A short run of the outside timing of paced runs (paced_outside.sh), as CI runs it: one run at
# --pace 5000 must be seen from its start to its end over the accessibility bus and summed up.
# Its figure is printed, not held against a target.
# Usage: outside_smoke.sh <path to thread-sample>
set -euo pipefail
source "$(dirname "$0")/../harness/fail.sh"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$(dirname "$0")/paced_outside.sh" --smoke "$1" 5000 1 | tee "$out"
grep -Eq '^--pace 5000 +1 runs: median [0-9.]+ ms' "$out" || die "the paced run was not timed from outside"
echo "PASS: the paced run was timed from outside"
