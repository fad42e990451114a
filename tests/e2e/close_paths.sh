#!/usr/bin/env bash
# The real program under a window manager: brought into each run state of a paced run with the
# mouse, each press seen over the accessibility bus to land before the next, then closed by
# each kind of close request, or its window destroyed by another X client; it must end at once
# with exit code 0 every time. And a whole run of the unpaced program, to its end.
# Usage: close_paths.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
accessible_desktop "$program"

# The framed window's geometry, WxH+X+Y, into $outer: from its client area as last read
# (launch reads it) and its frame.
framed() {
    outer="$((CLIENT_W + FRAME_L + FRAME_R))x$((CLIENT_H + FRAME_T + FRAME_B))+$((CLIENT_X - FRAME_L))+$((CLIENT_Y - FRAME_T))"
}

# The window opens where and as large as described, frame included, as far as the window
# manager allows; a smaller size set by the user stays.
launch "$program"
framed
described="${Form1_Width}x$Form1_Height+$Form1_Left+$Form1_Top"
[ "$outer" = "$described" ] || die "the framed window is $outer, described as $described"
# A taskbar names it by the application's title, the program's file name; the title bar keeps
# the caption.
for property in WM_ICON_NAME _NET_WM_ICON_NAME; do
    name=$(xprop -id "$WINDOW" "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
    [ "$name" = "$(basename "$program")" ] || die "the window's $property is '$name', expected '$(basename "$program")'"
done
xdotool windowsize --sync "$WINDOW" 100 100
wait_until 5 sh -c "xwininfo -id $WINDOW | grep -q 'Width: 100'" || die "the window did not keep the smaller size"
wm_close
expect_exit_0 10 "after resizing"

runs=0
for state in idle running paused stopped; do
    for request in close-box alt-f4 exit-item wm-close f10-enter alt-space destroyed; do
        launch "$program" --pace "$E2E_PACE"
        into_state "$state"
        close_by "$request"
        expect_exit_0 10 "$state, $request"
        runs=$((runs + 1))
    done
done

# A full run, with the window answering: the count ends and Start comes back, then Exit. (A
# run ends in about a tenth of a second, too soon to be seen Running from here: what shows
# that it ran is that the list holds the whole count.)
launch "$program"
press_start
reader wait-lines 5001 || die "a full run did not write its count"
await_flags 1000 "after a full run"
choose_exit
expect_exit_0 10 "after a full run"

# Arguments that are not options change nothing, and Qt's own options are Qt's.
launch "$program" 42 some-file -style Fusion
wm_close
expect_exit_0 10 "with arguments"
# -geometry and -qwindowgeometry place the window, which keeps the form's size (--help says so);
# first_map.sh watches it open so, once.
framed_as() {
    read -r CLIENT_X CLIENT_Y CLIENT_W CLIENT_H < <(client_geometry)
    framed
    [ "$outer" = "$1" ]
}
for option in -geometry -qwindowgeometry; do
    launch "$program" "$option" 400x300+10+10
    wait_until 10 framed_as "${Form1_Width}x$Form1_Height+10+10" ||
        die "with $option 400x300+10+10 the framed window is $outer, expected ${Form1_Width}x$Form1_Height+10+10"
    wm_close
    expect_exit_0 10 "with $option"
done

# Clicks made while openbox holds the pointer, as it does for a moment at each click in a
# window, each land where they were made: openbox is stopped, Start is clicked, and openbox
# goes on only once the server holds the click's release back for it (the button shows down);
# Pause is clicked right after Start.
launch "$program" --pace "$E2E_PACE"
kill -STOP "$OPENBOX_PID"
{ press_start; press_pause; } & clicks=$!
wait_until 10 button_down || die "Start's click was not held while openbox was stopped"
kill -CONT "$OPENBOX_PID"
wait "$clicks" || die "the clicks made while openbox held the pointer failed"
await_flags 0101 "Start, then Pause, clicked while openbox held the pointer"
choose_exit
expect_exit_0 10 "after clicks made while openbox held the pointer"

echo "PASS: the window as described and named; $runs close requests and destructions in every run state, a full run, arguments, and clicks made while the window manager held the pointer, each ended with exit code 0"
