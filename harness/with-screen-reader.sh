#!/usr/bin/env bash
# Runs a command on a session bus of its own (bus.sh) with the desktop's accessibility bus
# switched on, as a screen reader switches it on, so that a Qt program it starts serves its
# windows over AT-SPI. The benchmark starts its screen-reader twin this way (bench/Twin.cpp).
# Usage: with-screen-reader.sh <command> [arguments]
set -euo pipefail
source "$(dirname "$0")/fail.sh"
source "$(dirname "$0")/bus.sh"

bus_dir=$(mktemp -d)
trap 'stop_session_bus; rm -rf "$bus_dir"' EXIT
start_session_bus "$bus_dir"
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<true>" >/dev/null ||
    die "the accessibility bus could not be switched on: $(cat "$bus_dir/bus.log")"
rc=0
"$@" || rc=$?
exit "$rc"
