#!/usr/bin/env bash
# The window opens once, framed, at its final place and size, and is shown at no other,
# watched from the window manager's side (first_map_watch), at 1x and at 2x. It opens on the
# screen: at the described place where the window fits there, else moved into the work area as
# little as it needs, and always at the form's size; a window larger than the work area keeps
# its top left corner, with the title bar, in it. So it does on screens smaller than the form
# expects, in a work area that panels leave, and placed by -geometry and -qwindowgeometry.
# Usage: first_map.sh <first_map_watch> <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
watch=$1
program=$2
read_form "$program"
W=$Form1_Width H=$Form1_Height L=$Form1_Left T=$Form1_Top
E2E_SCREEN=2048x1536x24
start_desktop

# At 1x as described: the outer size, frame included, at the described place.
"$watch" "${W}x$H+$L+$T" "$program"
# At 2x the frame is a whole number of screen pixels wide, which is not always a whole number
# of logical ones: the outer size is twice the described one only to within a pixel or two.
QT_SCALE_FACTOR=2 "$watch" - "$program"

# The work area as the window manager announces it to the programs (_NET_WORKAREA), for
# every desktop: x, y, width and height, or the whole screen.
work_area() { # <x,y,w,h>
    local desktops area=$1 all
    desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')
    all=$area
    for ((i = 1; i < desktops; i++)); do all="$all,$area"; done
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$all"
}

# Each case: the screen, its work area, the program's arguments and the framed window's
# place and size. A work area of 0,40,1024,460 is what panels 40 pixels high at the top and
# at the bottom of the screen leave.
size=${W}x$H
cases=(
    "640x480|0,0,640,480||$size+$L+$((480 - H))"
    "320x200|0,0,320,200||$size+$((320 - W))+0"
    "1024x768|0,40,1024,460||$size+$L+$((500 - H))"
    "1024x768|0,0,1024,768|-geometry 400x300+10+10|$size+10+10"
    "1024x768|0,40,1024,460|-qwindowgeometry 400x300+10+10|$size+10+40"
    "1024x768|0,40,1024,460|-geometry +2000000000+2000000000|$size+$((1024 - W))+$((500 - H))"
    "640x480|0,0,640,480|-geometry -0-0|$size+$((640 - W))+$((480 - H))"
    "320x200|0,0,320,200|-qwindowgeometry +2000000000+2000000000|$size+$((320 - W))+0"
)
screen=
for case in "${cases[@]}"; do
    IFS='|' read -r wanted area arguments expected <<<"$case"
    if [ "$wanted" != "$screen" ]; then
        stop_desktop
        screen=$wanted
        E2E_SCREEN=${screen}x24
        start_desktop
    fi
    work_area "$area"
    # shellcheck disable=SC2086 # the arguments are words
    "$watch" "$expected" "$program" $arguments || die "on a $screen screen with the work area $area${arguments:+ and $arguments}"
done
echo "PASS: mapped once at the described place and size, and in ${#cases[@]} cases of small screens, work areas and -geometry inside the work area at the form's size"
