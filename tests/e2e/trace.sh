#!/usr/bin/env bash
# The real program's trace (--trace FILE) of each way a run can go and end, each read by the
# trace checker (tests/trace/check.py) and, given a viewer, opened in it (tests/trace/viewer.py):
# a full run; a paced run with a Pause, a Resume and a Stop, driven press by press; a close, a
# SIGTERM and a SIGKILL mid-run; a trace into a full disk (/dev/full), which stops with one line
# while the program goes on; and a FILE that cannot be made, refused before the window opens.
# The traces, and a picture of the paced run's (tests/trace/picture.py), are left in OUT.
# Usage: trace.sh <path to thread-sample> <OUT> [<the trace viewer's folder>]

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
out=$2
viewer=${3:-}
tools=$(cd "$(dirname "$0")/../trace" && pwd)
accessible_desktop "$program"
mkdir -p "$out"
rm -f "$out"/*.json "$out"/*.png

# The system names the UI thread after the program, in at most 15 bytes.
ui_thread=$(basename "$program" | cut -c1-15)

checked() { # <trace> <what the run did, as check.py takes it...>
    /usr/bin/python3 "$tools/check.py" "$@" || die "$1 breaks what the sample promises (above)"
    if [ -n "$viewer" ]; then
        /usr/bin/python3 "$tools/viewer.py" --viewer "$viewer" "$1" "$ui_thread" TThread || die "the viewer did not show $1"
    fi
}

# How often the trace shows a worker held at its safe point so far (a worker created held, as
# Start creates it, may be held there before it begins). The trace reaches the file within a few
# milliseconds of each record.
holds_in() { grep -c '"name":"held","cat":"hold","ph":"B"' "$1" || true; }
pause_and_await_hold() { # <trace>
    local before
    before=$(holds_in "$1")
    press_pause
    await_flags 0101 "Pause"
    wait_until 20 sh -c "[ \$(grep -c '\"name\":\"held\",\"cat\":\"hold\",\"ph\":\"B\"' '$1') -gt $before ]" ||
        die "after Pause the trace shows no worker held at its safe point"
}

# The worker has left Execute, as its trace says: a run's end awaited without asking the window
# over and over for its lines while it writes them, however long a loaded machine makes it.
await_end() { # <trace>
    wait_until 300 grep -q '"name":"Execute","cat":"worker","ph":"E"' "$1" ||
        die "the run did not end within 300 s: $(reader lines) lines"
}

# A run from start to end, then 終了.
launch "$program" --trace "$out/full.json"
press_start
await_end "$out/full.json"
reader wait-lines 5001 || die "a full run did not write its count"
await_flags 1000 "after a full run"
choose_exit
expect_exit_0 10 "a full run, traced"
checked "$out/full.json" --complete --lines 5001

# A paced run, each press once the one before has landed: Pause holds the worker at its safe
# point, Resume lets it go on, and Stop ends it after at most the line under way.
launch "$program" --pace "$E2E_PACE" --trace "$out/paced.json"
press_start
await_flags 0110 "Start"
reader wait-lines 5 || die "the paced run wrote no lines"
pause_and_await_hold "$out/paced.json"
press_resume
await_flags 0110 "Resume"
lines=$(reader lines)
reader wait-lines $((lines + 5)) || die "the paced run did not go on after Resume"
press_stop
await_flags 1000 "Stop, and the worker's end row"
choose_exit
expect_exit_0 10 "a paced run, traced"
checked "$out/paced.json" --complete --pace "$E2E_PACE" --paused --stopped
/usr/bin/python3 "$tools/picture.py" "$out/paced.json" "$out/paced.png" || die "no picture of the paced run"

# Closed mid-run, and asked to end by SIGTERM mid-run: the close query stops the run.
for how in close-box SIGTERM; do
    launch "$program" --pace "$E2E_PACE" --trace "$out/$how.json"
    press_start
    reader wait-lines 3 || die "$how: the paced run wrote no lines"
    if [ "$how" = SIGTERM ]; then kill -s TERM "$APP_PID"; else close_by close-box; fi
    expect_exit_0 10 "closed mid-run by $how, traced"
    checked "$out/$how.json" --complete --stopped
done

# Killed while paused: the trace lacks only its end, and the hold is under way in it.
launch "$program" --pace "$E2E_PACE" --trace "$out/SIGKILL.json"
press_start
reader wait-lines 3 || die "SIGKILL: the paced run wrote no lines"
pause_and_await_hold "$out/SIGKILL.json"
kill -s KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=
checked "$out/SIGKILL.json" --cut --paused

# A full disk: one line says so, the trace stops, and the program goes on as usual.
launch "$program" --trace /dev/full
wait_until 20 grep -q "could not write the trace to /dev/full" "$E2E_TMP/app.log" ||
    die "a trace into /dev/full was not reported: $(cat "$E2E_TMP/app.log")"
press_start
reader wait-lines 5001 || die "a full run did not write its count after its trace failed"
await_flags 1000 "after a full run whose trace failed"
choose_exit
expect_exit_0 10 "a trace into /dev/full"
said=$(grep -c . "$E2E_TMP/app.log" || true)
[ "$said" -eq 1 ] || die "a trace into /dev/full: expected one line, the program said: $(cat "$E2E_TMP/app.log")"

# A FILE that cannot be made: one line, exit code 1, and no window.
missing=$E2E_TMP/no/such/folder/trace.json
rc=0
timeout 30 "$program" --trace "$missing" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" || rc=$?
[ "$rc" -eq 1 ] || die "--trace into a folder that does not exist: exit code $rc, expected 1"
[ ! -s "$E2E_TMP/stdout" ] && [ "$(grep -c . "$E2E_TMP/stderr")" -eq 1 ] && grep -q "$missing" "$E2E_TMP/stderr" ||
    die "--trace into a folder that does not exist: expected one line naming the file, the program said: $(cat "$E2E_TMP/stdout" "$E2E_TMP/stderr")"

echo "PASS: traces of a full run, a paced run with Pause, Resume and Stop, a close, SIGTERM and SIGKILL mid-run keep the sample's promises${viewer:+ and open in the viewer}; a full disk and a FILE that cannot be made are one line each"
