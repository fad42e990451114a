#!/usr/bin/env bash
# The real program on Wayland, driven by real keys and clicks: Weston runs as a window of the
# tests' X desktop (its X11 back end, since headless Weston has no keyboard or mouse), and
# xdotool's keys and clicks on that window reach the program through Weston's seat as they
# reach it from a person's keyboard and mouse. What the keys do is read over the accessibility
# bus (reader.py): the keyboard table, then every close request the program can get from
# Weston, in each run state, then a resize by the frame; each close must end the program with
# exit code 0. (Weston 10 has no close request of its own to send a window, as a taskbar
# would, nor a binding for Alt+F4.) Then pastes from Weston's clipboard and primary selection,
# which no program owns, by the keys and a middle click, with no run and mid-run.
# Usage: wayland_input.sh <path to thread-sample>

source "$(dirname "$0")/wayland.sh"
program=$1
pace=50  # lines a second, so that a run lasts far longer than any row of keys
accessible_desktop "$program"
start_weston wl-x --backend=x11-backend.so --use-pixman --width=640 --height=480
WINDOW=$(xdotool search --class '^Weston Compositor$' | head -n1)
[ -n "$WINDOW" ] || die "Weston's window is not on the X desktop"
# Weston gives its seat's keyboard to its windows only while its own window has X's focus.
xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1 || true
read -r OUTPUT_X OUTPUT_Y _ _ < <(client_geometry)

# Starts the program on Weston and finds where its inside is on the X screen, for desktop.sh's
# clicks; Qt's title bar is above it, and its frame is as wide at the bottom as at the sides.
launch_on_weston() {
    launch_wayland wl-x "$program" --pace "$pace"
    reader wait 1000 Button1 || die "the window did not open with the focus on Start"
    local width height side
    read -r width height < <(reader size)
    side=$(((WL_WIDTH - width) / 2))
    TITLE_BAR=$((WL_HEIGHT - height - side))
    CLIENT_X=$((OUTPUT_X + WL_LEFT + side)) CLIENT_Y=$((OUTPUT_Y + WL_TOP + TITLE_BAR))
}

# Weston puts its pointer where the X pointer enters its window and then follows the X
# pointer's moves by how far each goes; until the pointer first enters, it follows from the
# wrong place. So each click brings the pointer in from outside Weston's window to its point,
# and waits until Weston's own pointer is there.
weston_pointer_at() {  # x y on the X screen
    local x=$(($1 - OUTPUT_X)) y=$(($2 - OUTPUT_Y))
    xdotool mousemove 0 0 mousemove "$1" "$2"
    # Weston's cursor, drawn around its pointer: "position: (x1, y1) -> (x2, y2)".
    WAYLAND_DISPLAY=wl-x weston-debug scene-graph 2>/dev/null | awk -v x="$x" -v y="$y" '
        /role wl_pointer-cursor/ { cursor = 1; next }
        cursor && /position:/ { sub(/->/, " "); gsub(/[^0-9-]+/, " "); split($0, p, " ")
            found = p[1] <= x && x <= p[3] && p[2] <= y && y <= p[4]; exit }
        END { exit !found }'
}

click_at() {  # x y on the X screen [button, the left one unless told]
    wait_until 10 weston_pointer_at "$1" "$2" || die "Weston's pointer did not come to $1, $2"
    xdotool click --delay 1 "${3:-1}"
    settle_click
}

# desktop.sh's click, made so: clicks a point of the window's inside.
click() {
    click_at $((CLIENT_X + $1)) $((CLIENT_Y + $2)) "${3:-1}"
}

# The close box: the right-most button of Qt's title bar.
click_qt_close_box() {
    click_at $((OUTPUT_X + WL_LEFT + WL_WIDTH - 17)) $((OUTPUT_Y + WL_TOP + TITLE_BAR / 2))
}

closed() {
    expect_exit_0 10 "$1"
    [ ! -s "$E2E_TMP/app.log" ] || die "$1: the program said: $(cat "$E2E_TMP/app.log")"
}

# The keyboard table that window_test goes through too (tests/keyboard.table), in xdotool's
# names for the keys; its rows that wait for a run's end are left out (a paced run lasts 100 s).
declare -A keysym=([Space]=space [Enter]=Return [Esc]=Escape [Tab]=Tab [Shift+Tab]=shift+Tab [F10]=F10 [Alt]=alt)
trim() { sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$1"; }
rows=0
while IFS='|' read -r -u 3 name typed flags focus closes; do
    case $name in "#"* | "") continue ;; esac
    name=$(trim "$name") flags=$(trim "$flags") focus=$(trim "$focus") closes=$(trim "$closes")
    read -r -a typed <<<"$typed"
    case " ${typed[*]} " in *" End "*) continue ;; esac
    xdotool_keys=()
    for key in "${typed[@]}"; do
        [ -n "${keysym[$key]:-}" ] || die "keyboard.table: no such key '$key' (row '$name')"
        xdotool_keys+=("${keysym[$key]}")
    done
    # The interval after Stop in a run lasts until the worker's next line; its end row follows.
    [ "$flags" = 1010 ] && flags=1000
    launch_on_weston
    [ ${#xdotool_keys[@]} -eq 0 ] || keys "${xdotool_keys[@]}"
    rows=$((rows + 1))
    if [ "$closes" -gt 0 ]; then
        closed "$name (keys ${typed[*]})"
        continue
    fi
    reader wait "$flags" "$focus" || die "$name (keys ${typed[*]}): expected $flags with the focus on $focus"
    choose_exit
    closed "$name (keys ${typed[*]}), then $Exit1_Caption clicked"
done 3<"$(dirname "$0")/../keyboard.table"
[ "$rows" -gt 0 ] || die "keyboard.table has no rows for this test"

# Every close request Weston can pass on, in each run state reached with the mouse.
requests=0
for state in idle running paused; do
    for request in exit-item close-box f10-enter alt-space; do
        launch_on_weston
        case $state in
        running | paused)
            press_start
            reader wait 0110 || die "$state: Start clicked did not start a run"
            ;;&
        paused)
            press_pause
            reader wait 0101 || die "$state: Pause clicked did not hold the run"
            ;;
        esac
        case $request in
        exit-item) choose_exit ;;
        close-box) click_qt_close_box ;;
        f10-enter) keys F10 Return ;;
        alt-space) keys alt space ;;
        esac
        closed "$state, $request"
        requests=$((requests + 1))
    done
done

# The user makes the window smaller by dragging its frame's corner: it stays so, and the
# program goes on. (Weston may see the first move before Qt has asked it to resize, so the
# drag goes on until the window is smaller, not by an exact amount.)
launch_on_weston
corner_x=$((OUTPUT_X + WL_LEFT + WL_WIDTH - 2)) corner_y=$((OUTPUT_Y + WL_TOP + WL_HEIGHT - 2))
wait_until 10 weston_pointer_at "$corner_x" "$corner_y" || die "Weston's pointer did not come to the frame's corner"
xdotool mousedown 1
drag=40
dragged_smaller() {
    drag=$((81 - drag))  # 40 and 41 pixels by turns, so that each try moves the pointer
    xdotool mousemove $((corner_x - drag)) $((corner_y - drag))
    wayland_window wl-x && [ "$WL_WIDTH" -lt "$Form1_Width" ] && [ "$WL_HEIGHT" -lt "$Form1_Height" ]
}
wait_until 10 dragged_smaller || die "dragging the frame's corner left the window at ${WL_WIDTH}x$WL_HEIGHT"
xdotool mousemove $((corner_x - 40)) $((corner_y - 40)) mouseup 1
settle_click
# Weston and the program take the drag's last moves before the clicks that follow: the size
# after one click has settled, and must be the same after the next.
press_start
reader wait 0110 || die "after the resize, Start clicked did not start a run"
wayland_window wl-x
smaller="${WL_WIDTH}x$WL_HEIGHT"
press_stop  # Pause, on the right, is under the scroll bar now
reader wait 1000 || die "after the resize, Stop clicked did not end the run"
wayland_window wl-x
[ "${WL_WIDTH}x$WL_HEIGHT" = "$smaller" ] || die "the window went from $smaller to ${WL_WIDTH}x$WL_HEIGHT"
choose_exit
closed "after resizing"

# Pasting from a clipboard and a primary selection that no program owns: Ctrl+V, Shift+Insert,
# a middle click in the list (at its middle, below the buttons) and the Paste of its context
# menu (P, its underlined letter; Escape closes the menu if Paste was disabled), with no run
# and mid-run. The program goes on, and the list holds nothing but the count. A Tab after them
# moves the focus out of the list once they have all been handled.
counted() {
    local text lines
    text=$(reader list)
    lines=$(printf '%s\n' "$text" | wc -l)
    [ "$text" = "$(seq 0 $((lines - 1)))" ] && [ "$lines" -ge "${1:-1}" ]
}
# Whether Weston shows a popup of the program (the list's context menu), and whether none.
popup_shown() {
    local scene
    scene=$(WAYLAND_DISPLAY=wl-x weston-debug scene-graph 2>/dev/null) || return 1
    grep -qF "(role xdg_popup, PID $APP_PID, " <<<"$scene"
}
popup_gone() {
    local scene
    scene=$(WAYLAND_DISPLAY=wl-x weston-debug scene-graph 2>/dev/null) || return 1
    grep -qF "(role xdg_toplevel, PID $APP_PID, " <<<"$scene" && ! grep -qF "(role xdg_popup, PID $APP_PID, " <<<"$scene"
}
pastes_failed() { # <what>
    die_if_ended "$1"
    die "$1: the program did not take the keys after the pastes"
}
launch_on_weston
for state in idle running; do
    flags=1000 next=Button1
    if [ "$state" = running ]; then
        press_start
        reader wait 0110 || die "Start clicked did not start a run"
        flags=0110 next=Button2
    fi
    click_control Memo1
    reader wait "$flags" Memo1 || die "$state: a click in the list did not give it the focus"
    keys ctrl+v shift+Insert
    click_control Memo1 2
    # The menu's keys are typed once Weston shows the menu, and the Tab once the menu has gone,
    # so that each key reaches the surface it is meant for however late the program is.
    click_control Memo1 3
    wait_until 10 popup_shown || die "$state: a right click in the list did not open its context menu"
    keys p Escape
    wait_until 10 popup_gone || die "$state: the list's context menu did not close after Escape"
    keys Tab
    reader wait "$flags" "$next" || pastes_failed "$state"
    if [ "$state" = idle ]; then
        [ -z "$(reader list)" ] || die "$state: pasting from the empty clipboard left '$(reader list)' in the list"
    else
        counted 2 || die "$state: pasting from the empty clipboard changed the list: $(reader list | head -c 300)"
    fi
done
choose_exit
closed "after pastes from the empty clipboard"

echo "PASS: $rows rows of the keyboard table and $requests close requests in every run state, through Weston's seat, the window made $smaller by its frame, and pastes from the empty clipboard with no run and mid-run; each ended with exit code 0"
