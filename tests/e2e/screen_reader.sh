#!/usr/bin/env bash
# The real program as a screen reader meets it: on a private session bus, with the desktop's
# accessibility bus switched on the way a screen reader switches it on, the program's
# accessibility tree is read and a paced run watched over that bus (screen_reader.py), twice:
# driven over the bus alone, then with the mouse. Each time 終了 ends it with exit code 0.
# Usage: screen_reader.sh <path to thread-sample>

if [ -z "${SCREEN_READER_BUS:-}" ]; then
    # Our own session bus, which also starts the accessibility bus when it is asked for.
    SCREEN_READER_BUS=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

source "$(dirname "$0")/desktop.sh"
program=$1
start_desktop
# The session bus starts the accessibility bus in its own environment. Without a runtime
# directory there, the accessibility bus's socket is ~/.cache/at-spi/bus, which every session
# on the machine without one shares, and another test's could take it over or remove it.
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'DISPLAY': '$DISPLAY'}" >/dev/null ||
    die "the session bus did not take this desktop's environment"
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<true>" >/dev/null ||
    die "the accessibility bus could not be switched on"
address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress)
case $address in *"$XDG_RUNTIME_DIR"/*) ;; *) die "the accessibility bus is not this test's own: $address" ;; esac
for driver in bus mouse; do
    launch "$program" --pace "$E2E_PACE"
    /usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$(basename "$program")" "$E2E_PACE" "$driver" || exit 1
    expect_exit_0 10 "after 終了 was chosen ($driver)"
done
