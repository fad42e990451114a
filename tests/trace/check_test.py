#!/usr/bin/python3
"""The trace checker (check.py) against traces written by hand: a small one of two paced runs,
with a Pause, a Resume, a Stop, a second Start while the first worker ends and a close, that
keeps every rule (good.json), and copies of it each broken in one way, which must fail with a
message that names the rule broken; and the same trace cut off as a killed program leaves it.
Usage: check_test.py"""

import copy
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check.py")
with open(os.path.join(HERE, "good.json"), encoding="utf-8") as f:
    GOOD = json.load(f)
RUN = ["--complete", "--pace", "1000", "--paused", "--stopped", "--lines", "7"]


def where(records, **match):
    """The index of the one record with these fields (id: a flow's or a change's)."""
    def fits(r):
        for key, value in match.items():
            got = r.get("args", {}).get("id") if key == "id" and r.get("ph") == "X" else r.get(key)
            if got != value:
                return False
        return True
    found = [i for i, r in enumerate(records) if fits(r)]
    if len(found) != 1:
        raise SystemExit(f"FAIL: the fixture has {len(found)} records with {match}")
    return found[0]


def change(records, ident):
    return records[where(records, ph="X", cat="change", id=ident)]


def drop(**match):
    return lambda r: r.pop(where(r, **match))


def set_field(field, value, **match):
    def edit(r):
        record = r[where(r, **match)]
        if field in ("due", "interval", "k", "worker", "holds"):
            record["args"][field] = value
        else:
            record[field] = value
    return edit


def add(record):
    return lambda r: r.append(record)


def moved(ident, ts, dur=None, flow=None):
    """Change `ident` carried out at another time; its arrow's end moves along with it."""
    def edit(r):
        c = change(r, ident)
        c["ts"] = ts
        if dur is not None:
            c["dur"] = dur
        r[where(r, ph="f", id=ident)]["ts"] = flow if flow is not None else ts + c["dur"] / 2
    return edit


def both(*edits):
    def edit(r):
        for e in edits:
            e(r)
    return edit


def twice(ident, ts):
    def edit(r):
        again = copy.deepcopy(change(r, ident))
        again["ts"] = ts
        r.append(again)
    return edit


# What is broken, how, and the rule whose name the message must begin with.
BROKEN = [
    ("a hand-off that never ends", drop(name='Add "1"', ph="E", tid=101), "slices nest"),
    ("a slice ended under another name", set_field("name", "Add \"9\"", name='Add "1"', ph="E", tid=101), "slices nest"),
    ("a change carried out after its worker went on", moved(2, 3045.0, dur=15.0, flow=3047.0), "inside its wait"),
    ("a change carried out before its worker asked", moved(3, 3050.0, dur=3.0), "inside its wait"),
    ("a change named otherwise than asked", set_field("name", "Add \"7\"", ph="X", cat="change", id=5), "inside its wait"),
    ("a change whose arrow ends elsewhere", set_field("ts", 9000.0, ph="f", id=5), "inside its wait"),
    ("a change carried out on the worker's thread", set_field("tid", 101, ph="X", cat="change", id=3), "on the UI thread"),
    ("a change carried out twice", twice(5, 9016.0), "each once"),
    ("a change never carried out", both(drop(ph="X", cat="change", id=7), drop(ph="f", id=7)), "each once"),
    ("two changes at once", moved(11, 9567.0, dur=5.0, flow=9571.0), "one at a time"),
    ("two changes out of the order handed over", both(moved(9, 9570.0, dur=2.0), moved(11, 9566.0, dur=3.0)), "in order"),
    ("a change of a held worker carried out between Pause and Resume",
     both(set_field("ts", 5000.0, ph="s", id=4), moved(4, 5010.0)), "held"),
    ("two changes of a held worker carried out before Resume",
     set_field("ts", 9600.0, ph="i", name="Resume", ts=8000.0), "held"),
    ("two lines added after Stop", set_field("ts", 9005.0, ph="i", name="Terminate", ts=9501.0), "stop"),
    ("a change of a disposed worker carried out",
     add({"name": "Abandon", "cat": "thread", "ph": "i", "s": "t", "ts": 40004.5, "pid": 100, "tid": 100,
          "args": {"worker": 102}}), "stop"),
    ("a change due before its turn", set_field("due", 4000.0, ph="X", cat="pace", ts=3061.0), "pace"),
    ("a change handed over before it was due", set_field("ts", 4030.0, ph="s", id=3), "pace"),
    ("a schedule that makes up the time held",
     both(set_field("due", 5041.0, ph="X", cat="pace", ts=8003.0), set_field("k", 3, ph="X", cat="pace", ts=8003.0)),
     "pace"),
    ("a paint twice in a frame",
     add({"name": "frame", "cat": "frame", "ph": "X", "ts": 10000.0, "dur": 100.0, "pid": 100, "tid": 100,
          "args": {"length": 16666.666}}), "frames"),
    ("records lost",
     add({"name": "trace: records lost", "cat": "trace", "ph": "i", "s": "t", "ts": 9000.0, "pid": 100, "tid": 101,
          "args": {"count": 3}}), "nothing lost"),
]


def run(records, *options, cut=False, text=None):
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8", delete=False) as f:
        if text is None:
            text = "[\n" + ",\n".join(json.dumps(r) for r in records) + ("\n" if cut else "\n]\n")
        f.write(text)
        path = f.name
    try:
        done = subprocess.run([sys.executable, CHECK, path, *options], capture_output=True, text=True, timeout=60)
    finally:
        os.unlink(path)
    return done.returncode, done.stdout + done.stderr


def main():
    failures = []

    code, said = run(GOOD, *RUN)
    if code != 0:
        failures.append(f"the good trace fails: {said}")

    for what, edit, rule in BROKEN:
        records = copy.deepcopy(GOOD)
        edit(records)
        code, said = run(records, *RUN)
        lines = [line.split(": ", 1)[1] for line in said.splitlines() if ": " in line]
        if os.environ.get("VERBOSE"):
            print(f"{what}:\n  " + "\n  ".join(lines))
        if code != 1 or not any(line.startswith(rule + ":") for line in lines):
            failures.append(f"{what}: expected a failure of '{rule}', got exit code {code}: {said.strip()}")

    # Killed: the array's end and the last records missing. Slices under way may stay open, and
    # the trace is still read; but not if a record itself is cut.
    for keep in (len(GOOD) - 4, 40, 20):
        code, said = run(GOOD[:keep], cut=True)
        if code != 0:
            failures.append(f"the good trace cut after {keep} records fails: {said}")
    code, said = run(GOOD[:40], "--complete", cut=True)
    if code != 1 or "expected: the trace lacks the array's end" not in said:
        failures.append(f"a cut trace passed for a complete one: {said}")
    code, said = run(GOOD, text=json.dumps(GOOD)[:-40])
    if code != 1 or "not a trace that can be read" not in said:
        failures.append(f"a trace cut inside a record was read: {said}")
    # What the run did must be there, so that no rule passes with nothing to check.
    for option, value in (("--lines", "8"), ("--pace", "500")):
        code, said = run(GOOD, option, value)
        if code != 1 or "expected:" not in said:
            failures.append(f"{option} {value} passed: {said}")

    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    print(f"{len(BROKEN) + 8 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
