# The Orca screen reader on the private test desktop (desktop.sh), speaking to a file instead
# of a sound card, the way Orca's own regression tests read what it says: speech is on, but no
# speech server is chosen, so Orca logs each utterance ("SPEECH OUTPUT: '...'") in its debug
# output and sends it nowhere; no speech-dispatcher, no sound. Orca's preferences and
# customizations live in the desktop's own directory, and settings Orca would store go to
# memory, so nothing of the machine's user is read or written. Sourced after desktop.sh, by a
# script that called start_desktop and switch_on_accessibility (or accessible_desktop).
#
# ORCA_SPEECH is Orca's debug output, which holds what it says; harness/orca_speech.py reads it.
# KEEP_ORCA_LOG, if set, is a file that it is copied to as Orca stops, to read what Orca did.

# Orca's own messages in English whatever the machine's locale, so that a failure reads the
# same everywhere; the program under test follows the desktop's language as it likes.
ORCA_LANG=${ORCA_LANG:-C.UTF-8}

start_orca() {
    command -v orca >/dev/null || die "orca is not installed (the orca package)"
    local prefs=$E2E_TMP/orca
    mkdir -p "$prefs"
    ORCA_SPEECH=$E2E_TMP/orca-debug.log
    export ORCA_SPEECH
    rm -f "$ORCA_SPEECH"  # an Orca started before this one spoke into it
    # speechServerFactory empty: speech on, no server. Key echo off, so that what Orca says
    # after a key is the program's answer to it, not the key's own name.
    cat >"$prefs/user-settings.conf" <<'EOF'
{
    "general": {
        "enableSpeech": true, "speechServerFactory": "", "speechServerInfo": null,
        "firstStart": false, "showMainWindow": false, "quitOrcaNoConfirmation": true,
        "enableBraille": false, "enableBrailleMonitor": false, "enableSpeechMonitor": false,
        "enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,
        "enableTutorialMessages": false, "enableSound": false,
        "profile": ["Default", "default"], "activeProfile": ["Default", "default"],
        "startingProfile": ["Default", "default"]
    },
    "profiles": {"default": {"profile": ["Default", "default"], "speechServerFactory": "", "speechServerInfo": null}},
    "pronunciations": {},
    "keybindings": {}
}
EOF
    # Orca loads this from its preferences directory once it has read them. Its debug output at
    # the level that holds the utterances (and little else), a line at a time.
    cat >"$prefs/orca-customizations.py" <<EOF
import orca.debug
import orca.settings
orca.settings.speechServerFactory = None
orca.settings.speechFactoryModules = []
orca.debug.debugFile = open("$ORCA_SPEECH", "w", buffering=1, encoding="utf-8")
orca.debug.debugLevel = orca.debug.LEVEL_INFO
EOF
    # Orca refuses to start while the same user runs another Orca anywhere on the machine, as
    # another test on a shared machine may: it looks for one among the processes it sees. So it
    # runs in a process namespace of its own, where it sees only itself; it reaches the
    # desktop's X server and buses through their sockets as ever. (Unprivileged, in a user
    # namespace of its own too, mapped to the same user.)
    local own=()
    [ "$(id -u)" -eq 0 ] || own=(--user --map-current-user)
    # Its /proc is its namespace's own. Only /proc is made private before that is mounted, not
    # the whole tree as --mount-proc does, which fails where / is no mount point (in a chroot).
    GSETTINGS_BACKEND=memory LANG=$ORCA_LANG LANGUAGE= LC_ALL=$ORCA_LANG \
        unshare "${own[@]}" --pid --fork --kill-child --mount --propagation unchanged \
        sh -c 'mount --make-private /proc && mount -t proc proc /proc && exec "$@"' orca \
        orca --user-prefs "$prefs" >"$E2E_TMP/orca.out" 2>&1 &
    ORCA_PID=$!
    trap 'stop_orca; stop_desktop' EXIT
    # Orca greets the desktop once it listens to it.
    wait_until 60 test -s "$ORCA_SPEECH" ||
        die "Orca wrote nothing within 60 s; it said: $(cat "$E2E_TMP/orca.out")"
    orca_speech wait '.' --seconds 60 >/dev/null ||
        die "Orca said nothing within 60 s of starting; it said: $(cat "$E2E_TMP/orca.out")"
}

# Orca's own shutdown may wait on a desktop that is going away; nothing of it is kept, so it is
# killed (unshare then kills Orca within its namespace).
stop_orca() {
    if [ -n "${ORCA_PID:-}" ]; then
        kill -KILL "$ORCA_PID" 2>/dev/null || true
        wait "$ORCA_PID" 2>/dev/null || true
        ORCA_PID=
        [ -z "${KEEP_ORCA_LOG:-}" ] || cp "$ORCA_SPEECH" "$KEEP_ORCA_LOG" || true
    fi
}

# What Orca says: orca_speech.py's commands on this desktop's Orca.
orca_speech() {
    "$HARNESS_DIR/orca_speech.py" "$ORCA_SPEECH" "$@"
}

HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
