#!/usr/bin/python3
# What a screen reader finds of the running program over the desktop's accessibility bus
# (AT-SPI), and the program run through it alone: the window by its title, the four buttons by
# their captions with their enabled states, the list as editable multi-line text whose lines
# can be read, and the menu item 終了. Start and Pause are pressed through the bus, and 終了 is
# chosen through it; the caller checks that the program then ends.
# Usage: screen_reader.py <application name>

import sys
import time
import warnings

import gi

# The bindings warn of their older names for the interfaces used here, which still work.
warnings.filterwarnings("ignore", category=DeprecationWarning)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

CAPTIONS = ["開始", "中止", "一時停止", "再開"]


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=15):
    """Polls check() until it returns something true, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            result = check()
        except gi.repository.GLib.Error:
            result = None  # the tree is still being built
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        time.sleep(0.05)


def descendants(accessible):
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def has(accessible, state):
    return accessible.get_state_set().contains(state)


def flags(buttons):
    return "".join("1" if has(b, Atspi.StateType.ENABLED) and has(b, Atspi.StateType.SENSITIVE) else "0" for b in buttons)


def press(accessible, unless_disabled=False):
    """Carries out what a reader offers as pressing or clicking it. With unless_disabled, a
    button that has been disabled meanwhile (and so offers nothing) is left alone: False."""
    action = accessible.get_action_iface()
    if action is None:
        fail(f"'{accessible.get_name()}' offers no action")
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    chosen = next((n for n in ("Press", "Click") if n in names), None)
    if chosen is None:
        if unless_disabled and not has(accessible, Atspi.StateType.ENABLED):
            return False
        fail(f"'{accessible.get_name()}' offers {names}, neither Press nor Click")
    action.do_action(names.index(chosen))
    return True


def text_of(accessible):
    text = accessible.get_text_iface()
    if text is None:
        fail("the list offers no text")
    return text.get_text(0, text.get_character_count())


def counted(content):
    """Whether content is the lines 0, 1, 2 ... with nothing else."""
    lines = content.split("\n")
    return lines == [str(i) for i in range(len(lines))]


def main():
    name = sys.argv[1]
    app = wait_for(f"the application '{name}' on the accessibility bus", lambda: find_application(name))
    frame = wait_for("the window サンプル", lambda: next(
        (a for a in descendants(app) if a.get_role() == Atspi.Role.FRAME and a.get_name() == "サンプル"), None))

    everything = list(descendants(frame))
    buttons = [a for a in everything if a.get_role() == Atspi.Role.PUSH_BUTTON]
    if [b.get_name() for b in buttons] != CAPTIONS:
        fail(f"the buttons are {[b.get_name() for b in buttons]}, expected {CAPTIONS}")
    if flags(buttons) != "1000":
        fail(f"at open the buttons' states are {flags(buttons)}, expected 1000")

    texts = [a for a in everything if a.get_role() == Atspi.Role.TEXT]
    if len(texts) != 1:
        fail(f"expected one text, found {len(texts)}")
    memo = texts[0]
    for state in (Atspi.StateType.MULTI_LINE, Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE):
        if not has(memo, state):
            fail(f"the list is not exposed as {state.value_nick}")
    if text_of(memo) != "":
        fail(f"the list is not empty at open: {text_of(memo)[:40]!r}")

    items = [a for a in everything if a.get_role() == Atspi.Role.MENU_ITEM]
    if [i.get_name() for i in items] != ["終了"]:
        fail(f"the menu items are {[i.get_name() for i in items]}, expected ['終了']")
    if items[0].get_parent().get_role() != Atspi.Role.MENU_BAR:
        fail("終了 is not on a menu bar")

    # A run, through the bus alone: Start, some lines, Pause; then read what the list holds.
    # A press through the bus lands a tenth of a second after it is made, and a whole run
    # takes little more: a Pause may land after the run has ended, or while the worker sets
    # the buttons back at its end (it is held there, and Resume lets it finish). Either way
    # the run is started again.
    for _ in range(5):
        press(buttons[0])
        wait_for("Start to start a run", lambda: flags(buttons) == "0110")
        wait_for("the worker's lines in the list", lambda: text_of(memo).count("\n") >= 50)
        if not press(buttons[2], unless_disabled=True):
            continue  # the run is already over
        wait_for("Pause to hold the run, or the run to end", lambda: flags(buttons).endswith("1") or flags(buttons) == "1000")
        if flags(buttons) == "0101":
            break
        if flags(buttons) != "1000":
            press(buttons[3])
            wait_for("Resume to let the run end", lambda: flags(buttons) == "1000")
    else:
        fail("five runs in a row ended before Pause landed")
    held = text_of(memo)
    if not counted(held):
        fail(f"the list does not read as 0, 1, 2 ...: {held[:60]!r} ... {held[-30:]!r}")
    line = held.split("\n")[-1]

    press(items[0])
    print(f"PASS: four buttons, the list and 終了 read over AT-SPI; a run started and paused at {line} through it, and 終了 chosen")


main()
