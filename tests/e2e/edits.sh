#!/usr/bin/env bash
# The list edited as a person edits it (edits.py), on a fresh X server under openbox where no
# program owns the clipboard: paste, Undo and Redo by every path, with no run, mid-run (a paced
# run) and after Stop, and a paste of another program's text; then 終了, and exit code 0.
# Usage: edits.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
accessible_desktop "$program"
launch "$program" --pace "$E2E_PACE"
if ! /usr/bin/python3 "$(dirname "$0")/edits.py" "$(basename "$program")"; then
    die_if_ended "the edits"
    exit 1
fi
expect_exit_0 10 "after $Exit1_Caption"
