#!/usr/bin/env bash
# The real program on Wayland as a screen reader meets it: a native client of headless Weston,
# under its desktop entry's app_id, read and run over the accessibility bus alone in a paced
# run, as e2e_screen_reader runs it on X (screen_reader.py); closed with 終了 over the bus, it
# must end with exit code 0.
# Usage: wayland_screen_reader.sh <path to thread-sample> <desktop entry>

source "$(dirname "$0")/wayland.sh"
program=$1
id=$(basename "$2" .desktop)
pace=50  # lines a second: a whole count would take 100 s, and each press lands within 0.1 s
accessible_desktop "$program"
start_weston wl-1 --backend=headless-backend.so
launch_wayland wl-1 "$program" --pace "$pace"
[ "$WL_APP_ID" = "$id" ] || die "Weston has the window's app_id as '$WL_APP_ID', the entry's id is $id"
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$(basename "$program")" "$pace" bus || exit 1
expect_exit_0 10 "after $Exit1_Caption was chosen over the accessibility bus"
[ ! -s "$E2E_TMP/app.log" ] || die "the program said: $(cat "$E2E_TMP/app.log")"
