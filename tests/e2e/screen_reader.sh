#!/usr/bin/env bash
# The real program as a screen reader meets it: on a private session bus, with the desktop's
# accessibility bus switched on the way a screen reader switches it on, the program's
# accessibility tree is read and a paced run watched over that bus (screen_reader.py), twice:
# driven over the bus alone, then with the mouse. Each time 終了 ends it with exit code 0.
# Usage: screen_reader.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
accessible_desktop "$program"
for driver in bus mouse; do
    launch "$program" --pace "$E2E_PACE"
    /usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$(basename "$program")" "$E2E_PACE" "$driver" || exit 1
    expect_exit_0 10 "after $Exit1_Caption was chosen ($driver)"
done
