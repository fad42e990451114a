#!/usr/bin/python3
# What a screen reader finds of the running program over the desktop's accessibility bus
# (AT-SPI), on any display: the window, its four buttons with their enabled states, the list
# and its text, the menu item, and which of them has the keyboard focus. The captions it looks
# for are the form description's, from the file that SAMPLE_FORM names (desktop.sh's
# read_form). A module for the tests' scripts, and a command for the shell scripts:
#
#   reader.py <application> flags                    prints the buttons' flags (Start to
#                                                     Resume, 1 enabled, 0 disabled)
#   reader.py <application> wait <flags> [<focus>]  waits until the buttons show <flags>, a
#                                                     pattern ("10.0": Pause either way) and,
#                                                     if given, <focus> has the focus
#   reader.py <application> lines                    prints how many lines the list holds
#   reader.py <application> wait-lines <n>           waits until the list holds at least n
#                                                     lines, and they read 0, 1, 2 ...
#   reader.py <application> press <name>             presses a button (Button1 ...) or the
#                                                     menu item (Exit1) over the bus
#   reader.py <application> size                     prints the width and height of the
#                                                     window's inside, below its title bar
#   reader.py <application> list                     prints the list's text
#   reader.py <application> alert                    waits for the application's one message
#                                                     box and prints what it says
#   reader.py <application> dismiss                  presses that box's button over the bus
#                                                     and waits until it has gone
#
# Focus is named as the window's tests name it: Button1 to Button4, Memo1, "menu bar: Exit1"
# when the menu bar has the keyboard with its item highlighted, or "window" when no control has
# it.

import os
import re
import shlex
import sys
import time
import traceback
import warnings

import gi

# The bindings warn of their older names for the interfaces used here, which still work.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# An interface's calls are made through the interface, Atspi.Text.get_text(accessible, ...),
# which every release's bindings have, not as methods of the accessible: newer bindings
# (at-spi2-core 2.56, Debian 13) give Atspi.Accessible a get_text() of its own, which returns
# the interface and hides the interface's call of that name.

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402



def where():
    """Where the test script is on its way to the failure, as harness/fail.sh names it: "edits.py
    line 120, from line 160", innermost first. reader.py run as a command by a shell script
    (desktop.sh's reader) names that script's line, which E2E_CALLED_FROM gives."""
    script = os.path.realpath(sys.argv[0])
    lines = [frame.lineno for frame in traceback.extract_stack()[:-2] if os.path.realpath(frame.filename) == script]
    top = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    name = os.path.relpath(script, top) if script.startswith(top + os.sep) else script
    called = os.environ.get("E2E_CALLED_FROM")
    if called:
        return f"{called} ({' '.join([os.path.basename(script)] + sys.argv[2:3])})"
    return f"{name} line " + ", from line ".join(str(n) for n in reversed(lines))


def fail(message):
    print(f"FAIL: {where()}: {message}", file=sys.stderr)
    sys.exit(1)


def described():
    """The sample's form as its description gives it: {"Form1_Caption": ..., "Button1_Left": ...}."""
    path = os.environ.get("SAMPLE_FORM")
    if not path:
        fail("SAMPLE_FORM names no file of the sample's form (desktop.sh's read_form)")
    form = {}
    with open(path, encoding="utf-8") as assignments:
        for line in assignments:
            for word in shlex.split(line, comments=True):
                name, _, value = word.partition("=")
                form[name] = value
    return form


FORM = described()
CAPTIONS = [FORM[f"Button{i}_Caption"] for i in range(1, 5)]
TITLE = FORM["Form1_Caption"]
EXIT = FORM["Exit1_Caption"]


def wait_for(what, check, seconds=20, describe=None, slowest=0.05):
    """Polls check() until it returns something true, for at most `seconds`; on timeout the
    failure names what was awaited and, with describe, what was seen instead. The pause between
    two looks starts at 50 ms and doubles up to `slowest`."""
    deadline = time.monotonic() + seconds
    pause = 0.05
    while True:
        try:
            result = check()
        except GLib.Error:
            result = None  # the tree is still being built, or the program is ending
        if result:
            return result
        if time.monotonic() > deadline:
            seen = ""
            if describe:
                try:
                    seen = f"; saw {describe()}"
                except GLib.Error as e:
                    seen = f"; the bus said {e.message}"
            fail(f"timed out after {seconds}s waiting for {what}{seen}")
        time.sleep(pause)
        pause = min(pause * 2, slowest)


def wait_lines(window, n, seconds=20):
    """Waits until the list holds at least n lines and they read 0, 1, 2 ...: for as long as it
    grows, and at most `seconds` without a new line. A whole run takes far longer in a sanitizer
    build on a busy machine than on a quiet one, while a run that stops fails as soon. Each look
    reads the whole list while the run writes it, which slows the run, so looks become rarer, up
    to twice a second."""
    seen, deadline, pause = -1, time.monotonic() + seconds, 0.05
    while True:
        try:
            lines = window.lines()
        except GLib.Error:
            lines = None  # the tree is still being built, or the program is ending
        if lines is not None:
            if len(lines) >= n and counted(lines):
                return
            if len(lines) > seen:
                seen, deadline = len(lines), time.monotonic() + seconds
        if time.monotonic() > deadline:
            fail(f"waiting for {n} lines in the list, counted from 0: it stood at {seen} lines for {seconds}s")
        time.sleep(pause)
        pause = min(pause * 2, 0.5)


def application(name):
    """The application of that name on the accessibility bus, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def descendants(accessible):
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def has(accessible, state):
    return accessible.get_state_set().contains(state)


def text_of(accessible):
    if "Text" not in accessible.get_interfaces():
        fail("the list offers no text")
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


def lines_of(text):
    """The lines of the list's text: none when it is empty."""
    return text.split("\n") if text else []


def counted(lines):
    """Whether the lines are 0, 1, 2 ... with nothing else."""
    return lines == [str(i) for i in range(len(lines))]


def press(accessible):
    """Carries out what a reader offers as pressing or clicking it."""
    if "Action" not in accessible.get_interfaces():
        fail(f"'{accessible.get_name()}' offers no action")
    names = [Atspi.Action.get_action_name(accessible, i) for i in range(Atspi.Action.get_n_actions(accessible))]
    chosen = next((n for n in ("Press", "Click") if n in names), None)
    if chosen is None:
        fail(f"'{accessible.get_name()}' offers {names}, neither Press nor Click")
    Atspi.Action.do_action(accessible, names.index(chosen))


class Window:
    """The program's window as a reader finds it: frame, buttons, memo, menu bar and item."""

    def __init__(self, name):
        self.app = wait_for(f"the application '{name}' on the accessibility bus", lambda: application(name))
        # States are read afresh from the program each time, never from the library's cache,
        # which not every change of focus reaches.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        self.frame = wait_for(f"the window {TITLE}", lambda: next(
            (a for a in descendants(self.app) if a.get_role() == Atspi.Role.FRAME and a.get_name() == TITLE), None))
        everything = wait_for("the window's controls", self._controls)
        self.buttons = [a for a in everything if a.get_role() == Atspi.Role.PUSH_BUTTON]
        texts = [a for a in everything if a.get_role() == Atspi.Role.TEXT]
        if len(texts) != 1:
            fail(f"expected one text, found {len(texts)}")
        self.memo = texts[0]
        self.items = [a for a in everything if a.get_role() == Atspi.Role.MENU_ITEM]
        self.menu_bars = [a for a in everything if a.get_role() == Atspi.Role.MENU_BAR]

    def _controls(self):
        everything = list(descendants(self.frame))
        roles = [a.get_role() for a in everything]
        ready = Atspi.Role.PUSH_BUTTON in roles and Atspi.Role.TEXT in roles and Atspi.Role.MENU_ITEM in roles
        return everything if ready else None

    def check_tree(self):
        """The tree a reader reads when the window opens: the four buttons by caption, Start
        alone enabled, the empty list as editable multi-line text, 終了 on the menu bar."""
        if [b.get_name() for b in self.buttons] != CAPTIONS:
            fail(f"the buttons are {[b.get_name() for b in self.buttons]}, expected {CAPTIONS}")
        if self.flags() != "1000":
            fail(f"at open the buttons' states are {self.flags()}, expected 1000")
        for state in (Atspi.StateType.MULTI_LINE, Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE):
            if not has(self.memo, state):
                fail(f"the list is not exposed as {state.value_nick}")
        if self.text() != "":
            fail(f"the list is not empty at open: {self.text()[:40]!r}")
        if [i.get_name() for i in self.items] != [EXIT]:
            fail(f"the menu items are {[i.get_name() for i in self.items]}, expected ['{EXIT}']")
        if self.items[0].get_parent().get_role() != Atspi.Role.MENU_BAR:
            fail(f"{EXIT} is not on a menu bar")

    def flags(self):
        return "".join("1" if has(b, Atspi.StateType.ENABLED) and has(b, Atspi.StateType.SENSITIVE) else "0"
                       for b in self.buttons)

    def focus(self):
        if has(self.items[0], Atspi.StateType.FOCUSED):
            return "menu bar: Exit1"
        for i, button in enumerate(self.buttons):
            if has(button, Atspi.StateType.FOCUSED):
                return f"Button{i + 1}"
        if has(self.memo, Atspi.StateType.FOCUSED):
            return "Memo1"
        return "window"

    def active(self):
        return has(self.frame, Atspi.StateType.ACTIVE)

    def text(self):
        return text_of(self.memo)

    def state(self):
        return f"{self.flags()} {self.focus()}"

    def wait(self, flags, focus=None, seconds=20):
        """Waits until the buttons show flags, a pattern, and, if given, focus has the keyboard
        focus."""
        expected = flags if focus is None else f"{flags} {re.escape(focus)}"
        current = self.flags if focus is None else self.state
        wait_for(f"the window to show {flags}{'' if focus is None else ' ' + focus}",
                 lambda: re.fullmatch(expected, current()), seconds, describe=current)

    def lines(self):
        return lines_of(self.text())

    def control(self, name):
        """A button (Button1 to Button4) or the menu item (Exit1), by its name in the
        description."""
        caption = FORM.get(f"{name}_Caption")
        for accessible in self.buttons + self.items:
            if caption is not None and accessible.get_name() == caption:
                return accessible
        fail(f"no button or menu item {name} ('{caption}')")


def alerts_of(name):
    app = application(name)
    return [a for a in descendants(app) if a.get_role() == Atspi.Role.ALERT] if app else []


def the_alert(name):
    alerts = wait_for(f"a message box of '{name}' on the accessibility bus", lambda: alerts_of(name) or None)
    if len(alerts) != 1:
        fail(f"'{name}' shows {len(alerts)} message boxes")
    return alerts[0]


def alert_text(name):
    """What the application's one message box says: the text of its labels, one a line."""
    alert = the_alert(name)
    labels = wait_for("the message box's text",
                      lambda: [a.get_name() for a in descendants(alert) if a.get_role() == Atspi.Role.LABEL] or None)
    return "\n".join(labels)


def dismiss_alert(name):
    """Presses the one button of the application's one message box, and waits until it has gone."""
    buttons = [a for a in descendants(the_alert(name)) if a.get_role() == Atspi.Role.PUSH_BUTTON]
    if len(buttons) != 1:
        fail(f"the message box has {len(buttons)} buttons, expected its one OK")
    press(buttons[0])
    wait_for("the message box to close", lambda: not alerts_of(name))


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "alert":
        print(alert_text(sys.argv[1]))
        return
    if len(sys.argv) == 3 and sys.argv[2] == "dismiss":
        dismiss_alert(sys.argv[1])
        return
    if len(sys.argv) < 3:
        fail("usage: reader.py <application> flags | wait <flags> [<focus>] | lines | wait-lines <n> | "
             "press <name> | size | list | alert | dismiss")
    window = Window(sys.argv[1])
    command, arguments = sys.argv[2], sys.argv[3:]
    if command == "flags" and not arguments:
        print(window.flags())
    elif command == "wait" and len(arguments) in (1, 2):
        window.wait(*arguments)
    elif command == "lines" and not arguments:
        print(len(window.lines()))
    elif command == "wait-lines" and len(arguments) == 1:
        wait_lines(window, int(arguments[0]))
    elif command == "press" and len(arguments) == 1:
        press(window.control(arguments[0]))
    elif command == "list" and not arguments:
        print(window.text())
    elif command == "size" and not arguments:
        extents = Atspi.Component.get_extents(window.frame, Atspi.CoordType.WINDOW)
        print(extents.width, extents.height)
    else:
        fail(f"no command {' '.join(sys.argv[2:])!r}")


if __name__ == "__main__":
    main()
