#!/usr/bin/env bash
# The real program's start on a desktop, where what it is given or what it finds is wrong:
# - options that change nothing (unknown ones, Qt's written with '='): each is named in one
#   line on standard error, and the window opens on X as without it;
# - no font that draws the Japanese captions (a fontconfig configuration of one Latin font):
#   one line naming the package that brings one, and the window as ever; with the desktop's
#   own fonts, no such line;
# - the least number of files that may be open at once with which it runs, a screen reader
#   connected (ProcessLimitsPosix.cpp): the window opens, a run goes, the window closes with
#   exit code 0; one fewer, one line and exit code 1, and no window;
# - memory for one thread but not for the two that Qt starts of its own (its platform's event
#   reader, and the session bus's as the window is made, which Qt 6.4 would wait for for ever):
#   one line and exit code 1.
# Usage: start_up.sh <path to thread-sample>

source "$(dirname "$0")/../../harness/desktop.sh"
program=$1
accessible_desktop "$program"  # the run states are read over the bus, and a screen reader needs files

# The program under limits (ulimit's options in $LIMITS), with only standard input, output and
# error open, as a shell starts it; named as the program, by which launch finds its window.
mkdir "$E2E_TMP/limited"
limited=$E2E_TMP/limited/$(basename "$program")
cat >"$limited" <<EOF
#!/usr/bin/env bash
exec bash -c 'for descriptor in /proc/\$\$/fd/*; do descriptor=\${descriptor##*/}; [ "\$descriptor" -le 2 ] || eval "exec \$descriptor>&-"; done
ulimit \$LIMITS && exec "\$0" "\$@"' "$(realpath "$program")" "\$@"
EOF
chmod +x "$limited"

# The window opened; it said exactly the given lines; closed by 終了, the program ends with 0.
said_and_closes() { # <what> [<line>...]
    local what=$1; shift
    local expected
    expected=$(printf '%s\n' "$@")
    [ "$(cat "$E2E_TMP/app.log")" = "$expected" ] ||
        die "$what: the program said '$(cat "$E2E_TMP/app.log")', expected '$expected'"
    choose_exit
    expect_exit_0 10 "$what"
}
# The program ended without a window, with exit code 1 and the given line.
refused() { # <what> <line>
    local rc=0
    wait_until 20 sh -c "! kill -0 $APP_PID" || die "$1: the program was still running after 20s; $(still_running_report)"
    wait "$APP_PID" || rc=$?
    APP_PID=
    [ "$rc" -eq 1 ] || die "$1: exit code $rc, expected 1; the program said: $(cat "$E2E_TMP/app.log")"
    [ "$(cat "$E2E_TMP/app.log")" = "thread-sample: $2" ] ||
        die "$1: the program said '$(cat "$E2E_TMP/app.log")', expected 'thread-sample: $2'"
}

for option in --fast -q; do
    launch "$program" "$option"
    said_and_closes "$option" "thread-sample: '$option' is no option of thread-sample's and changes nothing; thread-sample --help lists them"
done
# --platform=offscreen would have put the window where no one sees it: it opened on X instead.
for option in --platform=offscreen -qwindowgeometry=300x200+0+0; do
    name=${option%%=*}
    name=${name##*-}
    launch "$program" "$option"
    said_and_closes "$option" "thread-sample: '$option' changes nothing: Qt takes the value of -$name from the argument after it, as in '-$name ${option#*=}'"
done

# One Latin font, the best sans-serif fontconfig has without Japanese, and no other: the
# captions have no glyphs, whatever the font's name.
latin=
while IFS= read -r font; do
    case $(fc-query -f '|%{lang}|' "$font" 2>/dev/null) in *'|ja|'* | '' | '||') ;; *) latin=$font; break ;; esac
done < <(fc-match -s -f '%{file}\n' 'sans-serif:lang=en')
[ -n "$latin" ] || die "fontconfig knows no Latin font without Japanese glyphs"
mkdir "$E2E_TMP/fonts"
ln -s "$latin" "$E2E_TMP/fonts/"
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
    "$E2E_TMP/fonts" "$E2E_TMP/font-cache" >"$E2E_TMP/fonts.conf"
launch env FONTCONFIG_FILE="$E2E_TMP/fonts.conf" "$program"
said_and_closes "with only the font $latin" \
    "thread-sample: no font here has the characters of $Form1_Caption, $Button1_Caption, $Button2_Caption, $Button3_Caption, $Button4_Caption, $Exit1_Caption, which show as boxes; the package fonts-ipafont-gothic brings one"
launch "$program"
said_and_closes "with the desktop's fonts"

# The least number of files with which it runs on X, and one fewer. The sanitizers need files
# of their own (UndefinedBehaviorSanitizer a pipe at each check of an object's type): at the
# floor they run short, and a sanitizer build is only refused below it.
sanitized=${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}
if [ -z "$sanitized" ]; then
    launch env LIMITS="-n 14" "$limited" --pace "$E2E_PACE"
    into_state running
    said_and_closes "under ulimit -n 14"
    at_floor="the window under ulimit -n 14, "
fi
env LIMITS="-n 13" "$limited" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
refused "under ulimit -n 13" "too few files may be open at once for the window (ulimit -n 13): Qt's platform xcb needs 9 more than the 5 open, and the limit leaves 8"

# Each thread takes a stack of 1 GB: one fits in 1.5 GB, and no second one does. The
# sanitizers cannot start at all with memory so limited.
if [ -z "$sanitized" ]; then
    env LIMITS="-s 1000000 -v 1500000" "$limited" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    refused "under ulimit -s 1000000 -v 1500000" "no thread can be started (Resource temporarily unavailable), and Qt needs threads for the window; ulimit -u and ulimit -v say how many and how much memory"
    threads="; no thread for the session bus refused"
fi

echo "PASS: four options that change nothing named, the window opened all the same; no font for the captions named with its package; ${at_floor:-}refused under ulimit -n 13${threads:-}"
