#!/usr/bin/env bash
# The real program as a screen reader meets it: on a private session bus, with the desktop's
# accessibility bus switched on the way a screen reader switches it on, the program's
# accessibility tree is read and the program run over that bus alone (screen_reader.py); it
# must then end with exit code 0.
# Usage: screen_reader.sh <path to thread-sample>

if [ -z "${SCREEN_READER_BUS:-}" ]; then
    # Our own session bus, which also starts the accessibility bus when it is asked for.
    SCREEN_READER_BUS=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

source "$(dirname "$0")/desktop.sh"
program=$1
start_desktop
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<true>" >/dev/null ||
    die "the accessibility bus could not be switched on"
launch "$program"
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$(basename "$program")" || exit 1
expect_exit_0 10 "after 終了 was chosen over the accessibility bus"
