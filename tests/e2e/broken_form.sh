#!/usr/bin/env bash
# The program with a faulty form description: one error box, captioned with the program's
# name, that says what the form reader says of the fault (read over the accessibility bus, as
# a screen reader reads it out), and no window of its own; dismissing the box ends the
# program with exit code 0, and so does SIGTERM, SIGINT or SIGHUP while it is up.
# Usage: broken_form.sh <path to the program built with the faulty description> <file holding
#        the reader's message for the fault, as FormFaults.h gives it>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
expected=$(cat "$2")
title=$(basename "$program")
accessible_desktop "$program"

"$program" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
boxes() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null; }
wait_until 15 boxes || die "no error box '$title' appeared; the program said: $(cat "$E2E_TMP/app.log")"
[ "$(boxes | wc -l)" -eq 1 ] || die "expected one error box, saw $(boxes | wc -l)"
! xdotool search --onlyvisible --name "^$Form1_Caption\$" >/dev/null 2>&1 || die "the main window opened"
# The message names the description, then the line and the name, as the reader put it.
said=$(reader alert) || die "the error box cannot be read over the accessibility bus"
case $said in
*", $expected") ;;
*) die "the error box says '$said', expected the reader's message for the fault: '..., $expected'" ;;
esac
box=$(boxes)
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
import -silent -window "$box" "$E2E_TMP/box.png"
# And it is drawn: the error icon and the message are far more than a blank window's one colour.
colours=$(convert "$E2E_TMP/box.png" -format '%k' info:)
[ "$colours" -gt 8 ] || die "the error box looks empty ($colours colours)"
xdotool key Return
expect_exit_0 10 "after dismissing the error box"

# SIGTERM, SIGINT and SIGHUP dismiss the box as OK does.
for signal in TERM INT HUP; do
    env --default-signal "$program" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    wait_until 15 boxes || die "no error box '$title' appeared; the program said: $(cat "$E2E_TMP/app.log")"
    kill -s "$signal" "$APP_PID"
    expect_exit_0 10 "SIG$signal with the error box up"
done
echo "PASS: one error box '$title' saying '$said', no main window, exit code 0, after OK and after each of SIGTERM, SIGINT and SIGHUP"
