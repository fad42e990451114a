#!/usr/bin/env bash
# How much work a paste of one long unbroken line is for the list, against a paste of as many
# characters in words: counted in instructions under Valgrind (callgrind), which are the same
# from run to run however busy the machine is. The list lays out a line in time that grows
# with its length, so the unbroken line may take a few times the work of the words, never the
# tens of times that laying it out word by word again for each line would take.
# Usage: layout_work.sh <layout_work program> [characters]

set -euo pipefail
source "$(dirname "$0")/../harness/fail.sh"
program=$1
characters=${2:-32768}
command -v valgrind >/dev/null || die "valgrind is not installed"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The instructions run inside the paste, for a text of that shape.
instructions() { # <unbroken|words>
    valgrind --tool=callgrind --callgrind-out-file="$scratch/$1.out" --toggle-collect='*PasteIntoTheList*' \
        "$program" "$1" "$characters" >"$scratch/$1.log" 2>&1 || die "the paste of $1 text failed: $(cat "$scratch/$1.log")"
    sed -n 's/^summary: //p' "$scratch/$1.out"
}
words=$(instructions words)
unbroken=$(instructions unbroken)
[ -n "$words" ] && [ "$words" -gt 0 ] && [ -n "$unbroken" ] || die "callgrind counted nothing: $(cat "$scratch/words.log")"
ratio=$(awk -v u="$unbroken" -v w="$words" 'BEGIN {printf "%.1f", u / w}')
awk -v u="$unbroken" -v w="$words" 'BEGIN {exit !(u <= 4 * w)}' ||
    die "a paste of $characters characters unbroken took $unbroken instructions, ${ratio} times the $words of as many in words"
echo "PASS: a paste of $characters characters unbroken took $unbroken instructions, ${ratio} times the $words of as many in words"
