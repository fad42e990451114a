# A private Wayland desktop for end-to-end tests: the Weston compositor with its desktop
# shell, headless or as a window on the tests' X desktop (desktop.sh), where the X server's
# keys and clicks reach Wayland programs through Weston's own seat. The sample's window is
# found in Weston's own view of its windows (its scene graph). Sourced by the tests.

source "$(dirname "${BASH_SOURCE[0]}")/../../harness/desktop.sh"
WAYLAND_WIRE=$(dirname "${BASH_SOURCE[0]}")/wayland_wire.py

# start_weston <socket> [Weston's options], after start_desktop: a Weston on the socket
# <socket> in start_desktop's $XDG_RUNTIME_DIR, with its desktop shell, never locking the
# screen, without its on-screen keyboard (which it would put over the window whenever the list
# has the focus, as on a touch screen), and with its debugging interface, through which its
# scene graph is read. Waits until the shell has put up its panel.
start_weston() {
    local socket=$1; shift
    printf '[input-method]\npath=\n' >"$E2E_TMP/weston.ini"
    weston --socket="$socket" --shell=desktop-shell.so --config="$E2E_TMP/weston.ini" --idle-time=0 --debug \
        --log="$E2E_TMP/weston-$socket.log" "$@" >/dev/null 2>&1 &
    WESTON_PIDS+=($!)
    trap stop_wayland EXIT
    wait_until 20 sh -c "WAYLAND_DISPLAY=$socket weston-debug scene-graph 2>/dev/null | grep -q 'panel for output'" ||
        die "Weston $* did not start: $(cat "$E2E_TMP/weston-$socket.log")"
}

stop_wayland() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    APP_PID=
    kill "${WESTON_PIDS[@]}" 2>/dev/null || true
    stop_desktop
}

# wayland_window <socket>: whether Weston on <socket> shows a top-level window of the
# program $APP_PID; if so, sets WL_TITLE, WL_APP_ID and its place on Weston's screen,
# WL_LEFT, WL_TOP, WL_WIDTH and WL_HEIGHT, in the screen's logical pixels.
wayland_window() {
    local view
    view=$(WAYLAND_DISPLAY=$1 weston-debug scene-graph 2>/dev/null | awk -v pid="$APP_PID" '
        index($0, "(role xdg_toplevel, PID " pid ", ") { label = $0; next }
        label != "" && /position:/ {
            # "top-level window '\''TITLE'\'' of APP_ID, 0x...):" and "position: (x1, y1) -> (x2, y2)"
            sub(/^.*top-level window '\''/, "", label); sub(/, 0x[0-9a-f]*\):$/, "", label)
            split(label, parts, "'\'' of ")
            sub(/->/, " "); gsub(/[^0-9-]+/, " ")
            print parts[1] "\t" parts[2] "\t" $0
            exit
        }')
    [ -n "$view" ] || return 1
    local x1 y1 x2 y2 position
    IFS=$'\t' read -r WL_TITLE WL_APP_ID position <<<"$view"
    read -r x1 y1 x2 y2 <<<"$position"
    WL_LEFT=$x1 WL_TOP=$y1 WL_WIDTH=$((x2 - x1)) WL_HEIGHT=$((y2 - y1))
}

# launch_wayland [--wire[=MS]] <socket> <command...>: starts the program as a client of Weston
# on <socket> and waits until its window is on Weston's screen. DISPLAY stays set, as on a
# Wayland desktop that runs X programs too. With --wire, through wayland_wire.py, which writes
# every message between the two into $E2E_TMP/wire.log (with =MS, Weston's reach the program
# MS milliseconds late); APP_PID is then the proxy's, which is the client Weston sees, and its
# exit code is the program's.
launch_wayland() {
    local wire=()
    case $1 in
    --wire) wire=(/usr/bin/python3 "$WAYLAND_WIRE" "$E2E_TMP/wire.log"); shift ;;
    --wire=*) wire=(/usr/bin/python3 "$WAYLAND_WIRE" --delay "${1#--wire=}" "$E2E_TMP/wire.log"); shift ;;
    esac
    local socket=$1; shift
    WAYLAND_DISPLAY=$socket "${wire[@]}" "$@" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    APP_NAME=$(basename "$(program_of "$@")")
    wait_until 20 wayland_window "$socket" ||
        die "no window of the program appeared on Weston; the program said: $(tail -n 20 "$E2E_TMP/app.log")"
}

# What the program told Weston about its window, as read off the wire between the two
# (launch_wayland's --wire, which writes $E2E_TMP/wire.log), each distinct value once: the
# app_id, the window's geometry (its outer place and size on its surface), the scale of its
# buffers and the size of every buffer shown.
told_app_id() { sed -n 's/^-> xdg_toplevel@[0-9]*\.set_app_id("\(.*\)")$/\1/p' "$E2E_TMP/wire.log" | sort -u; }
told_geometry() { sed -n 's/^-> xdg_surface@[0-9]*\.set_window_geometry(\(.*\))$/\1/p' "$E2E_TMP/wire.log" | sort -u; }
window_surface() { sed -n 's/^-> xdg_wm_base@[0-9]*\.get_xdg_surface(new id xdg_surface@[0-9]*, \(wl_surface@[0-9]*\))$/\1/p' "$E2E_TMP/wire.log" | head -n1; }  # the first: the main window
told_buffer_scale() { sed -n "s/^-> $(window_surface)\.set_buffer_scale(\(.*\))$/\1/p" "$E2E_TMP/wire.log" | sort -u; }
# The frames the window had asked to be told of (wl_surface.frame) and that Weston had not
# answered (wl_callback.done) when the window went: when its toplevel was destroyed, or when
# the program's connection ended with that request unsent.
frames_in_flight_at_close() {
    awk -v frame="-> $(window_surface).frame(new id " '
        index($0, frame) == 1 { match($0, /wl_callback@[0-9]+/); pending[substr($0, RSTART, RLENGTH)] = 1 }
        /^<- wl_callback@[0-9]+\.done\(/ { match($0, /wl_callback@[0-9]+/); delete pending[substr($0, RSTART, RLENGTH)] }
        /^-> xdg_toplevel@[0-9]+\.destroy\(\)/ || /^== closed/ { for (callback in pending) print callback; exit }
    ' "$E2E_TMP/wire.log"
}
shown_buffers() {
    # A buffer's id may be used again for a new buffer: each attach shows the latest one.
    awk -v surface="-> $(window_surface).attach(" '
        /^-> wl_shm_pool@[0-9]+\.create_buffer\(new id wl_buffer@/ {
            split($0, a, /[(), ]+/)  # -> ... create_buffer new id wl_buffer@N offset width height ...
            for (i = 1; i in a; i++) if (a[i] ~ /^wl_buffer@/) { size[a[i]] = a[i + 2] "x" a[i + 3]; break }
        }
        index($0, surface) == 1 { split($0, a, /[(), ]+/); for (i = 1; i in a; i++) if (a[i] ~ /^wl_buffer@/) print size[a[i]] }
    ' "$E2E_TMP/wire.log" | sort -u
}
