#!/usr/bin/env bash
# The real program, closed at a random moment of a run by a random close request, many times:
# each time it must end at once with exit code 0 and without a sanitizer report.
# Usage: close_soak.sh <path to thread-sample> [times, default 100] [seed]

source "$(dirname "$0")/../../harness/desktop.sh"
usage() { echo "FAIL: $(where): $1"$'\n'"usage: $0 <path to thread-sample> [times, default 100] [seed]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 3 ] || usage "one to three arguments, not $#"
program=$1
times=${2:-100}
seed=${3:-$(date +%s)}
[ -x "$program" ] && [ -f "$program" ] || usage "no program at '$program'"
[[ $times =~ ^[1-9][0-9]{0,5}$ ]] || usage "the times are a whole number from 1 up, not '$times'"
[[ $seed =~ ^[0-9]{1,18}$ ]] || usage "the seed is a whole number, not '$seed'"
read_form "$program"
RANDOM=$seed

# A program of a sanitizer build runs with the settings that its build tree keeps beside its
# tests for a program on a real display (tests/CMakeLists.txt), the same that ctest gives the
# tests on one: without LeakSanitizer's suppressions and its slow unwinding, Qt's own
# allocations that live until exit would be reported as leaks.
settings=$(dirname "$program")/tests/sanitizer.env
if [ -f "$settings" ]; then
    while IFS='=' read -r name value; do
        [ -z "$name" ] || export "$name=$value"
    done <"$settings"
fi
start_desktop

states=(started running paused stopped)
requests=(close-box alt-f4 exit-item)
declare -A seen
for ((i = 1; i <= times; i++)); do
    state=${states[RANDOM % ${#states[@]}]}
    request=${requests[RANDOM % ${#requests[@]}]}
    # The moment of the close, 0 to 150 ms into the run: the test's input, not a wait for
    # anything, which is why it is a plain sleep. Drawn here, not inside $(...), where a
    # subshell would draw it from a fresh seed and the seed would not replay it.
    moment=$((RANDOM % 150))
    moment=$(printf '0.%03d' "$moment")
    launch "$program"
    case $state in
    started) press_start ;;
    running) press_start; sleep "$moment" ;;
    paused) press_start; sleep "$moment"; press_pause ;;
    stopped) press_start; sleep "$moment"; press_stop ;;
    esac
    close_by "$request"
    expect_exit_0 15 "close $i of $times ($state, $request, ${moment}s; replay with seed $seed)"
    seen[$state/$request]=$((${seen[$state/$request]:-0} + 1))
done

summary=$(for key in "${!seen[@]}"; do echo "$key ${seen[$key]}"; done | sort | tr '\n' ',' | sed 's/,$//; s/,/, /g')
echo "PASS: $times closes (seed $seed), each with exit code 0 and no sanitizer report: $summary"
