#!/usr/bin/env bash
# The real program in an X session with a session manager of our own (test-session-manager,
# on libSM): a checkpoint and a log-off that is cancelled must neither close the window nor
# stop a run; the session's real end runs the close query and ends the program with exit
# code 0. Each case has a paced run going, so the run is still on when the manager acts.
# Usage: session.sh <path to thread-sample> <path to test-session-manager>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
manager=$2
unset SESSION_MANAGER  # neither the window manager nor the program joins the caller's session
accessible_desktop "$program"  # the run is watched over the bus
export ICEAUTHORITY="$E2E_TMP/ICEauthority"  # the manager's cookie; nothing in the home directory
trap 'stop_manager; stop_desktop' EXIT

# The manager reads commands on a pipe and reports, one a line, to a file.
start_manager() {
    rm -f "$E2E_TMP/manager.in" "$E2E_TMP/manager.log"
    mkfifo "$E2E_TMP/manager.in"
    "$manager" <"$E2E_TMP/manager.in" >"$E2E_TMP/manager.log" 2>&1 &
    MANAGER_PID=$!
    exec {MANAGER_IN}>"$E2E_TMP/manager.in"
    wait_until 10 grep -q '^listening ' "$E2E_TMP/manager.log" ||
        die "the session manager did not start: $(cat "$E2E_TMP/manager.log")"
    export SESSION_MANAGER=$(sed -n 's/^listening //p' "$E2E_TMP/manager.log")
}

# Tells the manager to quit; it must end cleanly (under the sanitizer builds: without a report).
stop_manager() {
    [ -n "${MANAGER_PID:-}" ] || return 0
    local pid=$MANAGER_PID rc=0
    MANAGER_PID=
    echo quit >&"$MANAGER_IN" 2>/dev/null || true
    exec {MANAGER_IN}>&-
    wait_until 10 sh -c "! kill -0 $pid" || kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || rc=$?
    [ "$rc" -eq 0 ] || die "the session manager ended with exit code $rc: $(cat "$E2E_TMP/manager.log")"
}

reports() { grep -c -x "$1" "$E2E_TMP/manager.log" || true; }

# Sends a command and waits for the manager's next report of the given kind.
tell_and_await() {
    local command=$1 report=$2 before
    before=$(reports "$report")
    echo "$command" >&"$MANAGER_IN"
    wait_until 20 sh -c "[ \$(grep -c -x '$report' '$E2E_TMP/manager.log') -gt $before ]" ||
        die "$command: no '$report' from the session manager; it said: $(cat "$E2E_TMP/manager.log")"
}

# The run goes on: the list, read over the bus, gains three more lines of the count while
# Start stays disabled, and the program and its window are still there.
run_goes_on() {
    local what=$1 lines
    kill -0 "$APP_PID" 2>/dev/null || die "$what: the program ended"
    lines=$(reader lines) || die "$what: the list cannot be read over the bus"
    reader wait-lines $((lines + 3)) || die "$what: the list stopped growing at $lines lines"
    flags_are '0...' || die "$what: Start is enabled again, the run ended (the buttons show $(button_flags))"
    kill -0 "$APP_PID" 2>/dev/null || die "$what: the program ended"
    find_window || die "$what: the window is no longer shown"
}

# Case: the save the manager asks for (type, shutdown, interaction style), then its next message.
cases=(
    "checkpoint|both 0 any|save-complete"
    "cancelled log-off|both 1 any|shutdown-cancelled"
    "log-off|both 1 any|die"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name save then <<<"$entry"
    start_manager
    launch "$program" --pace 20
    wait_until 10 grep -q '^registered ' "$E2E_TMP/manager.log" ||
        die "$name: the program did not register with the session manager: $(cat "$E2E_TMP/app.log")"
    press_start
    run_goes_on "$name, before the save"

    tell_and_await "save-yourself $save" "save-yourself-done [01]"
    [ "$(reports 'save-yourself-done 1')" -eq 1 ] || die "$name: the program reported a failed save"
    run_goes_on "$name, after the save"

    if [ "$then" = die ]; then
        echo die >&"$MANAGER_IN"
        # Only the main form's close query ends the program (its window refuses Qt's own close),
        # so an exit shows that the query ran.
        expect_exit_0 20 "$name, after the session ended"
    else
        # Once the program has answered a ping, it has handled the message before it.
        echo "$then" >&"$MANAGER_IN"
        tell_and_await ping pong
        run_goes_on "$name, after $then"
        choose_exit
        expect_exit_0 10 "$name, closed with $Exit1_Caption afterwards"
    fi
    stop_manager
done

echo "PASS: a checkpoint and a cancelled log-off left the window and its run going; the session's end closed the program with exit code 0"
