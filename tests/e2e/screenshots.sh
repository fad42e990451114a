#!/usr/bin/env bash
# Pictures of the real program in the middle of a run, at 1x and 2x scale, as a window
# manager frames it: screenshot-1x.png and screenshot-2x.png. Started and paused from the
# keyboard (Space on Start, then Tab, Tab and Enter on Pause), in a paced run that cannot end
# before the keys land, so the count stands still for the picture; each key is seen over the
# accessibility bus to land before the next.
#   tests/e2e/screenshots.sh build/default/thread-sample            into build/default
#   tests/e2e/screenshots.sh --readme build/default/thread-sample   the README's own pictures
# Usage: screenshots.sh [--readme] <path to thread-sample> [directory, default: the program's]

source "$(dirname "$0")/../../harness/desktop.sh"
readme=false
if [ "${1:-}" = --readme ]; then
    readme=true
    shift
fi
[ $# -ge 1 ] || die "usage: screenshots.sh [--readme] <path to thread-sample> [directory]"
program=$1
read_form "$program"
if $readme; then
    [ $# -eq 1 ] || die "--readme writes into the checkout, beside the README; it takes no directory"
    directory=$(cd "$(dirname "$0")/../.." && pwd)
else
    directory=${2:-$(dirname "$program")}
fi
[ -d "$directory" ] || die "no directory $directory"
E2E_SCREEN=2048x1536x24
start_desktop
switch_on_accessibility

declare -A outer_width outer_height
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale launch "$program" --pace "$E2E_PACE"
    keys space
    await_flags 0110 "at ${scale}x, Space on Start"
    # The list holds more lines than it shows, and the picture shows its lowest rows filled,
    # before the run is paused.
    reader wait-lines 20 || die "at ${scale}x the list never filled"
    wait_until 20 shows_ink $((Memo1_Left + 4)) $((E2E_MENU_BAR + Memo1_Top + Memo1_Height * 2 / 3)) \
        $((Memo1_Width / 2)) $((Memo1_Height / 3 - 8)) "$scale" || die "at ${scale}x the list's lowest rows stayed empty"
    keys Tab Tab Return
    await_flags 0101 "at ${scale}x, Enter on Pause"
    picture=$E2E_TMP/screenshot-${scale}x.png
    width=$((CLIENT_W + FRAME_L + FRAME_R)) height=$((CLIENT_H + FRAME_T + FRAME_B))
    import -silent -window root -crop "${width}x${height}+$((CLIENT_X - FRAME_L))+$((CLIENT_Y - FRAME_T))" +repage "$picture"
    # The list holds lines of digits: inside its border it is not one blank colour.
    list="$(((Memo1_Width - 12) * scale))x$(((Memo1_Height - 12) * scale))"
    list+="+$((FRAME_L + (Memo1_Left + 6) * scale))+$((FRAME_T + (E2E_MENU_BAR + Memo1_Top + 6) * scale))"
    colours=$(convert "$picture" -crop "$list" -format '%k' info:)
    [ "$colours" -gt 4 ] || die "at ${scale}x the list looks empty ($colours colours)"
    outer_width[$scale]=$width outer_height[$scale]=$height
    choose_exit "$scale"
    expect_exit_0 10 "at ${scale}x"
done
# The framed window at 2x is the one at 1x twice over, give or take the rounding of a frame
# that the window manager draws at the screen's own scale.
for dimension in width height; do
    declare -n size=outer_$dimension
    [ $((size[2] - 2 * size[1])) -le 2 ] && [ $((2 * size[1] - size[2])) -le 2 ] ||
        die "the framed window's $dimension is ${size[1]} at 1x but ${size[2]} at 2x"
done
# Only pictures that passed, each put in place whole.
for scale in 1 2; do
    cp "$E2E_TMP/screenshot-${scale}x.png" "$directory/.screenshot-${scale}x.png.$$"
    mv "$directory/.screenshot-${scale}x.png.$$" "$directory/screenshot-${scale}x.png"
done
echo "PASS: $directory/screenshot-1x.png and screenshot-2x.png, mid-run, paused from the keyboard"
