#!/usr/bin/python3
# What a screen reader finds of the running program over the desktop's accessibility bus
# (AT-SPI), and a paced run (--pace) watched through it: the window by its title, the four
# buttons by their captions with their enabled states, the list as editable multi-line text
# whose lines can be read, and the menu item 終了. The run is driven either through the bus
# alone ("bus": each button pressed as a reader presses it for its user) or with the mouse
# through the X server ("mouse", at the places the bus gives for the buttons); either way the
# list is read over the bus after each press: Pause holds the count with at most the line
# under way landing after it, Resume goes on with the next number, Stop gives Start back and
# ends the count, a new run empties the list first, and Pause then Stop shows Idle at once
# and adds nothing more. Then 終了 is chosen the same way; the caller checks that the program
# ends.
# Usage: screen_reader.py <application name> <its pace, lines a second> bus|mouse

import subprocess
import sys
import time
import warnings

import gi

# The bindings warn of their older names for the interfaces used here, which still work.
warnings.filterwarnings("ignore", category=DeprecationWarning)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

CAPTIONS = ["開始", "中止", "一時停止", "再開"]


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=15):
    """Polls check() until it returns something true, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            result = check()
        except gi.repository.GLib.Error:
            result = None  # the tree is still being built
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        time.sleep(0.05)


def descendants(accessible):
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def has(accessible, state):
    return accessible.get_state_set().contains(state)


def flags(buttons):
    """The buttons' enabled flags, Start to Resume, read in that order: "1000" is Idle."""
    def enabled(button):
        states = button.get_state_set()
        return states.contains(Atspi.StateType.ENABLED) and states.contains(Atspi.StateType.SENSITIVE)
    return "".join("1" if enabled(b) else "0" for b in buttons)


def press_over_the_bus(accessible):
    """Carries out what a reader offers as pressing or clicking it."""
    action = accessible.get_action_iface()
    if action is None:
        fail(f"'{accessible.get_name()}' offers no action")
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    chosen = next((n for n in ("Press", "Click") if n in names), None)
    if chosen is None:
        fail(f"'{accessible.get_name()}' offers {names}, neither Press nor Click")
    action.do_action(names.index(chosen))


def click_with_the_mouse(accessible):
    """Clicks the middle of it on the screen, where the bus says it is, through the X server."""
    extents = accessible.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    if extents.width <= 0 or extents.height <= 0:
        fail(f"'{accessible.get_name()}' has no place on the screen: {extents.width} x {extents.height}")
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def text_of(accessible):
    text = accessible.get_text_iface()
    if text is None:
        fail("the list offers no text")
    return text.get_text(0, text.get_character_count())


def lines_of(memo):
    content = text_of(memo)
    return content.split("\n") if content else []


def counted(lines):
    """Whether the lines are 0, 1, 2 ... with nothing else."""
    return lines == [str(i) for i in range(len(lines))]


def expect_counted(lines, what):
    if not counted(lines):
        shown = lines[:5] + ["..."] + lines[-3:] if len(lines) > 8 else lines
        fail(f"{what}: the list does not read as 0, 1, 2 ...: {shown}")


def first_flags_with_start_enabled(buttons, what):
    """The first reading of the buttons that finds Start enabled. Start is read first, and the
    window answers the bus between two of its events, never inside a handler: so a reading
    that finds Start enabled by a handler shows all that the handler set."""
    def reading():
        f = flags(buttons)
        return f if f[0] == "1" else None
    return wait_for(what, reading)


class PacedRun:
    """A paced run, watched over the bus while `press` drives it."""

    def __init__(self, buttons, memo, pace, press):
        self.start, self.stop, self.pause, self.resume = buttons
        self.buttons, self.memo, self.press = buttons, memo, press
        # Long enough for 25 lines at the run's pace: a run that is not held adds some.
        self.watch = 25 / pace

    def held_still(self, since, what):
        """Watches the list for a while: at most the line under way may land after `since`,
        and then nothing more."""
        deadline = time.monotonic() + self.watch
        lines = since
        while time.monotonic() < deadline:
            lines = lines_of(self.memo)
            if len(lines) > len(since) + 1:
                fail(f"{what}: the list went on from {len(since)} to {len(lines)} lines")
            time.sleep(0.02)
        if lines[:len(since)] != since:
            fail(f"{what}: lines the list held were changed")
        expect_counted(lines, what)
        return lines

    def running(self, what, fewest_lines=10, unlike=None):
        """Waits for Running, then for at least fewest_lines in the list, counted from 0 and
        unlike the lines given; returns them."""
        wait_for(f"{what}: Running", lambda: flags(self.buttons) == "0110")

        def lines():
            now = lines_of(self.memo)
            return now if len(now) >= fewest_lines and now != unlike and counted(now) else None
        return wait_for(f"{what}: {fewest_lines} lines counted from 0", lines)

    def watch_it(self):
        self.press(self.start)
        first = self.running("Start")

        self.press(self.pause)
        wait_for("Pause to hold the run", lambda: flags(self.buttons) == "0101")
        at_pause = lines_of(self.memo)
        if not len(first) <= len(at_pause) < 5001:
            fail(f"Pause landed at {len(at_pause)} lines, not mid-run")
        held = self.held_still(at_pause, "paused")
        if flags(self.buttons) != "0101":
            fail(f"paused, the buttons changed to {flags(self.buttons)}")

        self.press(self.resume)
        resumed = self.running("Resume", len(held) + 10)
        if resumed[:len(held)] != held:
            fail("after Resume the list no longer begins with the lines it held while paused")

        self.press(self.stop)
        at_stop_flags = first_flags_with_start_enabled(self.buttons, "Stop to give Start back")
        if at_stop_flags[1] != "0" or at_stop_flags[3] != "0":
            fail(f"Stop in Running gave {at_stop_flags}, expected Start on, Stop and Resume off")
        at_stop = lines_of(self.memo)
        wait_for("the worker's end row after Stop", lambda: flags(self.buttons) == "1000")
        stopped = self.held_still(at_stop, "stopped")

        self.press(self.start)
        self.running("Start again, the list emptied first", unlike=stopped)
        self.press(self.pause)
        wait_for("Pause to hold the second run", lambda: flags(self.buttons) == "0101")
        held = self.held_still(lines_of(self.memo), "paused again")
        self.press(self.stop)
        at_once = first_flags_with_start_enabled(self.buttons, "Stop while paused to give Start back")
        if at_once != "1000":
            fail(f"Stop while paused gave {at_once}, expected Idle (1000) at once")
        after = self.held_still(held, "stopped while paused")
        if after != held:
            fail(f"a line landed after Stop while paused: {after[-1]}")
        return len(at_pause), len(resumed), len(stopped), len(held)


def main():
    name, pace, driver = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    press = {"bus": press_over_the_bus, "mouse": click_with_the_mouse}[driver]
    app = wait_for(f"the application '{name}' on the accessibility bus", lambda: find_application(name))
    frame = wait_for("the window サンプル", lambda: next(
        (a for a in descendants(app) if a.get_role() == Atspi.Role.FRAME and a.get_name() == "サンプル"), None))

    everything = list(descendants(frame))
    buttons = [a for a in everything if a.get_role() == Atspi.Role.PUSH_BUTTON]
    if [b.get_name() for b in buttons] != CAPTIONS:
        fail(f"the buttons are {[b.get_name() for b in buttons]}, expected {CAPTIONS}")
    if flags(buttons) != "1000":
        fail(f"at open the buttons' states are {flags(buttons)}, expected 1000")

    texts = [a for a in everything if a.get_role() == Atspi.Role.TEXT]
    if len(texts) != 1:
        fail(f"expected one text, found {len(texts)}")
    memo = texts[0]
    for state in (Atspi.StateType.MULTI_LINE, Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE):
        if not has(memo, state):
            fail(f"the list is not exposed as {state.value_nick}")
    if text_of(memo) != "":
        fail(f"the list is not empty at open: {text_of(memo)[:40]!r}")

    items = [a for a in everything if a.get_role() == Atspi.Role.MENU_ITEM]
    if [i.get_name() for i in items] != ["終了"]:
        fail(f"the menu items are {[i.get_name() for i in items]}, expected ['終了']")
    if items[0].get_parent().get_role() != Atspi.Role.MENU_BAR:
        fail("終了 is not on a menu bar")

    paused, resumed, stopped, paused_again = PacedRun(buttons, memo, pace, press).watch_it()

    press(items[0])
    print(f"PASS ({driver}): four buttons, the list and 終了 read over AT-SPI; a run at {pace} lines a second "
          f"paused at {paused} lines, resumed to {resumed}, stopped at {stopped}; started again, paused at "
          f"{paused_again} and stopped; 終了 chosen")


main()
