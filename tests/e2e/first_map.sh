#!/usr/bin/env bash
# The window opens once, framed, at its final place and size, and is shown at no other,
# watched from the window manager's side (first_map_watch), at 1x and at 2x.
# Usage: first_map.sh <first_map_watch> <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
watch=$1
program=$2
read_form "$program"
E2E_SCREEN=2048x1536x24
start_desktop

# At 1x as described: the outer size, frame included, at the described place.
"$watch" "${Form1_Width}x$Form1_Height+$Form1_Left+$Form1_Top" "$program"
# At 2x the frame is a whole number of screen pixels wide, which is not always a whole number
# of logical ones: the outer size is twice the described one only to within a pixel or two.
QT_SCALE_FACTOR=2 "$watch" - "$program"
