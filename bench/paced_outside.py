#!/usr/bin/python3
# Paced runs of the real program timed from outside it, as a screen reader sees them: Start is
# pressed over the accessibility bus, and the run is timed from the moment Start's button turns
# disabled to the moment it turns enabled again, by the state-changed events the program sends
# on the bus, each stamped as it arrives here. The bus's delay is in both stamps, so it cancels
# but for its jitter (about a millisecond). Prints one line a run.
# Usage: paced_outside.py <application name> <pace, changes a second> <runs>

import sys
import time

from reader import CAPTIONS, Atspi, GLib, Window, fail, press  # harness/reader.py, on desktop.sh's PYTHONPATH


def timed_run(window, seconds):
    """Presses Start and returns the seconds from Start disabled to Start enabled again."""
    stamps = []
    loop = GLib.MainLoop()

    def on_state(event):
        now = time.monotonic()
        if not event.type.endswith(":enabled"):
            return
        try:
            if event.source.get_name() != CAPTIONS[0]:
                return
        except GLib.Error:
            return
        stamps.append((now, event.detail1))
        if event.detail1 == 1 and any(d == 0 for _, d in stamps):
            loop.quit()

    def give_up():
        loop.quit()
        return False

    listener = Atspi.EventListener.new(on_state)
    listener.register("object:state-changed:enabled")
    try:
        press(window.buttons[0])
        GLib.timeout_add(int(seconds * 1000), give_up)
        loop.run()
    finally:
        listener.deregister("object:state-changed:enabled")
    began = next((t for t, d in stamps if d == 0), None)
    ended = next((t for t, d in stamps if d == 1 and began is not None and t > began), None)
    if began is None or ended is None:
        fail(f"no run seen within {seconds:.0f} s: Start's state changes were {[d for _, d in stamps]}")
    return ended - began


def main():
    if len(sys.argv) != 4 or not sys.argv[2].isdigit() or not sys.argv[3].isdigit():
        fail("usage: paced_outside.py <application name> <pace> <runs>")
    name, pace, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if pace < 1 or runs < 1:
        fail("the pace and the number of runs are counted from 1")
    window = Window(name)
    due = 5001 / pace
    for run in range(1, runs + 1):
        window.wait("1000")
        took = timed_run(window, 2 * due + 30)
        print(f"pace {pace} run {run}: {took * 1000:.1f} ms, due {due * 1000:.1f} ms, "
              f"error {100 * (took - due) / due:+.2f} %", flush=True)


if __name__ == "__main__":
    main()
