# A private X desktop for the end-to-end tests and the benchmark: Xvfb with the openbox window
# manager, a session bus of its own, and helpers to find the sample's window, click it and
# close it as a person would, and to read it as a screen reader does (reader.py). Sourced by
# the end-to-end tests (tests/e2e) and by the benchmark's scripts (bench/).

set -euo pipefail

HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HARNESS_DIR/fail.sh"
source "$HARNESS_DIR/bus.sh"
# The tests' Python scripts import reader.py from here.
export PYTHONPATH=$HARNESS_DIR${PYTHONPATH:+:$PYTHONPATH}

# The sample's form as its description gives it, in the variables that form-facts writes
# (tests/FormFacts.cpp): Form1_Caption, Form1_Width, Button1_Left, Button1_Caption, Exit1_Caption
# and so on, in Qt's logical pixels. CTest names the file in SAMPLE_FORM; a script run by hand
# takes the one in the build tree of the program it is given. reader.py reads the same file.
read_form() { # <program>
    local beside
    if [ -z "${SAMPLE_FORM:-}" ]; then
        for beside in "$(dirname "$1")/tests" "$(dirname "$1")"; do
            if [ -r "$beside/sample-form.sh" ]; then
                SAMPLE_FORM=$beside/sample-form.sh
                break
            fi
        done
    fi
    [ -r "${SAMPLE_FORM:-}" ] ||
        die "no sample-form.sh (the sample's form as the tests read it) beside $1 or in its tests/: build the tests first"
    SAMPLE_FORM=$(realpath "$SAMPLE_FORM")
    export SAMPLE_FORM
    # shellcheck disable=SC1090
    source "$SAMPLE_FORM"
    APP_NAME=$(basename "$1")  # the program's name on the accessibility bus, until launch says otherwise
}

# The opening of a test that reads the program's window over the accessibility bus: the
# program's form (read_form), the desktop (start_desktop) and the accessibility bus on it
# (switch_on_accessibility). Set E2E_SCREEN before it for another screen.
accessible_desktop() { # <program>
    read_form "$1"
    start_desktop
    switch_on_accessibility
}

# E2E_SCREEN, if set, is the screen's size and depth, as Xvfb takes it: 1024x768x24 otherwise.
start_desktop() {
    E2E_TMP=$(mktemp -d)
    trap stop_desktop EXIT
    # The desktop's private runtime directory (mktemp makes it for this user alone), as a
    # session gives one to every program in it, the window manager included; without one Qt
    # makes its own in /tmp and says so at every start.
    export XDG_RUNTIME_DIR="$E2E_TMP"
    # A desktop session's locale is a UTF-8 one. Outside one (a fresh minimal system has no
    # locale set) Qt takes C.UTF-8 itself and says so at every start: take it here.
    [ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
    start_x
    unset WAYLAND_DISPLAY  # the program is to open its window here, not on a Wayland desktop
    # openbox runs the --startup command once it manages the screen.
    openbox --startup "touch $E2E_TMP/wm-ready" >"$E2E_TMP/openbox.log" 2>&1 &
    OPENBOX_PID=$!
    wait_until 10 test -e "$E2E_TMP/wm-ready" || die "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
    # The tests send keys with xdotool; where it is not installed, no key is sent.
    if command -v xdotool >/dev/null; then
        settle_keyboard
    fi
}

# The X server, on the first free display number from :100 up: well above the numbers a person's
# own session and the X servers it starts take (:0, :1, ...), so that a test never takes the
# one a session is about to. The server itself claims its number (its lock file
# /tmp/.X<n>-lock and its sockets), so of two tests that start at once each gets its own; a
# server that finds its number taken says so and ends, and the next number is tried.
start_x() {
    local display displayfd
    for ((display = 100; display < 400; display++)); do
        : >"$E2E_TMP/display"
        exec {displayfd}>"$E2E_TMP/display"
        Xvfb ":$display" -displayfd "$displayfd" -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp \
            >"$E2E_TMP/xvfb.log" 2>&1 &
        XVFB_PID=$!
        exec {displayfd}>&-
        wait_until 10 sh -c "test -s '$E2E_TMP/display' || ! kill -0 $XVFB_PID || grep -q ' Z ' /proc/$XVFB_PID/stat"
        if [ -s "$E2E_TMP/display" ]; then
            export DISPLAY=":$display"
            return
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
        grep -q -E 'already (active|running)' "$E2E_TMP/xvfb.log" || die "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
    done
    die "Xvfb found no free display number from :100 to :399"
}

# The first key that reaches the server once openbox runs makes the server tell every client
# that the keyboard's map has changed; openbox then drops its key bindings and takes them
# again, and a key that comes in between (Alt+F4) passes it by. So the first key is sent
# here, and the keyboard is settled once openbox has carried out a request made after it,
# since it handles what it is sent in order: a new number of desktops.
settle_keyboard() {
    xdotool key shift || die "xdotool cannot send keys to the X server"
    local desktops
    desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')
    desktops=$((desktops == 1 ? 2 : 1))
    wmctrl -n "$desktops"
    wait_until 10 sh -c "xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= $desktops\$'" ||
        die "openbox did not answer: $(cat "$E2E_TMP/openbox.log")"
}

stop_desktop() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    stop_session_bus
    kill ${OPENBOX_PID:-} ${XVFB_PID:-} 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$E2E_TMP"
}

# The program of a command line as launch takes it ("env --default-signal X=1 program ...",
# "prlimit --as=N program ..."): its first word that is neither env nor prlimit, nor an option
# of theirs, nor an assignment.
program_of() {
    local word
    for word in "$@"; do
        case $word in env | prlimit | -* | *=*) ;; *) echo "$word"; return ;; esac
    done
}

# Starts the program and waits until its window is mapped and has its frame. The form is read
# from the program's build tree (read_form) if the test has not read it yet.
launch() {
    local started
    started=$(program_of "$@")
    [ -n "${Form1_Caption:-}" ] || read_form "$started"
    "$@" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    APP_NAME=$(basename "$started")
    WINDOW=
    wait_until 15 find_window || die "no window '$Form1_Caption' appeared; the program said: $(cat "$E2E_TMP/app.log")"
    wait_until 10 sh -c "xprop -id $WINDOW _NET_FRAME_EXTENTS | grep -q =" || die "the window got no frame"
    xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1 || true
    read -r CLIENT_X CLIENT_Y CLIENT_W CLIENT_H < <(client_geometry)
    read -r FRAME_L FRAME_R FRAME_T FRAME_B < <(xprop -id "$WINDOW" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
}

find_window() {
    WINDOW=$(xdotool search --onlyvisible --name "^$Form1_Caption\$" 2>/dev/null | head -n1)
    [ -n "$WINDOW" ]
}

client_geometry() {
    xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Starts the desktop's session bus (bus.sh), and switches the accessibility bus on, as a
# screen reader does when it starts; after start_desktop, before the program starts. The
# accessibility bus's socket goes into this test's own $XDG_RUNTIME_DIR (start_desktop's),
# not the one in the home directory that every other session bus on the machine would share.
switch_on_accessibility() {
    start_session_bus "$E2E_TMP"
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.UpdateActivationEnvironment \
        "{'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'DISPLAY': '$DISPLAY'}" >/dev/null ||
        die "the session bus did not take the test's environment"
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<true>" >/dev/null ||
        die "the accessibility bus could not be switched on"
    local address
    address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress)
    case $address in *"$XDG_RUNTIME_DIR"/*) ;; *) die "the accessibility bus is not this test's own: $address" ;; esac
    E2E_ACCESSIBLE=1
}

# A key of a desktop entry: desktop_key FILE KEY, of the entry itself; desktop_key FILE KEY GROUP,
# of another group ("Desktop Action slow-motion").
desktop_key() {
    awk -v k="$2" -v g="[${3:-Desktop Entry}]" '/^\[/ {in_group = ($0 == g)} in_group && index($0, k "=") == 1 {print substr($0, length(k) + 2)}' "$1"
}

# What a program that should have ended is doing: whether its window is still there, and
# where each of its threads is (with gdb, if it is installed; else the kernel's view).
still_running_report() {
    if xdotool search --onlyvisible --name "^$Form1_Caption\$" >/dev/null 2>&1; then
        echo "its window is still open, its client area at $(client_geometry) (at $CLIENT_X $CLIENT_Y $CLIENT_W $CLIENT_H when it opened)"
    else
        echo "its window is gone"
    fi
    echo "it said: $(cat "$E2E_TMP/app.log")"
    if command -v gdb >/dev/null; then
        timeout 60 gdb -p "$APP_PID" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)'
    else
        local task
        for task in /proc/"$APP_PID"/task/*; do
            echo "thread $(cat "$task/comm"): $(cat "$task/wchan" 2>/dev/null)"
        done
    fi
}

# Waits for the program to end; fails unless it ends within $1 seconds with exit code 0.
expect_exit_0() {
    local seconds=$1 what=$2
    if ! wait_until "$seconds" sh -c "! kill -0 $APP_PID"; then
        die "$what: the program was still running after ${seconds}s; $(still_running_report)"
    fi
    local rc=0
    wait "$APP_PID" || rc=$?
    APP_PID=
    [ "$rc" -eq 0 ] || die "$what: exit code $rc; the program said: $(cat "$E2E_TMP/app.log")"
    if grep -q -E 'Sanitizer|runtime error|QObject::|ASSERT' "$E2E_TMP/app.log"; then
        die "$what: the program reported: $(cat "$E2E_TMP/app.log")"
    fi
}

# Fails if the program has ended, naming its exit code and what it said; else returns, for
# the caller to name the failure it saw.
die_if_ended() { # <what>
    kill -0 "$APP_PID" 2>/dev/null && return 0
    local rc=0
    wait "$APP_PID" || rc=$?
    APP_PID=
    die "$1: the program ended with exit code $rc; it said: $(cat "$E2E_TMP/app.log")"
}

# xdotool moves the pointer at once (XWarpPointer), but it sends presses, releases and keys
# as input (XTEST), which the X server holds back while a client's grab freezes the pointer:
# openbox takes the pointer for a moment at each click in a window, to focus and raise it. A
# move sent before openbox lets go overtakes the click's release, which then lands where the
# pointer has gone: the click is lost, and with it at times the next one. So every click waits
# until the server has carried out its release, before anything else is sent.
settle_click() {
    wait_until 10 "$HARNESS_DIR/buttons_up.py" || die "the mouse button was still down 10 s after a click"
}

# Whether the X server shows a mouse button down (a press carried out, its release not yet).
button_down() {
    local rc=0
    "$HARNESS_DIR/buttons_up.py" || rc=$?
    [ "$rc" -eq 1 ]
}

# Clicks a point of the window's client area (the menu bar is at its top). xdotool waits
# 100 ms after a click unless told otherwise, which would only slow the tests down.
click() {
    click_screen $((CLIENT_X + $1)) $((CLIENT_Y + $2))
}

# Clicks a point of the screen.
click_screen() {
    xdotool mousemove "$1" "$2" click --delay 1 1
    settle_click
}

# The controls lie where the description puts them, below the menu bar at the top of the
# window's client area. The menu bar is about E2E_MENU_BAR pixels high: a click at a control's
# centre hits it for any menu bar within half the control's height of that.
E2E_MENU_BAR=19

# Clicks a control of the description (Button1 ... Memo1) at its centre; with a mouse button
# other than the left one where the test's click takes one (wayland_input.sh's).
click_control() { # <name> [button]
    local left=${1}_Left top=${1}_Top width=${1}_Width height=${1}_Height
    click $((${!left} + ${!width} / 2)) $((E2E_MENU_BAR + ${!top} + ${!height} / 2)) ${2:+"$2"}
}

press_start()  { click_control Button1; }
press_stop()   { click_control Button2; }
press_pause()  { click_control Button3; }
press_resume() { click_control Button4; }
# The menu bar's one item, at its left end; at the given scale.
choose_exit()  { click $((14 * ${1:-1})) $((9 * ${1:-1})); }

# The close box: the right-most button of openbox's title bar.
click_close_box() {
    click_screen $((CLIENT_X + CLIENT_W + FRAME_R - 11)) $((CLIENT_Y - FRAME_T + FRAME_T / 2))
}

alt_f4() {
    xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
}

# Keys typed into the window, one keystroke after the other: "alt space" is Alt pressed and
# released on its own, then Space.
keys() {
    xdotool windowactivate --sync "$WINDOW" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers --delay 50 "$@"
}

# How a taskbar or pager closes a window: it asks the window manager.
wm_close() {
    wmctrl -i -c "$WINDOW"
}

# The pace of a run that a test brings into a state (Running, Paused, just after Stop) and
# acts on: 50 lines a second, so a run lasts 100 s. A press through the X server or the
# accessibility bus lands within a fraction of a second even on a loaded machine, so the run
# cannot end before the test's next press; the tests stop or close such a run, never wait for
# its end. Tests of the unpaced program are those where its speed is the point.
E2E_PACE=50

# What a screen reader finds of the program: reader.py's commands, for the program that launch
# started (or read_form named). The tests that read it switch accessibility on first
# (switch_on_accessibility, or accessible_desktop). A failure of reader.py names the line of
# the test that ran it.
reader() {
    [ -n "${E2E_ACCESSIBLE:-}" ] ||
        die "this test reads the window over the accessibility bus: it calls switch_on_accessibility after start_desktop"
    E2E_CALLED_FROM="$(where)" /usr/bin/python3 "$HARNESS_DIR/reader.py" "$APP_NAME" "$@"
}

# The four buttons' enabled flags, Start to Resume ("1000" is Idle, "0110" Running, "0101"
# Paused), as the accessibility bus tells them.
button_flags() { reader flags; }

# Whether the buttons show the flags, a pattern as "10.0".
flags_are() { [[ "$(button_flags)" =~ ^$1$ ]]; }

# Waits until the buttons show the flags, a pattern, for at most 20 s.
await_flags() { # <pattern> <what>
    reader wait "$1" || die "$2: the buttons show $(button_flags), expected $1"
}

# The darkest grey level (0 black .. 255 white) in a rectangle of a picture.
darkest() { # <picture> <x> <y> <width> <height>
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format '%[fx:int(minima*255)]' info:
}

# Whether a rectangle of the client area, given at 1x, shows anything black (text) at the
# given scale.
shows_ink() { # <x> <y> <width> <height> [scale]
    local scale=${5:-1} picture=$E2E_TMP/ink.png
    timeout 10 import -silent -window "$WINDOW" "$picture" || return 1
    [ "$(darkest "$picture" $(($1 * scale)) $(($2 * scale)) $(($3 * scale)) $(($4 * scale)))" -lt 60 ]
}

# Brings a freshly opened window of a paced program into a run state by clicking, each press
# only once the one before it has landed.
into_state() {
    case $1 in
    idle) ;;
    running)
        press_start
        await_flags 0110 "Start"
        ;;
    paused)
        into_state running
        press_pause
        await_flags 0101 "Pause"
        ;;
    stopped)  # just after Stop: Start is given back at once, and the worker ends at its next line
        into_state running
        press_stop
        await_flags 10.0 "Stop"
        ;;
    *) die "no run state '$1'" ;;
    esac
}

close_by() {
    case $1 in
    close-box) click_close_box ;;
    alt-f4) alt_f4 ;;
    exit-item) choose_exit ;;
    wm-close) wm_close ;;
    f10-enter) keys F10 Return ;;
    alt-space) keys alt space ;;
    destroyed) xdotool windowclose "$WINDOW" ;;  # another X client destroys the window
    *) die "no close request '$1'" ;;
    esac
}
