#!/usr/bin/env bash
# Pictures of the real program in the middle of a run, at 1x and 2x scale, as a window
# manager frames it: screenshot-1x.png and screenshot-2x.png in the given directory.
# Started and paused from the keyboard (Space on Start, then Tab, Tab and Enter on Pause), so
# the count stands still for the picture.
#   tests/e2e/screenshots.sh build/default/thread-sample .     the README's pictures
# Usage: screenshots.sh <path to thread-sample> <directory>

source "$(dirname "$0")/desktop.sh"
program=$1
directory=$2
E2E_SCREEN=2048x1536x24
start_desktop

declare -A outer_width outer_height
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale launch "$program"
    keys space Tab Tab Return
    # Paused: the Resume button's caption turns black.
    is_resume_enabled() { [ "$(darkest $((85 * scale)) $((56 * scale)) $((65 * scale)) $((14 * scale)))" -lt 60 ]; }
    wait_until 10 is_resume_enabled || die "at ${scale}x the run was not paused from the keyboard"
    picture=$directory/screenshot-${scale}x.png
    width=$((CLIENT_W + FRAME_L + FRAME_R)) height=$((CLIENT_H + FRAME_T + FRAME_B))
    import -silent -window root -crop "${width}x${height}+$((CLIENT_X - FRAME_L))+$((CLIENT_Y - FRAME_T))" +repage "$picture"
    # The list holds lines of digits: it is not one blank colour.
    colours=$(convert "$picture" -crop "$((140 * scale))x$((90 * scale))+$((FRAME_L + 6 * scale))+$((FRAME_T + 90 * scale))" -format '%k' info:)
    [ "$colours" -gt 4 ] || die "at ${scale}x the list looks empty ($colours colours)"
    outer_width[$scale]=$width outer_height[$scale]=$height
    choose_exit_scaled() { click $((14 * scale)) $((9 * scale)); }
    choose_exit_scaled
    expect_exit_0 10 "at ${scale}x"
done
# The framed window at 2x is the one at 1x twice over, give or take the rounding of a frame
# that the window manager draws at the screen's own scale.
for dimension in width height; do
    declare -n size=outer_$dimension
    [ $((size[2] - 2 * size[1])) -le 2 ] && [ $((2 * size[1] - size[2])) -le 2 ] ||
        die "the framed window's $dimension is ${size[1]} at 1x but ${size[2]} at 2x"
done
echo "PASS: $directory/screenshot-1x.png and screenshot-2x.png, mid-run, paused from the keyboard"
