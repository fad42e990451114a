#!/usr/bin/python3
# What a screen reader finds of the running program over the desktop's accessibility bus
# (AT-SPI), and a paced run (--pace) watched through it, on X and on Wayland alike: the window
# by its title, the four buttons by their captions with their enabled states, the list as
# editable multi-line text whose lines can be read, and the menu item. The run is driven
# either through the bus alone ("bus": each button pressed as a reader presses it for its
# user) or with the mouse through the X server ("mouse", at the places the bus gives for the
# buttons); either way the list is read over the bus after each press: Pause holds the count
# with at most the line under way landing after it, Resume goes on with the next number, Stop
# gives Start back and ends the count, a new run empties the list first, and Pause then Stop
# shows Idle at once and adds nothing more. Then the menu item is chosen the same way; the
# caller checks that the program ends.
# Usage: screen_reader.py <application name> <its pace, lines a second> bus|mouse

import subprocess
import sys
import time

from reader import EXIT, Atspi, Window, counted, fail, press as press_over_the_bus, wait_for


def click_with_the_mouse(accessible):
    """Clicks the middle of it on the screen, where the bus says it is, through the X server."""
    extents = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
    if extents.width <= 0 or extents.height <= 0:
        fail(f"'{accessible.get_name()}' has no place on the screen: {extents.width} x {extents.height}")
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def expect_counted(lines, what):
    if not counted(lines):
        shown = lines[:5] + ["..."] + lines[-3:] if len(lines) > 8 else lines
        fail(f"{what}: the list does not read as 0, 1, 2 ...: {shown}")


def first_flags_with_start_enabled(window, what):
    """The first reading of the buttons that finds Start enabled. Start is read first, and the
    window answers the bus between two of its events, never inside a handler: so a reading
    that finds Start enabled by a handler shows all that the handler set."""
    def reading():
        f = window.flags()
        return f if f[0] == "1" else None
    return wait_for(what, reading)


class PacedRun:
    """A paced run, watched over the bus while `press` drives it."""

    def __init__(self, window, pace, press):
        self.start, self.stop, self.pause, self.resume = window.buttons
        self.window, self.press = window, press
        # Long enough for 25 lines at the run's pace: a run that is not held adds some.
        self.watch = 25 / pace

    def held_still(self, since, what):
        """Watches the list for a while: at most the line under way may land after `since`,
        and then nothing more."""
        deadline = time.monotonic() + self.watch
        lines = since
        while time.monotonic() < deadline:
            lines = self.window.lines()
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
        wait_for(f"{what}: Running", lambda: self.window.flags() == "0110")

        def lines():
            now = self.window.lines()
            return now if len(now) >= fewest_lines and now != unlike and counted(now) else None
        return wait_for(f"{what}: {fewest_lines} lines counted from 0", lines)

    def watch_it(self):
        self.press(self.start)
        first = self.running("Start")

        self.press(self.pause)
        wait_for("Pause to hold the run", lambda: self.window.flags() == "0101")
        at_pause = self.window.lines()
        if not len(first) <= len(at_pause) < 5001:
            fail(f"Pause landed at {len(at_pause)} lines, not mid-run")
        held = self.held_still(at_pause, "paused")
        if self.window.flags() != "0101":
            fail(f"paused, the buttons changed to {self.window.flags()}")

        self.press(self.resume)
        resumed = self.running("Resume", len(held) + 10)
        if resumed[:len(held)] != held:
            fail("after Resume the list no longer begins with the lines it held while paused")

        self.press(self.stop)
        at_stop_flags = first_flags_with_start_enabled(self.window, "Stop to give Start back")
        if at_stop_flags[1] != "0" or at_stop_flags[3] != "0":
            fail(f"Stop in Running gave {at_stop_flags}, expected Start on, Stop and Resume off")
        at_stop = self.window.lines()
        wait_for("the worker's end row after Stop", lambda: self.window.flags() == "1000")
        stopped = self.held_still(at_stop, "stopped")

        self.press(self.start)
        self.running("Start again, the list emptied first", unlike=stopped)
        self.press(self.pause)
        wait_for("Pause to hold the second run", lambda: self.window.flags() == "0101")
        held = self.held_still(self.window.lines(), "paused again")
        self.press(self.stop)
        at_once = first_flags_with_start_enabled(self.window, "Stop while paused to give Start back")
        if at_once != "1000":
            fail(f"Stop while paused gave {at_once}, expected Idle (1000) at once")
        after = self.held_still(held, "stopped while paused")
        if after != held:
            fail(f"a line landed after Stop while paused: {after[-1]}")
        return len(at_pause), len(resumed), len(stopped), len(held)


def main():
    name, pace, driver = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    press = {"bus": press_over_the_bus, "mouse": click_with_the_mouse}[driver]
    window = Window(name)
    window.check_tree()

    paused, resumed, stopped, paused_again = PacedRun(window, pace, press).watch_it()

    press(window.control("Exit1"))
    print(f"PASS ({driver}): four buttons, the list and {EXIT} read over AT-SPI; a run at {pace} lines a second "
          f"paused at {paused} lines, resumed to {resumed}, stopped at {stopped}; started again, paused at "
          f"{paused_again} and stopped; {EXIT} chosen")


main()
