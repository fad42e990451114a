#!/usr/bin/env bash
# The list edited as a person edits it (edits.py), on a fresh X server under openbox where no
# program owns the clipboard: paste, Undo and Redo by every path, with no run, mid-run (a paced
# run) and after Stop, and pastes of another program's text; then 終了, and exit code 0. Then a
# paste that memory runs out for, while it is read: refused with the error box, and the list,
# the clipboard and the program go on.
# Usage: edits.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
accessible_desktop "$program"
launch "$program" --pace "$E2E_PACE"
if ! /usr/bin/python3 "$(dirname "$0")/edits.py" "$(basename "$program")"; then
    die_if_ended "the edits"
    exit 1
fi
expect_exit_0 10 "after $Exit1_Caption"

# Memory runs out as the paste is read. The program runs with room for about 256 MiB more than
# it takes for a whole run; the clipboard holds 300 MB, which Qt reads into twice its size.
# Not under the sanitizers, whose shadow memory needs more address space than any such limit.
if [ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
    echo "PASS: the edits (a paste that memory runs out for is left to the build without sanitizers)"
    exit 0
fi
full_run() {
    reader press Button1
    reader wait-lines 5001 || die "a full run did not write its count"
    await_flags 1000 "after a full run"
}
launch "$program"
full_run
taken=$(awk '/^VmSize:/ {print $2}' "/proc/$APP_PID/status")
reader press Exit1
expect_exit_0 10 "after the run that measured the program's memory"
launch prlimit --as=$(((taken + 256 * 1024) * 1024)) "$program"
full_run
head -c 300000000 /dev/zero | tr '\0' z | xclip -quiet -selection clipboard >/dev/null 2>&1 &
clipboard=$!
wait_until 20 sh -c "xclip -o -selection clipboard -t TARGETS | grep -q STRING" || die "xclip did not take the clipboard"
click_control Memo1
keys ctrl+v
if ! said=$(reader alert); then
    die_if_ended "a paste that memory ran out for"
    die "no error box after a paste that memory ran out for"
fi
[ "$said" = "Not pasted: there is not enough memory for the text." ] || die "after a paste that memory ran out for, the error box says: $said"
reader dismiss || die "the error box did not close"
reader wait-lines 5001 || die "the list did not keep its run after a paste that memory ran out for"
kill "$clipboard"
wait "$clipboard" 2>/dev/null || true
# The clipboard still pastes.
printf after | xclip -quiet -selection clipboard >/dev/null 2>&1 &
clipboard=$!
wait_until 20 sh -c "[ \"\$(xclip -o -selection clipboard)\" = after ]" || die "xclip did not take the clipboard"
click_control Memo1
keys ctrl+End ctrl+v
wait_until 20 sh -c "$(printf '%q ' /usr/bin/python3 "$HARNESS_DIR/reader.py" "$APP_NAME" list) | tail -n1 | grep -qx 5000after" ||
    die "after a paste that memory ran out for, the clipboard no longer pastes: the list ends $(reader list | tail -n1)"
kill "$clipboard"
wait "$clipboard" 2>/dev/null || true
reader press Exit1
expect_exit_0 10 "after a paste that memory ran out for"
echo "PASS: the edits, and a paste that memory ran out for refused with the error box, the list and the clipboard kept"
