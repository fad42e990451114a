#!/usr/bin/env bash
# The real program with the real Orca screen reader on the private test desktop, driven by
# keys and judged by what Orca says (tests/e2e/orca.py): on a program paced at a line a
# second, the window and each button announced on Tab, the run's state named where the focus
# rests after Space on Start, Pause, Resume and Stop (and announced while the focus is
# elsewhere, where Qt can announce), and F10 heard by a screen reader's key listener; on an
# unpaced one, right after each of five full runs Orca names Start on Tab (its answer times
# printed; bench/reader_outside.sh sets them beside the peer's), and a full run tells a
# listener no more than a text and a scroll event per interval of its own length and a few
# others, whose text is the list's text as it reads it (harness/atspi_events.py). Each time
# the program then ends with exit code 0.
# Usage: orca.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
source "$(dirname "$0")/../../harness/orca.sh"
program=$1
# The program's own words in English, as in the plain locale Orca speaks in.
export LANG=C.UTF-8 LANGUAGE= LC_ALL=C.UTF-8
accessible_desktop "$program"
start_orca
orca_py() { /usr/bin/python3 "$(dirname "$0")/orca.py" "$APP_NAME" "$@"; }

# The window opens with Start focused: Orca names the window, then Start. The tour's run goes
# at a line a second: every line is then told alone, a couple of events a second, which Orca
# follows even on a busy machine; at the tests' usual pace a run tells it some twenty a
# second all through the tour, and a loaded machine's Orca, handling a few a second, then
# answers a Tab only after the backlog (its queue seen past 50 events, and 20 s without a
# word). Orca's answer right after a run at full speed is the second half's.
# Each window is awaited in what Orca says after it was launched: until Orca has named it, a
# key typed there moves a focus that Orca does not follow yet, and it says nothing.
since=$(orca_speech count)
launch "$program" --pace 1
orca_speech wait "$Form1_Caption" --since "$since" --seconds 30 >/dev/null || die "Orca did not name the window"
orca_speech wait "$Button1_Caption" --since "$since" --seconds 30 >/dev/null || die "Orca did not name Start when the window opened"
# Qt announces from 6.8 on; the program runs on this machine's Qt.
qt_version=$(qtpaths6 --qt-version) || die "qtpaths6 (qt6-base-dev-tools) did not tell Qt's version"
orca_py tour "$qt_version" || { die_if_ended "the tour of the paced program"; die "the tour of the paced program"; }
keys F10 Return
expect_exit_0 10 "after $Exit1_Caption was chosen on the paced program"

# A fresh Orca for the second program, started as for the first: on Debian 13 an Orca that had
# followed the first program named the second one's window, but then said nothing of its focus
# (2 runs of 3).
stop_orca
start_orca
since=$(orca_speech count)
launch "$program"
orca_speech wait "$Form1_Caption" --since "$since" --seconds 30 >/dev/null || die "Orca did not name the second window"
orca_speech wait "$Button1_Caption" --since "$since" --seconds 30 >/dev/null || die "Orca did not name Start when the second window opened"
orca_py after-runs 5 || { die_if_ended "Orca's answers right after full runs"; die "Orca's answers right after full runs"; }
counted=$(/usr/bin/python3 "$HARNESS_DIR/atspi_events.py" "$APP_NAME" "$Button1_Caption") ||
    die "the events of a full run could not be counted"
echo "a full run told a listener: $counted"
read -r _ events _ _ _ _ _ _ _ _ _ separators _ matches _ seconds <<<"$counted"
# The list's lines and its scroll bar are each told at most once per interval (a tenth of a
# second), and the buttons, the focus and the place where it rests a few times a run: a run of
# a tenth of a second tells some twenty events, one slowed down by a busy machine more, in step
# with its length, where Qt's own tell thousands either way.
allowed=$(awk -v s="$seconds" 'BEGIN { printf "%d", 2 * (int(s * 10) + 3) + 40 }')
[ "$events" -le "$allowed" ] ||
    die "a full run of $seconds s told a listener $events events, more than the $allowed of two an interval and a few"
[ "$separators" -eq 0 ] || die "the list's text events carried $separators paragraph separators"
[ "$matches" = yes ] || die "the text a listener was told of a full run is not the text it reads"
keys F10 Return
expect_exit_0 10 "after $Exit1_Caption was chosen on the unpaced program"
