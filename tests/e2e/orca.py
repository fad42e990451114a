#!/usr/bin/python3
# The program as a blind person meets it, with the real Orca screen reader on the test desktop
# (harness/orca.sh), driven by keys alone and judged by what Orca says (harness/orca_speech.py).
#
#   orca.py <application> tour <Qt version>
#       on a paced program just opened, Start focused: Tab announces each button that can take
#       the focus by its caption, and the list by its name; Space on Start, Pause, Resume and
#       Stop leaves the focus on the window, and Orca names the run's new state there; with a Qt
#       that can announce (6.8 on), a change of state while the focus is on the list is
#       announced; F10 reaches a screen reader's key listener like every other key, and Orca
#       names the menu item; Esc goes back.
#   orca.py <application> after-runs <runs>
#       on an unpaced program just opened, Start focused: Space starts a full run; the moment
#       it has ended (Start enabled again, as the bus tells it) and Orca has named the run's
#       state where the focus rests, Tab is typed, and Orca must name Start. Before each run,
#       Orca's answer to the same Tab at rest (from the list) is timed as well. Prints each
#       answer time and their medians: how long Orca takes is the machine's as much as the
#       program's, so the figure is the benchmark's, beside the peer's
#       (bench/reader_outside.sh); what keeps Orca from falling behind, the events a run
#       sends, is counted by orca.sh.
#
# What the program says in its own words (the run's states) is in English here: Orca and the
# program run in a plain locale (harness/orca.sh).

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "harness"), HERE]

from atspi_events import run_to_end  # noqa: E402
from orca_speech import Speech  # noqa: E402
from reader import FORM, Atspi, GLib, Window, fail, press  # noqa: E402


CAPTION = {name: FORM[f"{name}_Caption"] for name in ("Button1", "Button2", "Button3", "Button4", "Exit1")}
# The run's states as the program names them where the focus rests, in English.
STATES = {"running": "Running", "paused": "Paused", "stopped": "Stopped", "finished": "Finished"}
LIST_NAME = "Output list"


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


WATCHED = []  # the window, whose state a failure names


# How long a wait for Orca may take before the test fails: a bound against a hang, not a time
# held to (the answer times are the benchmark's). A loaded machine's Orca has taken 14 s to
# answer a key, and more than 20 s under a sanitizer build of the program.
ORCA_BOUND = 120


def says(speech, what, pattern, seconds=ORCA_BOUND):
    """Orca says something matching pattern after the utterances counted so far; types the
    key `what` first if it is a key. A failure names where the focus went, to tell a key that
    was lost from a screen reader that said nothing."""
    since = speech.count()
    if what:
        key(what)
    try:
        return speech.wait_for(pattern, since, seconds).text
    except SystemExit:
        if WATCHED:
            print(f"after {what}: the buttons and the focus are {WATCHED[0].state()}", file=sys.stderr)
        raise


class KeyListener:
    """A screen reader's key listener: the keys the desktop's accessibility registry tells it
    of. The toolkit tells the registry only while some screen reader listens to its events,
    so it listens to the focus too."""

    def __init__(self):
        self.pressed = []
        self.listener = Atspi.DeviceListener.new(self._on_key)
        kinds = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
        for modifiers in range(256):
            Atspi.register_keystroke_listener(self.listener, None, modifiers, kinds,
                                              Atspi.KeyListenerSyncType.NOSYNC)
        self.events = Atspi.EventListener.new(lambda event: None)
        self.events.register("focus:")

    def _on_key(self, event, *_):
        if event.type == Atspi.EventType.KEY_PRESSED_EVENT:
            self.pressed.append(event.id)
        return False

    def heard(self, keysym, seconds=10):
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while keysym not in self.pressed and time.monotonic() < deadline:
            context.iteration(False)
            time.sleep(0.005)
        return keysym in self.pressed


F10 = 0xFFC7  # the X keysym


def tour(name, qt_version):
    announces = tuple(int(part) for part in qt_version.split(".")[:2]) >= (6, 8)
    window = Window(name)
    WATCHED.append(window)
    speech = Speech(os.environ["ORCA_SPEECH"])
    window.wait("1000", "Button1")
    listener = KeyListener()
    # Space on Start: the focus rests on the window, and Orca names the new state there.
    says(speech, "space", STATES["running"])
    window.wait("0110", "window")
    # Tab goes round what can take the focus, each announced by its caption.
    says(speech, "Tab", CAPTION["Button2"])
    says(speech, "Tab", CAPTION["Button3"])
    says(speech, "space", STATES["paused"])
    window.wait("0101", "window")
    says(speech, "Tab", CAPTION["Button2"])
    says(speech, "Tab", CAPTION["Button4"])
    says(speech, "Tab", LIST_NAME)
    says(speech, "shift+Tab", CAPTION["Button4"])
    says(speech, "space", STATES["running"])
    window.wait("0110", "window")
    # F10 reaches a screen reader's key listener, and gives the menu bar the keyboard.
    since = speech.count()
    key("F10")
    if not listener.heard(F10):
        fail(f"a screen reader's key listener did not hear F10; it heard {[hex(k) for k in listener.pressed]}")
    speech.wait_for(CAPTION["Exit1"], since, ORCA_BOUND)
    window.wait("0110", "menu bar: Exit1")
    key("Escape")
    window.wait("0110", "window")
    # Paused through the bus, as a screen reader presses a button for its user, while the
    # focus stays on the list: announced where Qt can announce.
    says(speech, "Tab", CAPTION["Button2"])
    says(speech, "Tab", CAPTION["Button3"])
    says(speech, "Tab", LIST_NAME)
    since = speech.count()
    press(window.control("Button3"))
    window.wait("0101", "Memo1")
    if announces:
        speech.wait_for(STATES["paused"], since, ORCA_BOUND)
    says(speech, "shift+Tab", CAPTION["Button4"])
    says(speech, "shift+Tab", CAPTION["Button2"])
    says(speech, "space", STATES["stopped"])
    window.wait("1000", "window")
    says(speech, "Tab", CAPTION["Button1"])


def after_runs(name, runs):
    window = Window(name)
    speech = Speech(os.environ["ORCA_SPEECH"])
    window.wait("1000", "Button1")
    at_rest, after_run = [], []
    for run in range(runs):
        # Orca's answer to the same key at rest: from the list back to Start.
        says(speech, "shift+Tab", LIST_NAME)
        delay, _ = speech.answer("Tab", CAPTION["Button1"], seconds=ORCA_BOUND)
        at_rest.append(delay * 1000)
        window.wait("1000", "Button1")
        # Space on Start: Orca names the run's state where the focus rests, which may come only
        # once the run has ended. Until Orca has followed the focus there, a Tab back to Start
        # would move no focus that Orca knows of, and it would rightly say nothing.
        since = speech.count()
        run_to_end(window.buttons[0], lambda: key("space"))
        speech.wait_for(f"^({STATES['running']}|{STATES['finished']})\\.", since, seconds=ORCA_BOUND)
        delay, _ = speech.answer("Tab", CAPTION["Button1"], seconds=ORCA_BOUND)
        after_run.append(delay * 1000)
        print(f"run {run + 1}: Orca named Start {after_run[-1]:.0f} ms after Tab right after the run, "
              f"{at_rest[-1]:.0f} ms at rest")
        window.wait("1000", "Button1")
    print(f"medians over {runs} runs: {statistics.median(after_run):.0f} ms right after a run, "
          f"{statistics.median(at_rest):.0f} ms at rest")


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "tour":
        tour(sys.argv[1], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[2] == "after-runs":
        after_runs(sys.argv[1], int(sys.argv[3]))
    else:
        fail("usage: orca.py <application> tour <Qt version> | after-runs <runs>")


if __name__ == "__main__":
    main()
