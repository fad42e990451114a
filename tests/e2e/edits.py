#!/usr/bin/python3
# The list edited as a person edits it, on a fresh X server where no program owns the
# clipboard or the primary selection: with the keys, the mouse and the list's context menu
# (opened by a right click, its items chosen by their underlined letters), read over the
# accessibility bus.
#
#   - Paste from the empty clipboard by Ctrl+V, Shift+Insert, a middle click and the menu's
#     Paste, with no run and mid-run: the program goes on and the list is unchanged (empty,
#     or counted from 0 with nothing else).
#   - Undo and Redo by Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and the menu's Undo and Redo, mid-run and
#     after Stop: no line of the worker's is taken back.
#   - Paste from a clipboard and a primary selection that another program (xclip) owns: the
#     text lands in the list, by Ctrl+V, a middle click and the menu's Paste; without the NUL
#     bytes it holds, so that the reader reads all of it; the most the list takes at once, one
#     unbroken line, whole; one character more is refused by each of those ways, with the
#     error box, and the list stays as it was.
#
# Every key and click goes through the X server in order, so once a Tab that follows them has
# moved the focus out of the list, the program has handled them all. 終了 then ends it; the
# caller checks that it ends with exit code 0.
# Usage: edits.py <application name>

import os
import subprocess
import sys

import reader
from reader import Atspi, Window, alert_text, counted, dismiss_alert, fail, lines_of, press, wait_for

BUTTONS_UP = os.path.join(os.path.dirname(reader.__file__), "buttons_up.py")  # beside reader.py, in harness/
MAX_PASTE = 100000  # TextBox::MaxPaste, the most characters the list takes in one paste


def shown(text):
    lines = lines_of(text)
    return lines[:4] + ["..."] + lines[-3:] if len(lines) > 8 else lines


def settle_click():
    wait_for("the mouse button's release", lambda: subprocess.run([BUTTONS_UP]).returncode == 0, 10)


def click(x, y, button=1):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--delay", "1", str(button)], check=True)
    settle_click()


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "50", *names], check=True)


class List:
    def __init__(self, window):
        self.window = window
        extents = Atspi.Component.get_extents(window.memo, Atspi.CoordType.SCREEN)
        self.x, self.y = extents.x + extents.width // 2, extents.y + extents.height // 2

    def text(self):
        return self.window.text()

    def enter(self):
        """Clicks into the list, which takes the focus: at one of two places by turns, since two
        clicks in one place might make a double click, which selects a word, and the selection
        would then be the program's own to paste."""
        self.turn = not getattr(self, "turn", False)
        click(self.x, self.y + (20 if self.turn else -20))
        self.window.wait(self.window.flags(), "Memo1")

    def leave(self, focus):
        """Tab out of the list: the focus goes to `focus` once every key and click before it has
        been handled."""
        keys("Tab")
        self.window.wait(self.window.flags(), focus)

    def menu(self, letter, focus):
        """The context menu at the middle of the list; the item of that underlined letter is
        chosen if it is enabled, and Escape closes the menu if it is still open. Then out of the
        list as leave() goes, so that the menu is closed before the next click."""
        click(self.x, self.y, 3)
        keys(letter, "Escape")
        self.leave(focus)

    def paste_every_way(self, focus):
        """Pastes by the keys, a middle click and the menu, from the list; leaves with the focus
        on `focus`."""
        self.enter()
        keys("ctrl+v", "shift+Insert")
        click(self.x, self.y, 2)
        self.menu("p", focus)

    def undo_every_way(self, focus):
        self.enter()
        keys("ctrl+z", "ctrl+z", "ctrl+shift+z", "ctrl+y", "ctrl+z")
        self.leave(focus)
        for letter in "uru":
            self.enter()
            self.menu(letter, focus)


def own(selection, text):
    """Another program, xclip, takes the selection with the text and serves it until it is
    ended."""
    server = subprocess.Popen(["xclip", "-quiet", "-selection", selection], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server.stdin.write(text.encode())
    server.stdin.close()
    wait_for(f"xclip to own the {selection} selection", lambda: subprocess.run(
        ["xclip", "-o", "-selection", selection], capture_output=True).stdout.decode() == text, 10)
    return server


def expect_pasted(before, after, text, what):
    if after.count(text) != before.count(text) + 1 or after.replace(text, "", 1) != before:
        fail(f"{what}: expected '{shown(text)[0][:40]}' pasted once into {shown(before)}, the list reads {shown(after)}")


def paste_by(memo, how):
    """Pastes by Ctrl+V, a middle click or the menu's Paste, from inside the list; the focus
    stays in it."""
    memo.enter()
    if how == "Ctrl+V":
        keys("ctrl+v")
    elif how == "a middle click":
        click(memo.x, memo.y, 2)
    else:
        click(memo.x, memo.y, 3)
        keys("p")


def main():
    window = Window(sys.argv[1])
    memo = List(window)
    window.wait("1000", "Button1")

    # No run: the list stays empty.
    memo.paste_every_way("Button1")
    if memo.text() != "":
        fail(f"with no run, pasting the empty clipboard left {shown(memo.text())} in the list")

    # Mid-run: the count goes on, with nothing else in the list.
    press(window.buttons[0])
    wait_for("the run to begin", lambda: window.flags() == "0110" and len(window.lines()) >= 5)
    memo.paste_every_way("Button2")
    if not counted(window.lines()):
        fail(f"mid-run, pasting the empty clipboard changed the list: {shown(memo.text())}")
    memo.undo_every_way("Button2")
    if not counted(window.lines()):
        fail(f"mid-run, Undo and Redo took lines of the worker's back: {shown(memo.text())}")
    running = len(window.lines())

    # After Stop: Undo and Redo change nothing.
    press(window.buttons[1])
    window.wait("1000")
    stopped = memo.text()
    memo.undo_every_way("Button1")
    if memo.text() != stopped:
        fail(f"after Stop, Undo and Redo changed the list from {shown(stopped)} to {shown(memo.text())}")

    # A real clipboard and a real primary selection paste their text.
    servers = [own("clipboard", "copied"), own("primary", "selected")]
    for how, text in (("Ctrl+V", "copied"), ("a middle click", "selected"), ("the menu's Paste", "copied")):
        before = memo.text()
        memo.enter()
        if how == "Ctrl+V":
            keys("ctrl+v")
            memo.leave("Button1")
        elif how == "a middle click":
            click(memo.x, memo.y, 2)
            memo.leave("Button1")
        else:
            memo.menu("p", "Button1")
        expect_pasted(before, memo.text(), text, f"pasted by {how}")
    for server in servers:
        server.terminate()
        server.wait()

    # NUL bytes: the list takes the text without them, and the reader reads all that it holds.
    for how, selection, text in (("Ctrl+V", "clipboard", "abc\0def\0"), ("a middle click", "primary", "\0ghi\0jkl")):
        server = own(selection, text)
        before = memo.text()
        paste_by(memo, how)
        memo.leave("Button1")
        after = memo.text()
        count = Atspi.Text.get_character_count(window.memo)
        if count != len(after):
            fail(f"pasted by {how}, the list holds {count} characters, and the reader reads {len(after)} of them")
        expect_pasted(before, after, text.replace("\0", ""), f"NUL bytes pasted by {how}")
        server.terminate()
        server.wait()

    # The most the list takes in one paste, one unbroken line, is taken whole; one character
    # more is refused, with the error box, and the list stays as it was.
    servers = [own("clipboard", "x" * MAX_PASTE)]
    before = memo.text()
    paste_by(memo, "Ctrl+V")
    memo.leave("Button1")
    expect_pasted(before, memo.text(), "x" * MAX_PASTE, "the largest paste")
    servers[0].terminate()
    servers[0].wait()
    servers = [own("clipboard", "y" * (MAX_PASTE + 1)), own("primary", "y" * (MAX_PASTE + 1))]
    refusal = f"Not pasted: the text has {MAX_PASTE + 1:,} characters, more than the {MAX_PASTE:,} that can be pasted at once."
    for how in ("Ctrl+V", "a middle click", "the menu's Paste"):
        before = memo.text()
        paste_by(memo, how)
        said = alert_text(sys.argv[1])
        if said != refusal:
            fail(f"a paste too large by {how}: the error box says {said!r}, expected {refusal!r}")
        dismiss_alert(sys.argv[1])
        memo.leave("Button1")
        if memo.text() != before:
            fail(f"a paste too large by {how} changed the list from {shown(before)} to {shown(memo.text())}")
    for server in servers:
        server.terminate()
        server.wait()

    press(window.items[0])
    print(f"PASS: the empty clipboard pasted nothing by 4 paths with no run and mid-run ({running} lines "
          f"counted); Undo and Redo by 3 keys and the menu took back no line mid-run nor after Stop; "
          f"another program's clipboard and primary selection pasted by Ctrl+V, a middle click and the menu, "
          f"without their NULs; {MAX_PASTE:,} characters pasted, one more refused by each way")


main()
