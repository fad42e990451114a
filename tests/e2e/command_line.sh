#!/usr/bin/env bash
# The real program's command line and start-up, with no display to open a window on: --help
# and --version answer with exit code 0, and a mistake is one line on standard error and exit
# code 1. Had the program tried to open its window, Qt would have failed to reach a display
# instead. So are a help or a version that standard output cannot take (a full disk, a closed
# output); a file that Qt would read for its options that is no regular file of at most 1 MiB;
# a platform that Qt has no plugin for; too few files that may be open at once, or no thread
# that can start; and a start with nowhere to open the window: no X display and no Wayland
# compositor. What changes nothing (an unknown option, a Qt option written with '=') is named
# in one line, and the start goes on: here, to the line that says there is no display.
# Usage: command_line.sh <path to thread-sample>

set -euo pipefail
source "$(dirname "$0")/../../harness/fail.sh"
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run <expected exit code> [NAME=value ...] [<arguments>...]: the program with no display, on
# X11 unless the assignments say otherwise, with only standard input, output and error open
# and the limits in $limits (ulimit's options), if any.
limits=
run() {
    local expected=$1 rc=0 settings=(QT_QPA_PLATFORM=xcb); shift
    while [[ ${1:-} =~ ^[A-Z_]+= ]]; do settings+=("$1"); shift; done
    row="${settings[*]:1}${settings[1]:+ }$*${limits:+ under ulimit $limits}"
    (
        for descriptor in "/proc/$BASHPID/fd/"*; do
            descriptor=${descriptor##*/}
            [ "$descriptor" -le 2 ] || eval "exec $descriptor>&-"
        done
        # shellcheck disable=SC2086
        [ -z "$limits" ] || ulimit $limits
        exec env -u DISPLAY -u WAYLAND_DISPLAY "${settings[@]}" "$program" "$@"
    ) >"$scratch/out" 2>"$scratch/err" || rc=$?
    [ "$rc" -eq "$expected" ] || die "'$row' ended with $rc, expected $expected: $(cat "$scratch/err")"
}
# Standard error is the given lines, each "thread-sample: ..." with the given text in it and no
# full stop at its end, and nothing is on standard output.
said() { # <text of line 1> [<text of line 2>...]
    [ "$(wc -l <"$scratch/err")" -eq $# ] || die "'$row' wrote other than $# line(s): $(cat "$scratch/err")"
    local n=0 text line
    for text in "$@"; do
        n=$((n + 1))
        line=$(sed -n "${n}p" "$scratch/err")
        [[ $line == "thread-sample: "*"$text"* && $line != *. ]] ||
            die "'$row': line $n is not 'thread-sample: ...$text...' without a full stop: $(cat "$scratch/err")"
    done
    [ ! -s "$scratch/out" ] || die "'$row' wrote to standard output"
}
no_display="no X display to open the window on (DISPLAY is not set)"

for help in -h --help; do
    run 0 "$help"
    [ ! -s "$scratch/err" ] || die "$help wrote to standard error: $(cat "$scratch/err")"
    head -n1 "$scratch/out" | grep -qx 'Usage: thread-sample \[options\]' || die "$help: $(head -n1 "$scratch/out")"
    for option in '--pace <N>' '--trace <FILE>' '-h, --help' '-v, --version'; do
        grep -qF -- "  $option " "$scratch/out" || die "$help does not list $option"
    done
    grep -q 'how-it-works.md' "$scratch/out" || die "$help does not say where the design document is"
done
for version in -v --version; do
    run 0 "$version"
    grep -qxE 'thread-sample [0-9]+\.[0-9]+\.[0-9]+' "$scratch/out" || die "$version: $(cat "$scratch/out")"
done

for mistake in "--pace 0" "--pace fast" "--pace" "--help=all"; do
    # shellcheck disable=SC2086
    run 1 $mistake
    said "${mistake%% *}"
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
        row="$answer with standard output $output"
        [ "$rc" -eq 1 ] || die "$row ended with $rc, expected 1"
        said "could not write the ${answer#--}"
    done
done

# What changes nothing is named, with what to write instead, and the start goes on.
run 1 --fast
said "'--fast' is no option of thread-sample's and changes nothing; thread-sample --help lists them" "$no_display"
run 1 -q --pace 5
said "'-q' is no option" "$no_display"
for option in --platform=offscreen -platform=offscreen --display=:9999 -qwindowgeometry=400x300; do
    run 1 "$option"
    name=${option%%=*}
    said "'$option' changes nothing: Qt takes the value of -${name##*-} from the argument after it, as in '-${name##*-} ${option#*=}'" \
        "$no_display"
done

# Files that Qt would read for its options: a device or a pipe would be read for ever, or never.
mkfifo "$scratch/pipe"
head -c $((1024 * 1024 + 1)) /dev/zero >"$scratch/large"
for row in "-stylesheet /dev/zero" "-stylesheet=/dev/zero" "-stylesheet $scratch/pipe" "-qwindowicon /dev/zero" \
    "-icon $scratch/pipe" "-stylesheet $scratch/large" "-qwindowicon $scratch/none.png"; do
    # shellcheck disable=SC2086
    run 1 $row
    option=${row%% *}
    said "${option%=*} takes a regular file of at most 1 MiB, and '"
done

# A platform that Qt has no plugin for is named, with the plugins there are: X11's among them.
mkdir "$scratch/no-plugins"
lists_xcb() { grep -qE "; those in .+ are (.*, )?xcb(,|$)" "$scratch/err" || die "'$row' does not list Qt's X11 plugin: $(cat "$scratch/err")"; }
run 1 -platform nonexistent
said "Qt has no platform plugin \"nonexistent\"; those in "
lists_xcb
run 1 QT_QPA_PLATFORM=bogus
said "Qt has no platform plugin \"bogus\"; those in "
lists_xcb
run 1 "QT_QPA_PLATFORM=bogus;Other:option=1"
said "Qt has no platform plugin \"bogus\" or \"other\"; those in "
run 1 QT_QPA_PLATFORM_PLUGIN_PATH="$scratch/no-plugins" -platform bogus
said "Qt has no platform plugin \"bogus\"; those in $scratch/no-plugins and "
run 1 QT_QPA_PLATFORM=bogus -platformpluginpath "$scratch/no-plugins"
said "Qt has no platform plugin \"bogus\"; those in $scratch/no-plugins and "
# One that Qt has, in a list, or in lower case, gets the start on.
run 1 "QT_QPA_PLATFORM=bogus;xcb"
said "$no_display"
run 1 -platform XCB
said "$no_display"

# Too few files that may be open at once: the check's floor on X11, with the 3 open here and
# the program's own 2, is 14 (ProcessLimitsPosix.cpp); e2e_start_up opens the window with it.
limits="-n 13"
run 1
said "too few files may be open at once for the window (ulimit -n 13): Qt's platform xcb needs 9 more than the 5 open, and the limit leaves 8"
limits="-n 14"
run 1
said "$no_display"
# No thread can start: each would take a stack of 1 GB, within 1 GB of memory in all. The
# sanitizers cannot start at all with memory so limited.
if [ -z "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
    limits="-s 1000000 -v 1000000"
    run 1
    said "no thread can be started (Resource temporarily unavailable)"
fi
limits=

# Nowhere to open the window, with the platforms Qt would try by default, and with X11 asked
# for a display that is not there.
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$program" >"$scratch/out" 2>"$scratch/err" || rc=$?
row="with no display"
[ "$rc" -eq 1 ] || die "with no display, the program ended with $rc, expected 1: $(cat "$scratch/err")"
said "no X display and no Wayland compositor"
run 1 -display :9999
said "the X display :9999 does not answer"

echo "PASS: --help, --version and four mistakes answered without a display; help and version that could not be written, seven files that Qt would read and five platforms without a plugin refused in one line each; unknown options and Qt's options with '=' named and passed by; too few files and no thread refused; two starts with no display refused"
