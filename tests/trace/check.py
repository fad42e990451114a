#!/usr/bin/python3
"""Checks a trace of the real program (thread-sample --trace FILE) for what the sample promises,
from the trace alone:

  each change is carried out on the UI thread, inside its worker's wait for it, one at a time
  and in the order handed over, and each once (unless refused);
  no change of a held worker is carried out between Pause and Resume;
  after Stop at most the line under way;
  at --pace N the k-th change is due k intervals after the first, none goes early, and after a
  Resume the schedule starts again, from the Resume;
  at most one paint per frame;
  and the trace itself: its slices nest and end, and no record was lost.

A trace that lacks the array's end (the program was killed) is read as the viewers read it, and
what was under way at its end may stay open. Options say what the run did, so that a rule with
nothing to check cannot pass unseen:

  check.py TRACE [--complete | --cut] [--lines N] [--pace N] [--paused] [--stopped]

Exit code 0 when every rule holds; else 1, with a line per broken rule on standard error, each
beginning with the rule's name.

The records it reads are the layer's (platform/, where each trace point is): on a worker's
track, a slice (cat "hand-off") for each change, named by what it asks, from the moment it asks
until it may go on, holding a flow's start ("s") where the change is queued, a "held" slice
(cat "hold") while it waits at its safe point, and a "pace" slice (cat "pace", args due,
interval, k) for its turn; on the UI thread's track (thread_sort_index 0), a slice (cat
"change", args id) for each change carried out, holding the flow's end ("f"), a "frame" slice
(cat "frame", args length) from the moment each frame begins, followed by its "paint", the
handlers, and the moments Suspend, Resume, Terminate and Abandon (cat "thread", args worker,
holds).
"""

import argparse
import json
import sys

FRAME_SLACK_NS = 10_000  # the clocks' readings of one moment may differ by a little


class Slice:
    def __init__(self, thread, name, cat, start, end=None, args=None):
        self.thread, self.name, self.cat, self.start, self.end = thread, name, cat, start, end
        self.args = args or {}

    def holds(self, t):
        return self.start <= t and (self.end is None or t <= self.end)

    def __repr__(self):
        end = "open" if self.end is None else us(self.end)
        return f"'{self.name}' [{us(self.start)} .. {end}] on thread {self.thread}"


def us(ns):
    return f"{ns / 1000:.3f}"


def ns(value):
    """A time as the trace writes it, microseconds to the nanosecond, in whole nanoseconds."""
    return round(float(value) * 1000)


def read(path):
    """The records and whether the array was ended: as viewers read it, the closing bracket
    may be missing, and a comma may stand before it."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8").strip()
    complete = text.endswith("]")
    if not complete:
        text = text.rstrip().rstrip(",") + "]"
    return json.loads(text), complete


class Trace:
    def __init__(self, records, complete):
        self.records, self.complete = records, complete
        self.failures = []
        self.names = {}
        self.ui = None
        self.slices = {}  # thread -> [Slice]
        self.instants = []
        self.flows_out, self.flows_in = {}, {}
        self.last_ts = {}  # thread -> its latest record's time

    def fail(self, rule, message):
        self.failures.append(f"{rule}: {message}")

    # ---- Reading the records into slices, moments and flows

    def build(self):
        open_slices = {}
        for r in self.records:
            for key in ("ph", "pid", "tid"):
                if key not in r:
                    self.fail("well-formed", f"a record without '{key}': {r}")
                    return False
            ph, tid = r["ph"], r["tid"]
            if ph == "M":
                if r.get("name") == "thread_name":
                    self.names[tid] = r["args"]["name"]
                elif r.get("name") == "thread_sort_index" and r["args"].get("sort_index") == 0:
                    self.ui = tid
                continue
            if "ts" not in r:
                self.fail("well-formed", f"a record without a time: {r}")
                return False
            ts = ns(r["ts"])
            self.last_ts[tid] = max(self.last_ts.get(tid, ts), ts)
            name, cat, args = r.get("name", ""), r.get("cat", ""), r.get("args", {})
            if ph == "B":
                s = Slice(tid, name, cat, ts, None, args)
                open_slices.setdefault(tid, []).append(s)
                self.slices.setdefault(tid, []).append(s)
            elif ph == "E":
                stack = open_slices.get(tid, [])
                if not stack:
                    self.fail("slices nest", f"'{name}' ends at {us(ts)} on thread {tid}, where no slice is under way")
                    continue
                top = stack.pop()
                if top.name != name:
                    self.fail("slices nest", f"'{name}' ends at {us(ts)} on thread {tid} while {top} is under way")
                if ts < top.start:
                    self.fail("slices nest", f"{top} ends at {us(ts)}, before it began")
                top.end = ts
            elif ph == "X":
                self.slices.setdefault(tid, []).append(Slice(tid, name, cat, ts, ts + ns(r.get("dur", 0)), args))
            elif ph in ("i", "I"):
                self.instants.append((ts, tid, name, cat, args))
            elif ph == "s":
                self.flows_out.setdefault(r["id"], []).append((ts, tid))
            elif ph == "f":
                self.flows_in.setdefault(r["id"], []).append((ts, tid))
        for tid, stack in open_slices.items():
            for s in stack:
                if self.complete:
                    self.fail("slices nest", f"{s} never ends, though the trace does")
        if self.ui is None:
            self.fail("well-formed", "no track is the UI thread's (thread_sort_index 0)")
            return False
        return True

    def nesting(self):
        """On each thread, two slices are either one inside the other or one after the other."""
        for tid, slices in self.slices.items():
            stack = []
            for s in sorted(slices, key=lambda s: (s.start, -(s.end if s.end is not None else float("inf")))):
                while stack and stack[-1].end is not None and stack[-1].end <= s.start:
                    stack.pop()
                if stack:
                    outer = stack[-1]
                    if outer.cat == s.cat == "change":
                        continue  # two changes at once: "one at a time" says so
                    if outer.end is not None and (s.end is None or s.end > outer.end):
                        self.fail("slices nest", f"{s} overlaps {outer} without being inside it")
                        continue
                stack.append(s)

    def in_slices(self, tid, cat, t):
        return [s for s in self.slices.get(tid, []) if s.cat == cat and s.holds(t)]

    def moments(self, name):
        return [(ts, tid, args) for ts, tid, n, cat, args in self.instants if n == name]

    # ---- The hand-off

    def hand_offs(self):
        """Each change: its hand-off on the worker, its carrying out on the UI thread."""
        self.changes = []  # (handoff slice, queued at, worker, change slice or None)
        carried = {}
        for tid, slices in self.slices.items():
            for s in slices:
                if s.cat != "change":
                    continue
                if tid != self.ui:
                    self.fail("on the UI thread", f"{s} was carried out on thread {tid}, not on the UI thread {self.ui}")
                ident = s.args.get("id")
                if ident in carried:
                    self.fail("each once", f"change {ident} was carried out twice: {carried[ident]} and {s}")
                carried[ident] = s
        for ident, outs in self.flows_out.items():
            if len(outs) != 1:
                self.fail("each once", f"change {ident} was handed over {len(outs)} times")
            queued, worker = outs[0]
            handoff = self.in_slices(worker, "hand-off", queued)
            if not handoff:
                self.fail("inside its wait", f"change {ident}, queued at {us(queued)} on thread {worker}, lies in no wait of its worker's")
                continue
            h = max(handoff, key=lambda s: s.start)  # the innermost, if one was left open
            c = carried.pop(ident, None)
            self.changes.append((h, queued, worker, c))
            if c is None:
                refused = any(tid == worker and n == "refused" and h.holds(ts) for ts, tid, n, cat, args in self.instants)
                # A killed program's last few milliseconds on one track may be missing from the
                # file while another's are there.
                unseen = not self.complete and (h.end is None or queued > self.last_ts.get(self.ui, 0))
                if not refused and not unseen:
                    self.fail("each once", f"{h} was never carried out, nor refused")
                continue
            if c.name != h.name:
                self.fail("inside its wait", f"{c} carries out change {ident}, which its worker asked for as '{h.name}'")
            if not (h.start <= c.start and (h.end is None or c.end <= h.end)):
                self.fail("inside its wait", f"{c} was carried out outside its worker's wait for it, {h}")
            ins = self.flows_in.get(ident, [])
            if len(ins) != 1 or not c.holds(ins[0][0]) or ins[0][1] != c.thread:
                self.fail("inside its wait", f"the arrow of change {ident} does not end in {c}")
        for ident, c in carried.items():
            self.fail("inside its wait", f"{c} was carried out with no worker's hand-off (change {ident})")

        done = sorted((c.start, c.end, queued, c) for h, queued, worker, c in self.changes if c is not None)
        for (start, end, queued, c), (start2, end2, queued2, c2) in zip(done, done[1:]):
            if start2 < end:
                self.fail("one at a time", f"{c2} began while {c} was under way")
            if queued2 < queued:
                self.fail("in order", f"{c2} was carried out after {c}, though it was handed over first")

    # ---- Pause and Stop

    def held_intervals(self):
        """For each worker, the times from a Suspend that held it to the Resume that let it go."""
        intervals, since = {}, {}
        for ts, tid, args in sorted(self.moments("Suspend") + self.moments("Resume"), key=lambda m: m[0]):
            worker, holds = args.get("worker"), args.get("holds", 0)
            if worker is None:
                continue  # not yet started: it has made no change
            if holds > 0 and worker not in since:
                since[worker] = ts
            elif holds == 0 and worker in since:
                intervals.setdefault(worker, []).append((since.pop(worker), ts))
        for worker, start in since.items():
            intervals.setdefault(worker, []).append((start, None))
        return intervals

    def hold(self):
        self.held = self.held_intervals()
        for h, queued, worker, c in self.changes:
            if c is None:
                continue
            for paused, resumed in self.held.get(worker, []):
                if queued > paused and (resumed is None or c.start < resumed):
                    until = "the end" if resumed is None else f"Resume at {us(resumed)}"
                    self.fail("held", f"{c} of a worker held from Pause at {us(paused)} to {until} was carried out while it was held")

    def stop(self):
        for ts, tid, args in self.moments("Terminate"):
            worker = args.get("worker")
            lines = [c for h, queued, w, c in self.changes if w == worker and c is not None
                     and c.name.startswith("Add ") and c.start > ts]
            if len(lines) > 1:
                self.fail("stop", f"{len(lines)} lines of thread {worker} were added after Stop at {us(ts)}: "
                                  f"{', '.join(c.name for c in lines[:3])}; at most the line under way may be")
        for ts, tid, args in self.moments("Abandon"):
            worker = args.get("worker")
            after = [c for h, queued, w, c in self.changes if w == worker and c is not None and c.start > ts]
            if after:
                self.fail("stop", f"{after[0]} was carried out after its worker was disposed of at {us(ts)}")

    # ---- The pace

    def pace(self):
        self.paced = []
        for worker in {w for h, q, w, c in self.changes}:
            turns = sorted((s for s in self.slices.get(worker, []) if s.cat == "pace"), key=lambda s: s.start)
            holds = sorted((s for s in self.slices.get(worker, []) if s.cat == "hold"), key=lambda s: s.start)
            self.paced += turns
            queued = sorted(q for h, q, w, c in self.changes if w == worker)
            first, previous = None, None  # the schedule's first turn, and the turn before
            for turn in turns:
                due, interval, k = ns(turn.args["due"]), ns(turn.args["interval"]), turn.args.get("k")
                # Held since the turn before: the schedule begins again (a Pause may come
                # while the worker waits for its turn).
                waited = [s for s in holds if (previous is None or s.start >= previous.end) and s.end is not None
                          and s.end <= turn.end]
                if first is None or waited:
                    if waited and due < waited[-1].end:
                        self.fail("pace", f"the turn due at {us(due)} after the hold that ended at {us(waited[-1].end)} "
                                          f"was not scheduled anew from the Resume")
                    first, n = turn, 0
                else:
                    n += 1
                previous = turn
                first_due = ns(first.args["due"])
                if due != first_due + n * interval:
                    self.fail("pace", f"change {n} of the schedule begun at {us(first_due)} was due at {us(due)}, "
                                      f"not {n} intervals of {us(interval)} µs after the first, at {us(first_due + n * interval)}")
                if k is not None and k != n:
                    self.fail("pace", f"the turn due at {us(due)} counts itself change {k} of its schedule, not {n}")
                went = [q for q in queued if q >= turn.start]
                if went and went[0] < due:
                    self.fail("pace", f"a change due at {us(due)} was handed over early, at {us(went[0])}")

    # ---- Frames

    def frames(self):
        paints = sorted((s for s in self.slices.get(self.ui, []) if s.cat == "frame"), key=lambda s: s.start)
        self.paints = paints
        for a, b in zip(paints, paints[1:]):
            frame = ns(a.args.get("length", 0))
            if b.start - a.start < frame - FRAME_SLACK_NS:
                self.fail("frames", f"two paints in one frame of {us(frame)} µs: at {us(a.start)} and {us(b.start)}")

    def lost(self):
        for ts, tid, args in self.moments("trace: records lost"):
            self.fail("nothing lost", f"thread {tid} lost {args.get('count')} records at {us(ts)}")


def check(path, expect):
    records, complete = read(path)
    t = Trace(records, complete)
    if t.build():
        t.nesting()
        t.hand_offs()
        t.hold()
        t.stop()
        t.pace()
        t.frames()
        t.lost()
        # What the run did, so that no rule passed for want of anything to check.
        if expect.complete and not complete:
            t.fail("expected", "the trace lacks the array's end, as if the program had been killed")
        if expect.cut and complete:
            t.fail("expected", "the trace is complete, but the program was to be killed")
        lines = [c for h, q, w, c in t.changes if c is not None and c.name.startswith("Add ")]
        if expect.lines is not None and len(lines) != expect.lines:
            t.fail("expected", f"{len(lines)} lines were added, not {expect.lines}")
        if expect.pace is not None:
            interval = round(1e9 / expect.pace)
            if not t.paced or any(ns(s.args["interval"]) != interval for s in t.paced):
                t.fail("expected", f"the changes were not paced at {expect.pace} a second")
        held_at_safe_point = [s for ss in t.slices.values() for s in ss if s.cat == "hold"
                              and any(h.cat == "hand-off" and h.holds(s.start) for h in t.slices.get(s.thread, []))]
        if expect.paused and not held_at_safe_point:
            t.fail("expected", "no worker was held at its safe point by a Pause")
        if expect.paused and not t.held:
            t.fail("expected", "no Pause held a worker")
        if expect.stopped and not t.moments("Terminate"):
            t.fail("expected", "no worker was told to stop")
        if not t.paints:
            t.fail("expected", "no frame was painted")
    return t


def main():
    parser = argparse.ArgumentParser(description="Checks a thread-sample trace for what the sample promises.")
    parser.add_argument("trace")
    parser.add_argument("--complete", action="store_true", help="the program ended as usual")
    parser.add_argument("--cut", action="store_true", help="the program was killed")
    parser.add_argument("--lines", type=int, help="the lines added in all")
    parser.add_argument("--pace", type=int, help="the pace the run was made at, changes a second")
    parser.add_argument("--paused", action="store_true", help="a Pause held a worker")
    parser.add_argument("--stopped", action="store_true", help="a Stop told a worker to end")
    expect = parser.parse_args()
    try:
        t = check(expect.trace, expect)
    except (OSError, ValueError, KeyError, TypeError) as e:
        print(f"{expect.trace}: not a trace that can be read: {e}", file=sys.stderr)
        return 1
    if t.failures:
        for failure in t.failures[:20]:
            print(f"{expect.trace}: {failure}", file=sys.stderr)
        if len(t.failures) > 20:
            print(f"{expect.trace}: and {len(t.failures) - 20} more", file=sys.stderr)
        return 1
    done = sum(1 for h, q, w, c in t.changes if c is not None)
    workers = len({w for h, q, w, c in t.changes})
    print(f"{expect.trace}: every rule holds: {done} changes of {workers} workers carried out, "
          f"{len(t.paints)} frames painted, {len(t.paced)} paced turns, {len(t.records)} records"
          f"{'' if t.complete else ', the trace cut off'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
