#!/usr/bin/python3
# A paced run of the program, as a screen reader follows and drives it over the accessibility
# bus alone: the window's tree as it opens; Start, and the lines 0, 1, 2 ... as they come;
# Pause, and the list holding still; Resume, and the count going on from where it stopped;
# Pause again, and 終了. The caller checks that the program then ends with exit code 0.
# Usage: wayland_screen_reader.py <application name> <pace: the program's --pace>

import sys
import time

from reader import Window, counted, fail, press, wait_for


def lines(content):
    return len(content.split("\n")) if content else 0


def main():
    name, pace = sys.argv[1], int(sys.argv[2])
    window = Window(name)
    window.check_tree()
    start, stop, pause, resume = window.buttons

    press(start)
    window.wait("0110")
    wait_for("the worker's first lines in the list", lambda: lines(window.text()) >= 10,
             describe=lambda: f"{lines(window.text())} lines")
    press(pause)
    window.wait("0101")
    held = window.text()
    if not counted(held):
        fail(f"the list does not read as 0, 1, 2 ... at Pause: {held[:60]!r} ... {held[-30:]!r}")

    # Held: at most the line that was under way when Pause took effect lands afterwards,
    # however long the reader listens. It listens for as long as the worker would take to
    # write 25 more lines at its pace.
    deadline = time.monotonic() + 25 / pace
    while time.monotonic() < deadline:
        now = window.text()
        if lines(now) > lines(held) + 1 or not now.startswith(held):
            fail(f"the list went on while paused: {lines(held)} lines at Pause, then {lines(now)}")
        time.sleep(0.01)
    held = window.text()
    if window.flags() != "0101":
        fail(f"the buttons' states changed while paused: {window.flags()}")

    press(resume)
    window.wait("0110")
    wait_for("the count to go on after Resume", lambda: lines(window.text()) >= lines(held) + 10,
             describe=lambda: f"{lines(window.text())} lines, {lines(held)} at Pause")
    press(pause)
    window.wait("0101")
    resumed = window.text()
    if not resumed.startswith(held) or not counted(resumed):
        fail(f"after Resume the list does not go on from {held.split(chr(10))[-1]}: ... {resumed[-60:]!r}")

    press(window.control("Exit1"))
    print(f"PASS: the tree read over AT-SPI; a run at {pace} lines a second started, paused at line "
          f"{held.split(chr(10))[-1]}, held, resumed and paused again at {resumed.split(chr(10))[-1]}, "
          "all through the bus, and 終了 chosen")


main()
