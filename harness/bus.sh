# A D-Bus session bus of the caller's own, as a desktop session gives one to its programs; it
# starts the desktop's accessibility bus when that is asked for. Sourced by desktop.sh and by
# with-screen-reader.sh, after fail.sh.
#
# What the bus's daemons write is theirs, not the test's, and goes to <directory>/bus.log: a
# line for each service they start, the accessibility registry's "SpiRegistry daemon is running",
# that they may not raise their file limit (in a container), and their X connection "broken"
# when the test's X server ends before them.

# start_session_bus <directory>: the bus's socket and log go into the directory; its address
# is exported, in place of any the caller's own session has.
start_session_bus() {
    local dir=$1
    dbus-daemon --session --nofork --nopidfile --nosyslog --address="unix:path=$dir/bus" \
        --print-address=3 3>"$dir/bus-address" >"$dir/bus.log" 2>&1 &
    BUS_PID=$!
    wait_until 10 test -s "$dir/bus-address" || die "the session bus did not start: $(cat "$dir/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
    unset DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE AT_SPI_BUS_ADDRESS
}

stop_session_bus() {
    [ -z "${BUS_PID:-}" ] || kill "$BUS_PID" 2>/dev/null || true
    BUS_PID=
}
