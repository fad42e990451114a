#!/usr/bin/env bash
# The real program asked to end by a signal, as a session ends its programs (SIGTERM), Ctrl+C
# in its terminal (SIGINT) and a closed terminal (SIGHUP) do: each is a close request, in each
# run state of a paced run, and the program ends with exit code 0. It is started with every
# signal at its default action, as a terminal or a session starts it (a shell starts its
# background jobs with SIGINT and SIGQUIT ignored). The three come all at once, and it ends the same way.
# Started with SIGHUP ignored, as nohup starts it, SIGHUP leaves it running; the signals it
# does not take keep their actions.
# Usage: signals.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
accessible_desktop "$program"  # the run states are read over the bus

start() { launch env --default-signal "$@" "$program" --pace "$E2E_PACE"; }

# Whether the program catches the signal, ignores it, or neither, from the kernel's view of it.
disposition() { # <signal number>
    local caught ignored
    caught=$((16#$(awk '/^SigCgt:/ {print $2}' "/proc/$APP_PID/status")))
    ignored=$((16#$(awk '/^SigIgn:/ {print $2}' "/proc/$APP_PID/status")))
    if (((caught >> ($1 - 1)) & 1)); then echo caught
    elif (((ignored >> ($1 - 1)) & 1)); then echo ignored
    else echo default
    fi
}

runs=0
for signal in TERM INT HUP; do
    for state in idle running paused; do
        start
        into_state "$state"
        kill -s "$signal" "$APP_PID"
        expect_exit_0 10 "SIG$signal, $state"
        runs=$((runs + 1))
    done
done

start
into_state running
kill -s TERM "$APP_PID"; kill -s INT "$APP_PID"; kill -s HUP "$APP_PID"
expect_exit_0 10 "SIGTERM, SIGINT and SIGHUP at once"

# As nohup starts it. SIGHUP changes nothing: the run goes on (the Pause that follows lands
# on a window in the Running state) and the window closes only by SIGTERM.
start --ignore-signal=HUP
for number in 1 2 15; do  # SIGHUP, SIGINT, SIGTERM
    expected=caught
    [ "$number" -ne 1 ] || expected=ignored
    [ "$(disposition $number)" = "$expected" ] || die "started with SIGHUP ignored: signal $number is $(disposition $number), expected $expected"
done
# SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM: the program leaves them as they were.
for number in 3 10 12 13 14; do
    [ "$(disposition $number)" = default ] || die "signal $number is $(disposition $number), expected its default action"
done
into_state running
kill -s HUP "$APP_PID"
press_pause
await_flags 0101 "Pause after SIGHUP, which was ignored"
kill -0 "$APP_PID" 2>/dev/null || die "SIGHUP ended the program, which was started with it ignored"
kill -s TERM "$APP_PID"
expect_exit_0 10 "SIGTERM after an ignored SIGHUP"

echo "PASS: SIGTERM, SIGINT and SIGHUP in each run state ($runs closes), the three at once, and SIGHUP ignored as nohup has it; each ended with exit code 0"
