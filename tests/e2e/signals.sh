#!/usr/bin/env bash
# The real program asked to end by a signal, as a session ends its programs (SIGTERM), Ctrl+C
# in its terminal (SIGINT) and a closed terminal (SIGHUP) do: each is a close request, in each
# run state of a paced run, and the program ends with exit code 0. It is started with every
# signal at its default action, as a terminal or a session starts it (a shell starts its
# background jobs with SIGINT and SIGQUIT ignored). The three come all at once, and it ends the same way.
# Started with the three blocked, each still closes it; one that comes before the program has
# taken them over, or before its window, is not lost.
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

# Started by a launcher that blocks the three, as some job runners and session tools do: the
# program unblocks them where it takes them over, and each still closes the window.
for signal in TERM INT HUP; do
    start --block-signal=TERM,INT,HUP
    into_state running
    kill -s "$signal" "$APP_PID"
    expect_exit_0 10 "SIG$signal, started with the three blocked"
    runs=$((runs + 1))
done

# A signal that came before the program had taken the signals over is not lost: its launcher
# blocked the three and sent itself the signal before it started the program, which finds it
# waiting, and ends by itself as a close request makes it end.
for signal in TERM INT HUP; do
    env --default-signal perl -MPOSIX -e \
        'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM, SIGINT, SIGHUP)) and kill(shift, $$) and exec @ARGV' \
        "$signal" "$program" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    expect_exit_0 15 "SIG$signal sent before the program started, held back by its launcher"
done

# A signal while the program starts, before its window, once the program runs: it is held
# where it reads the X server's authority file, a pipe here that the test writes only after
# the signal. By then the program has taken SIGTERM over, caught and blocked (held back
# until the window, where it is unblocked); the signal is pending, and once the program may
# go on it ends with exit code 0, as a close request makes it end.
held_back() { # <signal number>: caught, and blocked on the main thread
    local blocked
    blocked=$((16#$(awk '/^SigBlk:/ {print $2}' "/proc/$APP_PID/status")))
    [ "$(disposition "$1")" = caught ] && (((blocked >> ($1 - 1)) & 1))
}
pending() { # <signal number>
    local shared
    shared=$((16#$(awk '/^ShdPnd:/ {print $2}' "/proc/$APP_PID/status")))
    (((shared >> ($1 - 1)) & 1))
}
mkfifo "$E2E_TMP/xauthority"
XAUTHORITY=$E2E_TMP/xauthority env --default-signal "$program" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
wait_until 10 held_back 15 ||
    die "while it started, before its window, the program had not taken SIGTERM over: it was $(disposition 15); $(still_running_report)"
kill -s TERM "$APP_PID"
wait_until 10 pending 15 || die "SIGTERM sent while the program started is not pending"
# Each connection to the X server reads the file again: an empty one, until the program ends.
(while :; do : >"$E2E_TMP/xauthority"; done) &
writer=$!
expect_exit_0 15 "SIGTERM while the program started, before its window"
kill "$writer"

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

echo "PASS: SIGTERM, SIGINT and SIGHUP in each run state and started with the three blocked ($runs closes), the three at once, each held back by the launcher before the start, SIGTERM while the program started, and SIGHUP ignored as nohup has it; each ended with exit code 0"
