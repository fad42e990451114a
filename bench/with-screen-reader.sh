#!/usr/bin/env bash
# Runs a command on a private session bus with the desktop's accessibility bus switched on,
# as a screen reader switches it on, so that a Qt program it starts serves its windows over
# AT-SPI. The benchmark starts its screen-reader twin this way (Main.cpp).
# Usage: with-screen-reader.sh <command> [arguments]
set -euo pipefail

if [ -z "${WITH_SCREEN_READER:-}" ]; then
    # The command's standard output goes on as fd 3. What the bus daemons write, on standard
    # output or error, goes to standard error, without their reports of each service they
    # start and that they may not raise their file limit in a container, which are no news.
    exec 3>&1
    WITH_SCREEN_READER=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v -E \
        'Failed to set fd limit|Activating service|Successfully activated service|SpiRegistry daemon is running' >&2) >&2
fi
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<true>" >/dev/null ||
    { echo "the accessibility bus could not be switched on" >&2; exit 1; }
exec "$@" >&3 3>&-
