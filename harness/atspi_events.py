#!/usr/bin/python3
# What a screen reader is told during one full run of a window like the sample's: every event
# the application sends on the accessibility bus (AT-SPI) from the press of Start until the run
# has ended and the listener has been told the list's final text and caret, counted by kind;
# and whether what it was told of the list's text matches the text it reads there. A module
# for the tests and the benchmark, and a command:
#
#   atspi_events.py <application> <start caption> [--seconds S]
#
# presses the button captioned <start caption> through the bus, as a reader does for its user,
# and prints one line of figures: "events N inserts I removals R carets C others O
# paragraph-separators P matches yes|no seconds T". Every wait is bounded by S seconds (120
# unless told).
#
# The listener keeps its own copy of the list's text, changed by each text event as a reader
# changes its own, and the run counts as told once that copy equals the text read from the
# list and the last caret event names the caret's offset there. A U+2029 (the paragraph
# separator of Qt's text documents) in an event where the list reads a newline is counted, and
# the copy then cannot match.

import argparse
import time
import warnings

import gi

warnings.filterwarnings("ignore", category=DeprecationWarning)
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from reader import application, descendants, fail, wait_for  # noqa: E402  (harness/reader.py)

# The event kinds a screen reader listens to (Orca's default script's), so that the
# application sends them: Qt sends a kind only while some listener is registered for it.
KINDS = [
    "focus:", "window:activate", "window:deactivate", "window:create", "window:destroy",
    "object:active-descendant-changed", "object:children-changed:add", "object:children-changed:remove",
    "object:property-change:accessible-description", "object:property-change:accessible-name",
    "object:property-change:accessible-value", "object:selection-changed", "object:state-changed:active",
    "object:state-changed:busy", "object:state-changed:checked", "object:state-changed:expanded",
    "object:state-changed:focused", "object:state-changed:indeterminate", "object:state-changed:pressed",
    "object:state-changed:selected", "object:state-changed:sensitive", "object:state-changed:showing",
    "object:text-attributes-changed", "object:text-caret-moved", "object:text-changed:delete",
    "object:text-changed:insert", "object:text-selection-changed", "object:value-changed",
    "object:announcement",
]
SEPARATOR = "\u2029"


def wait_for_application(name, seconds):
    return wait_for(f"the application '{name}' on the accessibility bus", lambda: application(name), seconds)


def text_of(accessible):
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


class Run:
    """The events of one run, and the listener's own copy of the list's text."""

    def __init__(self, app, list_, start):
        self.list = list_
        self.start = start
        self.start_left = False  # Start was disabled: the run began
        self.ended = None        # when Start came back
        self.copy = text_of(list_)
        self.caret = None
        self.counts = {"inserts": 0, "removals": 0, "carets": 0, "others": 0}
        self.separators = 0
        self.listener = Atspi.EventListener.new(self.on_event)

    def on_event(self, event):
        # Every event of the desktop counts: on the tests' private desktop the application is
        # the only one that sends any. (Asking each event's source for its application would
        # ask the application itself, and slow the run it measures.)
        source = event.source
        kind = event.type
        if kind.startswith("object:state-changed:sensitive") and source == self.start:
            if not event.detail1:
                self.start_left = True
            elif self.start_left and self.ended is None:
                self.ended = time.monotonic()
        if kind.startswith("object:text-changed:insert") and source == self.list:
            self.counts["inserts"] += 1
            text = event.any_data or ""
            self.separators += text.count(SEPARATOR)
            self.copy = self.copy[:event.detail1] + text + self.copy[event.detail1:]
        elif kind.startswith("object:text-changed:delete") and source == self.list:
            self.counts["removals"] += 1
            self.copy = self.copy[:event.detail1] + self.copy[event.detail1 + event.detail2:]
        elif kind.startswith("object:text-caret-moved") and source == self.list:
            self.counts["carets"] += 1
            self.caret = event.detail1
        else:
            self.counts["others"] += 1

    def listen(self):
        for kind in KINDS:
            self.listener.register(kind)

    def stop(self):
        for kind in KINDS:
            self.listener.deregister(kind)

    def told(self, separators_as_newlines=False):
        """Whether the listener's copy is the text the list reads, with the caret where the
        last caret event put it; with separators_as_newlines, once each U+2029 it was told is
        read as the newline it stands for."""
        copy = self.copy.replace(SEPARATOR, "\n") if separators_as_newlines else self.copy
        return copy == text_of(self.list) and \
            (self.caret is None or self.caret == Atspi.Text.get_caret_offset(self.list))

    def total(self):
        return sum(self.counts.values())


def enabled(accessible):
    states = accessible.get_state_set()
    return states.contains(Atspi.StateType.ENABLED) and states.contains(Atspi.StateType.SENSITIVE)


def start_button(app_name, caption, seconds=20):
    """The application's button captioned `caption`, and the application."""
    app = wait_for_application(app_name, seconds)
    app.set_cache_mask(Atspi.Cache.NONE)
    starts = [a for a in descendants(app) if a.get_role() == Atspi.Role.PUSH_BUTTON and a.get_name() == caption]
    if len(starts) != 1:
        fail(f"'{app_name}' has {len(starts)} buttons '{caption}', expected one")
    return starts[0], app


def run_to_end(start, begin, seconds=120):
    """Calls begin(), which starts a run, and returns once Start has been disabled and enabled
    again, as the bus tells a listener: nothing is asked of the application meanwhile."""
    seen = []
    loop = GLib.MainLoop()

    def on_event(event):
        if event.source == start:
            seen.append(bool(event.detail1))
            if seen[:1] == [False] and seen[-1]:
                loop.quit()

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:sensitive")
    GLib.timeout_add(10, lambda: begin() and False)
    GLib.timeout_add_seconds(int(seconds), loop.quit)
    loop.run()
    listener.deregister("object:state-changed:sensitive")
    if not (seen[:1] == [False] and seen[-1]):
        fail(f"the run did not end within {seconds} s (Start's enabled state went {seen})")


def full_run(app_name, start_caption, seconds=120):
    """Presses Start and returns the run's events once the run has ended and the listener has
    been told its final state, or the deadline has passed (then told() is false)."""
    app = wait_for_application(app_name, seconds)
    app.set_cache_mask(Atspi.Cache.NONE)
    everything = list(descendants(app))
    starts = [a for a in everything if a.get_role() == Atspi.Role.PUSH_BUTTON and a.get_name() == start_caption]
    texts = [a for a in everything if a.get_role() == Atspi.Role.TEXT]
    if len(starts) != 1 or len(texts) != 1:
        fail(f"'{app_name}' has {len(starts)} buttons '{start_caption}' and {len(texts)} texts, expected one each")
    start, list_ = starts[0], texts[0]
    if not enabled(start):
        fail(f"'{start_caption}' is not enabled")
    run = Run(app, list_, start)
    run.listen()
    loop = GLib.MainLoop()
    began = time.monotonic()
    pressed = []

    def look():
        if not pressed:
            names = [Atspi.Action.get_action_name(start, i) for i in range(Atspi.Action.get_n_actions(start))]
            Atspi.Action.do_action(start, names.index("Press") if "Press" in names else 0)
            pressed.append(True)
        # Start is disabled from the press until the run has ended.
        elif run.ended is not None and run.told(separators_as_newlines=True):
            loop.quit()
            return False
        if time.monotonic() - began > seconds:
            loop.quit()
            return False
        return True

    GLib.timeout_add(20, look)
    loop.run()
    run.stop()
    run.seconds = (run.ended or time.monotonic()) - began
    return run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("application")
    parser.add_argument("start")
    parser.add_argument("--seconds", type=float, default=120)
    a = parser.parse_args()
    run = full_run(a.application, a.start, a.seconds)
    if run.ended is None:
        fail(f"the run did not end within {a.seconds} s")
    if not run.told(separators_as_newlines=True):
        fail(f"the listener's copy of the list's text ({len(run.copy)} characters) is not the text it reads "
             f"({Atspi.Text.get_character_count(run.list)}) {a.seconds} s after the press")
    told = run.told()
    c = run.counts
    print(f"events {run.total()} inserts {c['inserts']} removals {c['removals']} carets {c['carets']} "
          f"others {c['others']} paragraph-separators {run.separators} matches {'yes' if told else 'no'} "
          f"seconds {run.seconds:.2f}")


if __name__ == "__main__":
    main()
