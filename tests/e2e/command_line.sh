#!/usr/bin/env bash
# The real program's command line, with no display to open a window on: --help and --version
# answer with exit code 0, and a mistake is one line on standard error and exit code 1. Had
# the program tried to open its window, Qt would have failed to reach a display instead.
# Usage: command_line.sh <path to thread-sample>

set -euo pipefail
program=$1
die() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { # <expected exit code> <arguments...>
    local expected=$1 rc=0; shift
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" >"$scratch/out" 2>"$scratch/err" || rc=$?
    [ "$rc" -eq "$expected" ] || die "'$*' ended with $rc, expected $expected: $(cat "$scratch/err")"
}

for help in -h --help; do
    run 0 "$help"
    [ ! -s "$scratch/err" ] || die "$help wrote to standard error: $(cat "$scratch/err")"
    head -n1 "$scratch/out" | grep -qx 'Usage: thread-sample \[options\]' || die "$help: $(head -n1 "$scratch/out")"
    for option in '--pace <N>' '-h, --help' '-v, --version'; do
        grep -qF -- "  $option " "$scratch/out" || die "$help does not list $option"
    done
    grep -q 'how-it-works.md' "$scratch/out" || die "$help does not say where the design document is"
done
for version in -v --version; do
    run 0 "$version"
    grep -qxE 'thread-sample [0-9]+\.[0-9]+\.[0-9]+' "$scratch/out" || die "$version: $(cat "$scratch/out")"
done

for mistake in "--pace 0" "--pace fast" "--pace" "--fast" "-q"; do
    # shellcheck disable=SC2086
    run 1 $mistake
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || die "'$mistake' wrote more than one line: $(cat "$scratch/err")"
    [ ! -s "$scratch/out" ] || die "'$mistake' wrote to standard output"
done
echo "PASS: --help, --version and five mistakes answered without a display"
