#!/usr/bin/env bash
# Pictures of the program in the middle of a run, paused, at 1x and 2x scale, as a window
# manager frames it: screenshot-1x.png and screenshot-2x.png. Both show the same moment of the
# same run: a paced run of thread-sample-held (the real program, whose worker waits at the
# tests' gate once it has written line $line), started and paused from the keyboard (Space on
# Start, then Tab, Tab and Enter on Pause), each key seen over the accessibility bus to land
# before the next. The pictures are checked to agree: the list holds the same lines, 0 to
# $line, and shows them in the same rows at both scales.
#   tests/e2e/screenshots.sh build/default/tests/thread-sample-held            into build/default/tests
#   tests/e2e/screenshots.sh --readme build/default/tests/thread-sample-held   the README's own pictures
# Usage: screenshots.sh [--readme] <path to thread-sample-held> [directory, default: the program's]

source "$(dirname "$0")/../../harness/desktop.sh"
readme=false
if [ "${1:-}" = --readme ]; then
    readme=true
    shift
fi
[ $# -ge 1 ] || die "usage: screenshots.sh [--readme] <path to thread-sample-held> [directory]"
program=$1
if $readme; then
    [ $# -eq 1 ] || die "--readme writes into the checkout, beside the README; it takes no directory"
    directory=$(cd "$(dirname "$0")/../.." && pwd)
else
    directory=${2:-$(dirname "$program")}
fi
[ -d "$directory" ] || die "no directory $directory"
export HOLD_AFTER_LINE=2500  # the middle of a run of 0 to 5000
line=$HOLD_AFTER_LINE
pace=5000                    # lines a second: the run reaches the line in half a second
E2E_SCREEN=2048x1536x24
accessible_desktop "$program"

# The rows of the list's inside that hold ink, as runs "first-last", in pixels of the picture.
list_box() { # <scale>: the list's inside, as crop geometry of a framed picture
    echo "$(((Memo1_Width - 12) * $1))x$(((Memo1_Height - 12) * $1))+$((FRAME_L + (Memo1_Left + 6) * $1))+$((FRAME_T + (E2E_MENU_BAR + Memo1_Top + 6) * $1))"
}
ink_rows() { # <picture> <scale>
    convert "$1" -crop "$(list_box "$2")" +repage -colorspace Gray -threshold 50% -negate -scale "1x$(((Memo1_Height - 12) * $2))!" \
        -depth 8 txt:- | awk -F'[,:]' 'NR > 1 { ink = ($0 !~ /#000000|gray\(0\)/) }
        NR > 1 && ink && !on { start = $2; on = 1 } NR > 1 && !ink && on { print start "-" $2 - 1; on = 0 }
        END { if (on) print start "-" $2 }'
}
# Whether the window shows Pause disabled and Resume enabled: their captions grey and black.
shows_paused() { # <scale>
    local y=$((E2E_MENU_BAR + Button3_Top + 6)) h=$((Button3_Height - 12))
    ! shows_ink $((Button3_Left + 6)) "$y" $((Button3_Width - 12)) "$h" "$1" &&
        shows_ink $((Button4_Left + 6)) $((E2E_MENU_BAR + Button4_Top + 6)) $((Button4_Width - 12)) $((Button4_Height - 12)) "$1"
}

declare -A outer_width outer_height rows
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale launch "$program" --pace "$pace"
    keys space
    await_flags 0110 "at ${scale}x, Space on Start"
    reader wait-lines $((line + 1)) || die "at ${scale}x the run never reached line $line"
    keys Tab Tab Return
    await_flags 0101 "at ${scale}x, Enter on Pause"
    # The run is held at the gate and paused: the list holds 0 to $line and nothing more.
    [ "$(reader list | tail -n1)" = "$line" ] && [ "$(reader lines)" -eq $((line + 1)) ] ||
        die "at ${scale}x the paused list ends at '$(reader list | tail -n1)' ($(reader lines) lines), not at $line"
    # What the bus tells comes before what is painted: the picture is taken once the buttons
    # are drawn as paused.
    wait_until 10 shows_paused "$scale" || die "at ${scale}x the window was not drawn paused"
    picture=$E2E_TMP/screenshot-${scale}x.png
    width=$((CLIENT_W + FRAME_L + FRAME_R)) height=$((CLIENT_H + FRAME_T + FRAME_B))
    import -silent -window root -crop "${width}x${height}+$((CLIENT_X - FRAME_L))+$((CLIENT_Y - FRAME_T))" +repage "$picture"
    rows[$scale]=$(ink_rows "$picture" "$scale" | paste -sd ' ')
    [ "$(wc -w <<<"${rows[$scale]}")" -ge 4 ] || die "at ${scale}x the list shows too few lines: rows ${rows[$scale]:-none}"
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
# Both show the same last lines: as many rows of text, each at 2x where it is at 1x, twice over
# (within the few pixels by which a glyph drawn at twice the size is not twice as tall).
read -ra at1 <<<"${rows[1]}"
read -ra at2 <<<"${rows[2]}"
[ ${#at1[@]} -eq ${#at2[@]} ] || die "the list shows ${#at1[@]} rows of text at 1x (${rows[1]}) but ${#at2[@]} at 2x (${rows[2]})"
for ((i = 0; i < ${#at1[@]}; i++)); do
    mid1=$(((${at1[i]%-*} + ${at1[i]#*-}))) mid2=$(((${at2[i]%-*} + ${at2[i]#*-}) / 2))
    [ $((mid2 - mid1)) -le 4 ] && [ $((mid1 - mid2)) -le 4 ] ||
        die "row $((i + 1)) of the list is at ${at1[i]} at 1x but at ${at2[i]} at 2x: the pictures show different lines"
done
# Only pictures that passed, each put in place whole.
for scale in 1 2; do
    cp "$E2E_TMP/screenshot-${scale}x.png" "$directory/.screenshot-${scale}x.png.$$"
    mv "$directory/.screenshot-${scale}x.png.$$" "$directory/screenshot-${scale}x.png"
done
echo "PASS: $directory/screenshot-1x.png and screenshot-2x.png, the same run paused after line $line from the keyboard, ${#at1[@]} rows of the list alike at 1x and 2x"
