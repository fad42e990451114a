#!/usr/bin/python3
"""Opens traces in a real trace viewer, as a person would: Speedscope's page (from its npm
package, tests/trace/viewer/) in Debian's headless Chromium, both served over the loopback by a
small HTTP server of this script's (Chromium loads a profile named in the page's address only
over HTTP). Each trace must open as a Trace Event Format profile with a track for each thread
named, and something on it; the page is read back from Chromium's DOM.

  viewer.py --viewer DIR [--screenshot PNG] TRACE NAME...

DIR is where tests/trace/viewer/ was installed (npm ci: install-viewer.sh); NAME a thread's
name as the system gives it ("thread-sample" for the UI thread, "TThread" for a worker).
Exit code 0 when the viewer shows every thread named; else 1, with what it showed."""

import argparse
import functools
import html.parser
import http.server
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

CHROMIUM = "/usr/bin/chromium"
# Long enough in the page's own time (Chromium runs it ahead while nothing happens) for
# Speedscope to fetch, read and draw a trace of a few megabytes.
VIRTUAL_TIME_MS = 30000
TIMEOUT_S = 240


class Page(html.parser.HTMLParser):
    """The page's title and its list of profiles: each row's title and its cells' text."""

    def __init__(self):
        super().__init__()
        self.title, self.rows, self.text = "", [], []
        self._in_title, self._row, self._in_code = False, None, False

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self._in_code = True
        elif tag == "title":
            self._in_title = True
        elif tag == "tr" and dict(attrs).get("title"):
            self._row = [dict(attrs)["title"]]
        elif tag == "td" and self._row is not None:
            self._row.append("")

    def handle_endtag(self, tag):
        if tag in ("script", "style"):
            self._in_code = False
        elif tag == "title":
            self._in_title = False
        elif tag == "tr" and self._row is not None:
            self.rows.append(self._row)
            self._row = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        elif self._row is not None and len(self._row) > 1:
            self._row[-1] += data
        if data.strip() and not self._in_code:
            self.text.append(data.strip())


def serve(root, trace):
    """An HTTP server on a free port of the loopback, serving the viewer's files and, as
    /trace.json, the trace."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            # Speedscope says that it cannot read a file in an alert, which headless Chromium
            # would wait on for ever: the page says it in its title instead.
            if self.path.split("?")[0] in ("/", "/index.html"):
                with open(os.path.join(root, "index.html"), "rb") as f:
                    page = f.read().replace(b"<head>", b"<head><script>window.alert = function (m) "
                                            b"{ document.title = 'alert: ' + m; };</script>", 1)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)
                return
            super().do_GET()

        def translate_path(self, path):
            if path.split("?")[0] == "/trace.json":
                return trace
            return super().translate_path(path)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def chromium(url, profile, screenshot=None):
    command = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
               f"--virtual-time-budget={VIRTUAL_TIME_MS}", "--window-size=1200,700"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    command += [f"--screenshot={screenshot}"] if screenshot else ["--dump-dom"]
    # In a session of its own, so that a Chromium that hangs goes with all its processes.
    browser = subprocess.Popen(command + [url], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        out, err = browser.communicate(timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        os.killpg(browser.pid, signal.SIGKILL)
        browser.communicate()
        return subprocess.CompletedProcess(command, -1, "", f"Chromium did not finish within {TIMEOUT_S} s")
    return subprocess.CompletedProcess(command, browser.returncode, out, err)


def weight(text):
    """A row's total weight as Speedscope writes it ("13.00µs", "2.33s"), as a number."""
    found = re.match(r"\s*([0-9.]+)", text)
    return float(found.group(1)) if found else 0.0


def open_trace(viewer, trace, names, screenshot):
    release = os.path.join(viewer, "node_modules", "speedscope", "dist", "release")
    if not os.path.isfile(os.path.join(release, "index.html")):
        return [f"no Speedscope in {viewer}: install it first (install-viewer.sh)"]
    server = serve(release, os.path.abspath(trace))
    profile = tempfile.mkdtemp(prefix="trace-viewer-")
    try:
        base = f"http://127.0.0.1:{server.server_address[1]}"
        url = f"{base}/index.html#profileURL={base}/trace.json"
        done = chromium(url, profile)
        if screenshot:
            chromium(url, profile, screenshot)
    finally:
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    if done.returncode != 0:
        return [f"Chromium ended with exit code {done.returncode}: {done.stderr[-2000:]}"]
    page = Page()
    page.feed(done.stdout)
    failures = []
    if page.title != "trace.json - speedscope":
        failures.append(f"the page's title is '{page.title}', not the trace's: Speedscope did not open it")
    for name in names:
        rows = [row for row in page.rows if f", {name} (tid " in row[0] or row[0].startswith(f"{name} (pid ")]
        if not rows:
            failures.append(f"no track of a thread named '{name}'")
        elif not any(weight(cell) > 0 for row in rows for cell in row[2:]):
            failures.append(f"the tracks of '{name}' show nothing: {rows}")
    if failures:
        failures.append(f"the page showed: {' | '.join(page.text)[:1500]}")
    else:
        print(f"{trace}: Speedscope shows " + "; ".join(f"{row[0]}: {row[-1]}" for row in page.rows))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("trace")
    parser.add_argument("names", nargs="+")
    args = parser.parse_args()
    failures = open_trace(args.viewer, args.trace, args.names, args.screenshot)
    for failure in failures:
        print(f"FAIL: {args.trace}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
