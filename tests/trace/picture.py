#!/usr/bin/python3
"""Draws a run's two threads from its trace, side by side on one time line, with the hand-offs
between them: the worker's wait for each change above, the UI thread's carrying it out below,
an arrow from where the change was queued to where it was carried out; the held wait, the
pace's waits, the presses and their handlers, the frames painted. Viewers show one thread at a
time, or need a server of their own; this shows the hand-off at a glance. The picture is an
SVG page, rendered to PNG by Debian's headless Chromium.

  picture.py TRACE OUT.png [--from MS --to MS]

Without --from and --to it shows the run from its first press to just after the worker's end;
the times are milliseconds from the first press."""

import argparse
import html
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check import Trace, read  # noqa: E402

WIDTH, LEFT, RIGHT = 1400, 120, 30
PANEL_WORKER_Y, PANEL_UI_Y, LANE = 62, 170, 56  # the top of each lane in a panel, and its height
COLOURS = {
    "hand-off": "#9ecae1", "pace": "#deebf7", "hold": "#fdae6b", "change": "#08519c", "frame": "#bdbdbd",
    "handler": "#a1d99b", "close": "#fdd0a2", "exit": "#d9d9d9", "worker": "#f0f0f0", "arrow": "#3182bd",
}


def panel(trace, start, end, top, origin, title):
    """The two threads from `start` to `end`, `top` pixels down the page; its SVG and height."""
    WORKER_Y, UI_Y = top + PANEL_WORKER_Y, top + PANEL_UI_Y
    span = end - start
    x = lambda t: LEFT + (t - start) * (WIDTH - LEFT - RIGHT) / span
    shown = lambda s: (s.end if s.end is not None else end) >= start and s.start <= end
    out = []

    def box(s, y, h, colour, label=None, minimum=1.5, text_colour="#000"):
        a, b = max(x(s.start), LEFT), min(x(s.end if s.end is not None else end), WIDTH - RIGHT)
        w = max(b - a, minimum)
        out.append(f'<rect x="{a:.1f}" y="{y}" width="{w:.1f}" height="{h}" fill="{colour}"/>')
        if label and w > 7 * len(label):
            out.append(f'<text x="{a + w / 2:.1f}" y="{y + h / 2 + 4}" text-anchor="middle" fill="{text_colour}">'
                       f'{html.escape(label)}</text>')

    worker = next((w for h, q, w, c in trace.changes), None)
    names = {trace.ui: f"UI thread ({trace.names.get(trace.ui, trace.ui)})"}
    if worker is not None:
        names[worker] = f"worker ({trace.names.get(worker, worker)})"
    for tid, y in ((worker, WORKER_Y), (trace.ui, UI_Y)):
        if tid is None:
            continue
        out.append(f'<rect x="{LEFT}" y="{y}" width="{WIDTH - LEFT - RIGHT}" height="{LANE}" fill="#fafafa" stroke="#ddd"/>')
        out.append(f'<text x="{LEFT - 8}" y="{y + LANE / 2 + 4}" text-anchor="end" font-weight="bold">'
                   f'{html.escape(names[tid].split(" (")[0])}</text>')
        out.append(f'<text x="{LEFT - 8}" y="{y + LANE / 2 + 18}" text-anchor="end" fill="#666">'
                   f'{html.escape(names[tid].split(" (", 1)[1][:-1])}</text>')
        for s in sorted(trace.slices.get(tid, []), key=lambda s: s.start):
            if not shown(s):
                continue
            if s.cat == "worker":
                box(s, y + 2, LANE - 4, COLOURS["worker"])
            elif s.cat == "hand-off":
                box(s, y + 14, LANE - 18, COLOURS["hand-off"], s.name)
            elif s.cat == "pace":
                box(s, y + 14, 8, COLOURS["pace"])
            elif s.cat == "hold":
                box(s, y + 14, LANE - 18, COLOURS["hold"], "held at its safe point")
            elif s.cat == "change":
                box(s, y + 22, LANE - 24, COLOURS["change"], minimum=2)
            elif s.cat in ("frame", "paint"):
                box(s, y + 4, 10, COLOURS["frame"], minimum=1.5)
            elif s.cat in ("handler", "close", "exit"):
                box(s, y + LANE + 4, 16, COLOURS[s.cat], s.name, minimum=3)
    for h, queued, w, c in trace.changes:
        if c is None or w != worker or not (start <= queued <= end):
            continue
        x1, x2 = x(queued), x(c.start)
        out.append(f'<line x1="{x1:.1f}" y1="{WORKER_Y + LANE - 4}" x2="{x2:.1f}" y2="{UI_Y + 22}" '
                   f'stroke="{COLOURS["arrow"]}" stroke-width="1" marker-end="url(#head)"/>')
    # Each press: its handler's name, and what it did to the worker (Suspend, Resume, ...).
    handlers = sorted((h for h in trace.slices.get(trace.ui, []) if h.cat in ("handler", "close") and shown(h)),
                      key=lambda h: h.start)
    row_end = [0.0, 0.0]
    for h in handlers:
        did = [n for ts, tid, n, cat, args in trace.instants if cat == "thread" and tid == trace.ui and h.holds(ts)]
        if h.cat == "handler" and not did and h.name == "OnTerminate":
            did = ["the worker has ended"]
        label = h.name + (": " + ", ".join(did) if did else "")
        hx = x(h.start)
        row = 0 if hx >= row_end[0] else 1
        row_end[row] = hx + 6.6 * len(label) + 12
        ly = WORKER_Y - 10 - 14 * (1 - row)
        out.append(f'<line x1="{hx:.1f}" y1="{ly + 3}" x2="{hx:.1f}" y2="{UI_Y + LANE + 22}" stroke="#e6550d" '
                   f'stroke-dasharray="3,3"/>')
        anchor = "end" if hx + 6.6 * len(label) > WIDTH - RIGHT else "start"
        out.append(f'<text x="{hx + (3 if anchor == "start" else -3):.1f}" y="{ly}" fill="#e6550d" '
                   f'text-anchor="{anchor}">{html.escape(label)}</text>')
    # The changes carried out: a line by its number, where there is room; the others (the end
    # row) by name, in the worker's lane, where they are far enough apart.
    last = last_named = -1e9
    for h, queued, w, c in sorted(trace.changes, key=lambda t: t[3].start if t[3] else 0):
        if c is None or not shown(c):
            continue
        cx = x(c.start)
        line = c.name.startswith('Add "')
        label = c.name[5:-1] if line else c.name.replace(".Enabled = ", " ")
        if line and cx - last >= 8 + 6 * len(label):
            out.append(f'<text x="{cx:.1f}" y="{UI_Y + 18}" text-anchor="middle" font-size="10" fill="#08519c">'
                       f'{html.escape(label)}</text>')
            last = cx
        elif (not line and x(h.end if h.end is not None else end) - x(h.start) < 7 * len(h.name)
              and x(h.start) - last_named >= 30 and x(h.start) < WIDTH - RIGHT - 80):
            hx = last_named = x(h.start)
            out.append(f'<text transform="translate({hx + 4:.1f},{WORKER_Y + LANE + 6}) rotate(35)" font-size="10" '
                       f'fill="#08519c">{html.escape(label)}</text>')
    # The time line, in milliseconds from the first press.
    steps = [m * 10 ** e for e in range(3, 10) for m in (1, 2, 5)]  # from 1 µs up, in ns
    step = next(s for s in steps if span / s <= 12)
    decimals = max(0, 6 - len(str(step)) + 1) if step < 1_000_000 else 0
    t = -(-(start - origin) // step) * step
    while origin + t <= end:
        tx = x(origin + t)
        out.append(f'<line x1="{tx:.1f}" y1="{UI_Y + LANE + 28}" x2="{tx:.1f}" y2="{UI_Y + LANE + 34}" stroke="#333"/>')
        out.append(f'<text x="{tx:.1f}" y="{UI_Y + LANE + 48}" text-anchor="middle" fill="#333">'
                   f'{t / 1e6:.{decimals}f} ms</text>')
        t += step
    out.append(f'<text x="{LEFT}" y="{top + 12}" font-weight="bold">{html.escape(title)}</text>')
    return "\n".join(out), PANEL_UI_Y + LANE + 56


def page(trace, windows):
    """The legend, then a panel for each window (start, end, title); the page's height and text."""
    out = []
    legend = [("hand-off", "a change handed over: from asking until it may go on"), ("pace", "its wait for its turn (--pace)"),
              ("hold", "held by Pause until Resume"), ("change", "the change carried out (the line's number above)"),
              ("frame", "a frame painted"), ("handler", "a press's handler")]
    lx, ly = LEFT, 8
    for key, text in legend:
        width = 26 + 6.6 * len(text)
        if lx + width > WIDTH - RIGHT:
            lx, ly = LEFT, ly + 18
        out.append(f'<rect x="{lx}" y="{ly}" width="14" height="14" fill="{COLOURS[key]}" stroke="#999"/>')
        out.append(f'<text x="{lx + 19}" y="{ly + 11}">{html.escape(text)}</text>')
        lx += width
    out.append(f'<line x1="{lx}" y1="{ly + 7}" x2="{lx + 24}" y2="{ly + 7}" stroke="{COLOURS["arrow"]}" marker-end="url(#head)"/>')
    out.append(f'<text x="{lx + 30}" y="{ly + 11}">queued here, carried out there</text>')
    top, origin = ly + 24, windows[0][0]
    for start, end, title in windows:
        svg, height = panel(trace, start, end, top, origin, title)
        out.append(svg)
        top += height
    height = top
    return height, f"""<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body {{ margin: 0; background: #fff; }} text {{ font: 12px 'DejaVu Sans', sans-serif; }}
</style></head><body><svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}">
<defs><marker id="head" viewBox="0 0 8 8" refX="7" refY="4" markerWidth="6" markerHeight="6" orient="auto">
<path d="M0,0 L8,4 L0,8 z" fill="{COLOURS["arrow"]}"/></marker></defs>
{chr(10).join(out)}
</svg></body></html>"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace")
    parser.add_argument("png")
    parser.add_argument("--from", dest="start", type=float, help="ms after the first press")
    parser.add_argument("--to", dest="end", type=float, help="ms after the first press")
    args = parser.parse_args()
    records, complete = read(args.trace)
    trace = Trace(records, complete)
    if not trace.build():
        print(f"FAIL: {args.trace}: {trace.failures}", file=sys.stderr)
        return 1
    trace.hand_offs()
    presses = sorted(s.start for s in trace.slices.get(trace.ui, []) if s.cat == "handler")
    worker_ends = [s.end for ss in trace.slices.values() for s in ss if s.cat == "worker" and s.end is not None]
    if not presses:
        print(f"FAIL: {args.trace}: no press to begin the picture at", file=sys.stderr)
        return 1
    origin = presses[0]
    start = origin + round((args.start or 0) * 1e6)
    end = origin + round(args.end * 1e6) if args.end is not None else (max(worker_ends) if worker_ends else presses[-1]) + 30_000_000
    windows = [(start, end, "The run")]
    # The Stop magnified: the line under way, the worker's end row, its end.
    stops = [s for s in trace.slices.get(trace.ui, []) if s.cat == "handler" and
             any(n == "Terminate" and s.holds(ts) for ts, tid, n, cat, a in trace.instants)]
    ended = [s for s in trace.slices.get(trace.ui, []) if s.name == "OnTerminate"]
    if args.end is None and stops and ended and ended[-1].end > stops[0].start:
        windows.append((stops[0].start - 200_000, ended[-1].end + 200_000, "Stop, magnified: the line under way, "
                        "the worker's end row, its end"))
    height, text = page(trace, windows)
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "picture.html")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        command = ["/usr/bin/chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", f"--user-data-dir={scratch}/profile",
                   "--hide-scrollbars", f"--window-size={WIDTH},{height}", f"--screenshot={os.path.abspath(args.png)}"]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        done = subprocess.run(command + [f"file://{source}"], capture_output=True, text=True, timeout=120)
    if done.returncode != 0 or not os.path.exists(args.png):
        print(f"FAIL: Chromium did not draw the picture: {done.stderr[-1500:]}", file=sys.stderr)
        return 1
    print(f"{args.png}: the run from {(start - origin) / 1e6:.0f} to {(end - origin) / 1e6:.0f} ms after the first press"
          f"{', and its Stop magnified' if len(windows) > 1 else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
