#!/usr/bin/env bash
# The real program on Wayland, under headless Weston: it is a Wayland client whenever a
# compositor is there, X or no X, and an X one otherwise or when the user asks for X; its
# app_id is the id of its desktop entry; its window appears at the described outer size from
# its first frame on, with -geometry too, and at scale 2 its buffers are twice that size.
# Closed with 終了 over the accessibility bus (headless Weston has no keyboard or mouse), or by
# SIGTERM, it ends with exit code 0.
# Usage: wayland_window.sh <path to thread-sample> <desktop entry> <path to last-frame-probe>

source "$(dirname "$0")/wayland.sh"
program=$1
id=$(basename "$2" .desktop)
last_frame=$("$3")  # whether the program waits for its window's last frame, with this Qt
accessible_desktop "$program"
size="${Form1_Width}x$Form1_Height"  # the described outer size
start_weston wl-1 --backend=headless-backend.so
start_weston wl-2 --backend=headless-backend.so --scale=2

# At each scale, what the program tells Weston and what Weston shows.
for scale in 1 2; do
    launch_wayland --wire wl-$scale "$program"
    what="at scale $scale"
    [ "$WL_TITLE" = "$Form1_Caption" ] || die "$what: Weston shows the window as '$WL_TITLE', described as '$Form1_Caption'"
    [ "$WL_APP_ID" = "$id" ] || die "$what: Weston has the window's app_id as '$WL_APP_ID', the entry's id is $id"
    [ "${WL_WIDTH}x$WL_HEIGHT" = "$size" ] || die "$what: Weston shows the window as ${WL_WIDTH}x$WL_HEIGHT, expected $size"
    reader wait 1000 || die "$what: the window cannot be read over the accessibility bus"
    reader press Exit1
    expect_exit_0 10 "$what, after $Exit1_Caption"
    # Every frame the program drew, from the first on: one geometry, one buffer size.
    [ "$(told_app_id)" = "$id" ] || die "$what: the program gave the app_id '$(told_app_id)', expected $id"
    [ "$(told_geometry)" = "0, 0, $Form1_Width, $Form1_Height" ] ||
        die "$what: the window's geometry was $(told_geometry | paste -sd ';'), expected 0, 0, $Form1_Width, $Form1_Height alone"
    [ "$(told_buffer_scale)" = "$scale" ] || die "$what: the buffers' scale was $(told_buffer_scale | paste -sd ';'), expected $scale"
    buffer="$((Form1_Width * scale))x$((Form1_Height * scale))"
    [ "$(shown_buffers)" = "$buffer" ] || die "$what: the window showed buffers of $(shown_buffers | paste -sd ';'), expected $buffer alone"
    ! grep '^<- wl_display@1\.error(' "$E2E_TMP/wire.log" || die "$what: Weston found a fault in what the program sent"
done

# -geometry and -qwindowgeometry: the window has the form's size from its first frame on, and
# Weston, not the program, chooses its place.
for option in -geometry -qwindowgeometry; do
    launch_wayland --wire wl-1 "$program" "$option" 400x300+2000000000+2000000000
    what="with $option 400x300+2000000000+2000000000"
    [ "${WL_WIDTH}x$WL_HEIGHT" = "$size" ] || die "$what: Weston shows the window as ${WL_WIDTH}x$WL_HEIGHT, expected $size"
    reader wait 1000 || die "$what: the window cannot be read over the accessibility bus"
    reader press Exit1
    expect_exit_0 10 "$what, after $Exit1_Caption"
    [ "$(told_geometry)" = "0, 0, $Form1_Width, $Form1_Height" ] ||
        die "$what: the window's geometry was $(told_geometry | paste -sd ';'), expected 0, 0, $Form1_Width, $Form1_Height alone"
done

# Closed in the middle of a run, which repaints the window at every line, the program ends
# with exit code 0. Before Qt 6.8.2, Qt's Wayland plugin destroys a frame's callback on a
# thread of its own when the frame has been shown, and on the UI thread when the window is
# hidden with the frame still in flight; when the two cross, the program aborts. There the
# window is hidden only once Weston has shown its last frame, so every frame the window asked
# to be told of has been answered before the program destroys its toplevel or ends, on the
# wire between the program and Weston (workarounds/WaylandLastFrame.h). Weston's answers
# reach the program 30 ms late, as from a busy compositor, so that a program that did not
# wait for them would end with one in flight; well under 100 ms, after which Qt's Wayland
# plugin stops waiting for a frame's answer and the program goes on without it. (A paced run
# of 200 lines a second; three closes with 終了, and one by SIGTERM, sent twice to the proxy,
# which passes it on: the second, which may come while the program waits for its last frame,
# changes nothing.)
for round in 1 2 3 4; do
    launch_wayland --wire=30 wl-1 env --default-signal "$program" --pace 200
    what="closed mid-run ($round of 4)"
    reader wait 1000 || die "$what: the window cannot be read over the accessibility bus"
    reader press Button1
    reader wait 0110 || die "$what: Start did not start a run"
    if [ "$round" -le 3 ]; then
        reader press Exit1
    else
        what="$what by SIGTERM"
        kill -s TERM "$APP_PID"
        kill -s TERM "$APP_PID"
    fi
    expect_exit_0 10 "$what"
    grep -qx '== closed by the program' "$E2E_TMP/wire.log" || die "$what: the program's connection did not end from its side: $(tail -n 3 "$E2E_TMP/wire.log")"
    if [ "$last_frame" = waits ]; then
        in_flight=$(frames_in_flight_at_close)
        [ -z "$in_flight" ] || die "$what: the window was hidden with frames in flight: $in_flight"
    fi
done

# Where the program goes, by what the environment and the command line say: a table of
# variables and options (besides DISPLAY, which is always set) and the display it must choose.
cases=(
    "wayland|WAYLAND_DISPLAY=wl-1|"
    "wayland|WAYLAND_DISPLAY=wl-1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome|"
    "x11||"
    "x11|WAYLAND_DISPLAY=wl-none XDG_SESSION_TYPE=wayland|"
    "x11|WAYLAND_DISPLAY=wl-1 QT_QPA_PLATFORM=xcb|"
    "x11|WAYLAND_DISPLAY=wl-1|-platform xcb"
)
placed() {
    if wayland_window wl-1; then
        WHERE=wayland
    elif find_window; then
        WHERE=x11
    else
        return 1
    fi
}
for case in "${cases[@]}"; do
    IFS='|' read -r expected variables options <<<"$case"
    what="with ${variables:-no Wayland variables}${options:+ and $options}"
    # shellcheck disable=SC2086 # the variables and options are words
    env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u QT_QPA_PLATFORM \
        $variables "$program" $options >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    WHERE=
    wait_until 20 placed || die "$what: no window appeared; the program said: $(cat "$E2E_TMP/app.log")"
    [ "$WHERE" = "$expected" ] || die "$what: the window is on $WHERE, expected $expected"
    if [ "$WHERE" = wayland ]; then
        reader wait 1000 || die "$what: the window cannot be read over the accessibility bus"
        reader press Exit1
    else
        wm_close
    fi
    expect_exit_0 10 "$what"
done

echo "PASS: app_id $id, $size from the first frame, with -geometry too, buffers of $size at scale 1 and twice that at scale 2; closed mid-run 3 times by $Exit1_Caption and once by SIGTERM ($last_frame for the last frame); Wayland chosen in ${#cases[@]} settings as expected; each ended with exit code 0"
