#!/usr/bin/python3
# What the Orca screen reader says on the test desktop (harness/orca.sh), read from its debug
# output as Orca's own regression tests read it: each utterance is "SPEECH OUTPUT: '<text>'",
# which Orca writes as it speaks, with its time of day before it; an utterance of several
# lines (the lines a program adds to the text that has the focus) goes on over the indented
# lines after it. A module for the tests' scripts, and a command for the shell scripts:
#
#   orca_speech.py <log> count                     prints how many utterances Orca has made
#   orca_speech.py <log> said [--since N]          prints the utterances after the first N
#   orca_speech.py <log> wait <regex> [--since N] [--seconds S]
#                                                  waits until an utterance after the first N
#                                                  matches, and prints it
#   orca_speech.py <log> answer <key> [<regex>] [--seconds S]
#                                                  types the key into the active window and
#                                                  prints how long Orca took to say anything
#                                                  (matching) after it, in ms, and what it said
#
# Every wait is bounded (S seconds, 20 unless told); on a timeout the command fails naming
# what Orca said meanwhile.

import argparse
import datetime
import re
import subprocess
import sys
import time

# The utterance between quotes; after it Orca names the voice ("{...}", "[{...}]" or "ACSS...").
# One that does not end on its line goes on over the indented lines that follow.
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'(?=$|\s|\{|\[)")
UTTERANCE_BEGINS = re.compile(r"SPEECH OUTPUT: '(.*)$")
UTTERANCE_ENDS = re.compile(r"^(.*?)'(?=$|\s|\{|\[)")
TIME_OF_DAY = re.compile(r"^(\d\d):(\d\d):(\d\d(?:\.\d+)?) - ")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def seconds_of_day(moment):
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


class Utterance:
    def __init__(self, text, said_at, seen_at):
        self.text = text
        self.said_at = said_at  # Orca's time of day, in seconds, if its line gives it
        self.seen_at = seen_at  # our time of day when the line was read

    def after(self, moment):
        """Seconds from moment (a time of day, in seconds) to this utterance, by Orca's clock
        where the line gives it, else by when it was read."""
        at = self.said_at if self.said_at is not None else self.seen_at
        return (at - moment + 43200) % 86400 - 43200  # across midnight


class Speech:
    """Orca's utterances so far, read on as Orca writes them."""

    def __init__(self, path):
        self.path = path
        self.utterances = []
        self._offset = 0
        self._partial = b""
        self._open = None  # an utterance of several lines read up to its latest line: [lines, said_at]

    def read(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self._offset)
                data = log.read()
        except FileNotFoundError:
            return self.utterances
        self._offset += len(data)
        lines = (self._partial + data).split(b"\n")
        self._partial = lines.pop()
        seen = seconds_of_day(datetime.datetime.now())
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            stamp = TIME_OF_DAY.match(line)
            if self._open is not None:
                if stamp or not line.startswith(" "):
                    self._open = None  # no end: not an utterance after all
                else:
                    ends = UTTERANCE_ENDS.match(line.lstrip(" "))
                    self._open[0].append(ends.group(1) if ends else line.lstrip(" "))
                    if ends:
                        self.utterances.append(Utterance("\n".join(self._open[0]), self._open[1], seen))
                        self._open = None
                    continue
            said_at = None
            if stamp:
                said_at = int(stamp.group(1)) * 3600 + int(stamp.group(2)) * 60 + float(stamp.group(3))
            found = UTTERANCE.search(line)
            if found:
                self.utterances.append(Utterance(found.group(1), said_at, seen))
            elif (begins := UTTERANCE_BEGINS.search(line)):
                self._open = [[begins.group(1)], said_at]
        return self.utterances

    def count(self):
        return len(self.read())

    def said(self, since=0):
        return [u.text for u in self.read()[since:]]

    def find(self, check, since=0, seconds=20):
        """The first utterance after the first `since` for which check(text) holds, or None if
        there is none within the seconds."""
        deadline = time.monotonic() + seconds
        looked = since
        while True:
            utterances = self.read()
            for u in utterances[looked:]:
                if check(u.text):
                    return u
            looked = len(utterances)
            if time.monotonic() > deadline:
                return None
            time.sleep(0.005)

    def wait(self, what, check, since=0, seconds=20):
        """The first utterance after the first `since` for which check(text) holds."""
        found = self.find(check, since, seconds)
        if found is None:
            fail(f"Orca did not say {what} within {seconds} s; it said {self.said(since)}")
        return found

    def wait_for(self, pattern, since=0, seconds=20):
        regex = re.compile(pattern)
        return self.wait(f"/{pattern}/", lambda text: regex.search(text), since, seconds)

    def answer(self, key, pattern=None, seconds=20):
        """Types the key into the active window; the seconds until Orca said anything after it
        (that matches the pattern), and the utterance."""
        since = self.count()
        sent = seconds_of_day(datetime.datetime.now())
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        if pattern is None:
            said = self.wait(f"anything after {key}", lambda text: True, since, seconds)
        else:
            said = self.wait_for(pattern, since, seconds)
        return max(said.after(sent), 0.0), said


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("command", choices=["count", "said", "wait", "answer"])
    parser.add_argument("argument", nargs="?")
    parser.add_argument("pattern", nargs="?")
    parser.add_argument("--since", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=20)
    a = parser.parse_args()
    speech = Speech(a.log)
    if a.command == "count":
        print(speech.count())
    elif a.command == "said":
        print("\n".join(speech.said(a.since)))
    elif a.command == "wait":
        print(speech.wait_for(a.argument, a.since, a.seconds).text)
    elif a.command == "answer":
        delay, said = speech.answer(a.argument, a.pattern, a.seconds)
        print(f"{delay * 1000:.0f} {said.text}")


if __name__ == "__main__":
    main()
