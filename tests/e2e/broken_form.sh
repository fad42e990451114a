#!/usr/bin/env bash
# The program with a faulty form description: one error box, captioned with the program's
# name, and no window of its own; dismissing the box ends the program with exit code 0.
# Usage: broken_form.sh <path to the program built with the faulty description>

source "$(dirname "$0")/desktop.sh"
program=$1
title=$(basename "$program")
start_desktop

"$program" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
boxes() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null; }
wait_until 15 boxes || die "no error box '$title' appeared; the program said: $(cat "$E2E_TMP/app.log")"
[ "$(boxes | wc -l)" -eq 1 ] || die "expected one error box, saw $(boxes | wc -l)"
! xdotool search --onlyvisible --name '^サンプル$' >/dev/null 2>&1 || die "the main window opened"
box=$(boxes)
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
import -silent -window "$box" "$E2E_TMP/box.png"
# The box holds the error icon and its message: far more than a blank window's one colour.
colours=$(convert "$E2E_TMP/box.png" -format '%k' info:)
[ "$colours" -gt 8 ] || die "the error box looks empty ($colours colours)"
xdotool key Return
expect_exit_0 10 "after dismissing the error box"
echo "PASS: one error box '$title', no main window, exit code 0"
