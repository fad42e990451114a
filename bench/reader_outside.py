#!/usr/bin/python3
# One contender measured from outside as a screen reader meets it (reader_outside.sh):
#
#   reader_outside.py events <application> <start caption> <repetitions>
#       the events that each full run sends a screen reader (harness/atspi_events.py), a line
#       "events N" a run
#   reader_outside.py answer <application> <start caption> <bound s>
#       with the real Orca on the desktop: Start focused, Tab and Shift+Tab, a full run started
#       with Space, and the moment it has ended, Tab; prints "answer-ms M", how long Orca took
#       to name what Tab focused (its name, or its role where it has none, as the bus gives
#       them), or "answer-ms >B" if it had not within the bound

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from atspi_events import Atspi, descendants, fail, full_run, run_to_end, start_button  # noqa: E402
from orca_speech import Speech, seconds_of_day  # noqa: E402

import datetime  # noqa: E402
import time  # noqa: E402


def focused(app):
    """What has the keyboard focus in the application, as the bus tells it now."""
    for accessible in descendants(app):
        if accessible.get_state_set().contains(Atspi.StateType.FOCUSED):
            return accessible
    return None


def what_orca_names(accessible):
    """What Orca says of a focused object: its name, or its role where it has none."""
    return accessible.get_name() or accessible.get_role_name()


def main():
    command, app_name, caption, number = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    if command == "events":
        for _ in range(int(number)):
            run = full_run(app_name, caption)
            if run.ended is None:
                fail("the run did not end")
            print(f"events {run.total()}", flush=True)
    elif command == "answer":
        speech = Speech(os.environ["ORCA_SPEECH"])
        start, app = start_button(app_name, caption)
        if not start.get_state_set().contains(Atspi.StateType.FOCUSED):
            since = speech.count()
            Atspi.Component.grab_focus(start)
            speech.wait_for(caption, since, seconds=number)
        # A first Tab and back, as a person looks round the window first: Orca's first answer
        # to a key after it starts can take seconds, the same for every program.
        speech.answer("Tab", seconds=number)
        speech.answer("shift+Tab", caption, seconds=number)
        run_to_end(start, lambda: subprocess.run(["xdotool", "key", "space"], check=True) and None)
        before = focused(app)
        since = speech.count()
        sent = seconds_of_day(datetime.datetime.now())
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab"], check=True)
        deadline = time.monotonic() + number
        while (now := focused(app)) in (None, before):
            if time.monotonic() > deadline:
                fail("Tab moved the focus nowhere")
            time.sleep(0.005)
        target = what_orca_names(now)
        said = speech.find(lambda text: target in text, since, seconds=number)
        if said:
            print(f"answer-ms {max(said.after(sent), 0) * 1000:.0f}")
        else:
            print(f"answer-ms >{number * 1000:.0f}; Orca said {speech.said(since)[:3]}")
    else:
        fail(f"no command {command}")


if __name__ == "__main__":
    main()
