#!/usr/bin/env bash
# The real program's command line, with no display to open a window on: --help and --version
# answer with exit code 0, and a mistake is one line on standard error and exit code 1. Had
# the program tried to open its window, Qt would have failed to reach a display instead. So
# are a help or a version that standard output cannot take (a full disk, a closed output), a
# Qt option with its value after '=', which Qt would pass by, and a start with nowhere to open
# the window: no X display and no Wayland compositor.
# Usage: command_line.sh <path to thread-sample>

set -euo pipefail
source "$(dirname "$0")/../../harness/fail.sh"
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { # <expected exit code> <arguments...>
    local expected=$1 rc=0; shift
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" >"$scratch/out" 2>"$scratch/err" || rc=$?
    [ "$rc" -eq "$expected" ] || die "'$*' ended with $rc, expected $expected: $(cat "$scratch/err")"
}
# A failure named in one line on standard error, nothing on standard output.
one_line() { # <what> <text the line must hold>
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || die "$1 wrote other than one line: $(cat "$scratch/err")"
    grep -qF -- "$2" "$scratch/err" || die "$1 said: $(cat "$scratch/err")"
    [ ! -s "$scratch/out" ] || die "$1 wrote to standard output"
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

for answer in --help --version; do
    for output in /dev/full closed; do
        rc=0
        if [ "$output" = closed ]; then
            "$program" "$answer" >&- 2>"$scratch/err" || rc=$?
        else
            "$program" "$answer" >"$output" 2>"$scratch/err" || rc=$?
        fi
        : >"$scratch/out"
        [ "$rc" -eq 1 ] || die "$answer with standard output $output ended with $rc, expected 1"
        one_line "$answer with standard output $output" "could not write the ${answer#--}"
    done
done

for option in --platform=offscreen -platform=offscreen --display=:9999 -qwindowgeometry=400x300; do
    run 1 "$option"
    one_line "$option" "after a space"
done

# Nowhere to open the window, with the platforms Qt would try by default, and with X11 asked
# for a display that is not there.
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$program" >"$scratch/out" 2>"$scratch/err" || rc=$?
[ "$rc" -eq 1 ] || die "with no display, the program ended with $rc, expected 1: $(cat "$scratch/err")"
one_line "with no display" "no X display and no Wayland compositor"
run 1 -display :9999
one_line "-display :9999" "the X display :9999 does not answer"

echo "PASS: --help, --version and five mistakes answered without a display; help and version that could not be written, four Qt options with '=' and two starts with no display refused in one line each"
