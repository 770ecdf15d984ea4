"""The calendar over the desktop's accessibility bus, as a screen reader reads it.

Run by atspi_bus_test.sh inside a private D-Bus session and X server; the argument is a
folder holding Almaquin.exe, its Almaquin.ini (25 December is "Christmas") and the notes
of 1999 (25 December: "presents"). Every step waits for the event a screen reader would
speak; the time limits are only there so that a broken build fails instead of hanging.
"""

import datetime
import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

FOLDER = sys.argv[1]
EVENT_LIMIT_S = 60
VERBOSE = os.environ.get("ATSPI_TEST_VERBOSE") == "1"
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)


def day_text(date):
    """The start of a day's spoken name: weekday, day, month and year."""
    return f"{date.strftime('%A')} {date.day} {MONTHS[date.month - 1]} {date.year}"


class Event:
    def __init__(self, e):
        self.type = e.type
        self.detail1 = e.detail1
        self.source = e.source
        try:
            self.role = e.source.getRoleName()
            self.name = e.source.name
        except Exception:  # the source went away before it could be read
            self.role, self.name = "", ""

    def __repr__(self):
        return f"{self.type} {self.role} {self.name!r}"


class Calendar:
    """The running program and the events it sends over the bus."""

    def __init__(self):
        self.events = []
        self.process = None
        pyatspi.Registry.registerEventListener(
            self._heard, "focus:", "object:state-changed:focused",
            "object:property-change:accessible-name", "object:text-changed",
            "object:children-changed")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1")
        env.pop("QT_SCALE_FACTOR", None)
        self.process = subprocess.Popen([os.path.join(FOLDER, "Almaquin.exe")], env=env)

    def _heard(self, e):
        try:
            app = e.source.getApplication()
            if app is None or app.get_process_id() != self.process.pid:
                return
        except Exception:
            return
        self.events.append(Event(e))

    def wait_for(self, what, test):
        """Events until one passes the test; that one is returned, the ones before dropped."""
        context = GLib.MainContext.default()
        timed_out = []
        source = GLib.timeout_add_seconds(EVENT_LIMIT_S, lambda: timed_out.append(1) or False)
        try:
            while True:
                while self.events:
                    event = self.events.pop(0)
                    if VERBOSE:
                        print("  heard", event, event.detail1, flush=True)
                    if test(event):
                        return event
                if timed_out:
                    raise AssertionError(f"no event: {what}")
                if self.process.poll() is not None:
                    raise AssertionError(f"the calendar ended while waiting for: {what}")
                context.iteration(True)
        finally:
            if not timed_out:
                GLib.source_remove(source)

    def focus(self, what, role=None):
        def test(event):
            return (event.type == "object:state-changed:focused" and event.detail1 == 1 and
                    (role is None or event.role == role))
        return self.wait_for(what, test)

    def day_focus(self, what):
        return self.focus(what, "list item")

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "20", *keys], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def give_window_the_keyboard(self):
        """The X server has no window manager: xdotool gives the window the keyboard, as a
        window manager does when the window opens and when a dialog over it closes."""
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Almaquin - ", "windowfocus",
                        "--sync"], check=True, stdout=subprocess.DEVNULL)

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        raise AssertionError("the calendar is not on the bus")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def unnamed_focusable(root):
    """Controls that take the focus and are shown, yet say nothing of what they are."""
    found = []
    for node in walk(root):
        states = node.getState()
        if (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)
                and not node.name.strip()):
            parent = node.parent
            found.append(f"{node.getRoleName()} in {parent.getRoleName()} {parent.name!r}")
    return found


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    raise AssertionError(f"no {role} {name!r}")


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


calendar = None


def main():
    global calendar
    calendar = Calendar()
    calendar.give_window_the_keyboard()
    first = calendar.day_focus("the selected day when the window opens")
    check(first.name.split(" ")[0] in
          ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"],
          f"the first day heard says its weekday: {first.name!r}")

    app = calendar.application()
    frame = app[0]
    check(unnamed_focusable(frame) == [], f"unnamed controls: {unnamed_focusable(frame)}")
    grid = find(frame, "list", "Month")
    selected = [day for day in grid if day.getState().contains(pyatspi.STATE_SELECTED)]
    check(len(selected) == 1 and selected[0].name == first.name,
          "one day of the month's list is selected, the one heard")
    check(grid.childCount in (28, 29, 30, 31),
          f"the list holds the month's days: {grid.childCount}")

    # Date > Select Year...: the dialog's field says what it is.
    calendar.key("alt+d")
    calendar.wait_for("the Date menu open", lambda e: e.type == "object:state-changed:focused"
                      and e.role == "menu item" and e.name == "Back one Year")
    calendar.key("y")
    field = calendar.focus("the year field of Select year", "text")
    check(field.name == "Year", f"the year field's name: {field.name!r}")
    dialog = field.source
    while dialog.getRoleName() != "dialog":
        dialog = dialog.parent
    check(unnamed_focusable(dialog) == [], f"unnamed in Select year: {unnamed_focusable(dialog)}")
    calendar.key("ctrl+a")
    calendar.type("1999")
    calendar.key("Return")
    calendar.give_window_the_keyboard()
    day = calendar.day_focus("the 1st in 1999")
    check(" 1999" in day.name and day.name.split(" ")[1] == "1", f"1999 heard: {day.name!r}")

    # Page Down, each month heard, to December.
    month = next(m for m in MONTHS if f" {m} " in day.name)
    for number in range(MONTHS.index(month) + 2, 13):
        calendar.key("Next")
        day = calendar.day_focus(f"month {number}")
        expected = day_text(datetime.date(1999, number, 1))
        check(day.name.startswith(expected), f"Page Down: {day.name!r}, not {expected!r}")

    # A week with the arrows, then day by day to Christmas.
    for key, date in [("Down", 8), ("Down", 15), ("Down", 22), ("Right", 23), ("Right", 24)]:
        calendar.key(key)
        day = calendar.day_focus(f"{key} to {date} December")
        expected = day_text(datetime.date(1999, 12, date))
        check(day.name.startswith(expected), f"{key}: {day.name!r}, not {expected!r}")
    calendar.key("Right")
    day = calendar.day_focus("Christmas")
    check(day.name == "Saturday 25 December 1999, Christmas, holiday, note, Waning Gibbous",
          f"Christmas heard as {day.name!r}")

    # A shorter month tells a reader that keeps the list that its last day has gone, and
    # a longer one that it came.
    calendar.key("Prior")
    gone = calendar.wait_for("the 31st leaving the list",
                             lambda e: e.type == "object:children-changed:remove")
    check(gone.role == "list" and gone.name == "Month", f"the 31st left {gone!r}")
    calendar.day_focus("November")
    check(grid.childCount == 30, f"November's list holds {grid.childCount} days")
    calendar.key("Next")
    came = calendar.wait_for("the 31st back in the list",
                             lambda e: e.type == "object:children-changed:add")
    check(came.role == "list" and came.name == "Month", f"the 31st came to {came!r}")
    calendar.day_focus("December again")
    for key in ["Down", "Down", "Down", "Right", "Right", "Right"]:
        calendar.key(key)
        day = calendar.day_focus(f"{key} back to Christmas")
    check(day.name.startswith("Saturday 25 December 1999"), f"back to {day.name!r}")

    # The status row: a short name, and the shown text through the text interface.
    sunrise = next(node for node in walk(frame)
                   if node.getRoleName() == "label" and node.parent.name == "Sunrise")
    shown = text_of(sunrise)
    check(shown.strip() != "" and sunrise.name.startswith("Sunrise"),
          f"sunrise label {sunrise.name!r} shows {shown!r}")
    if "AZ:" in shown:
        check("azimuth" in sunrise.name and "degrees" in sunrise.name,
              f"the sunrise name is said in words: {sunrise.name!r}")
    moon = find(frame, "image", "Waning Gibbous")
    check(moon.parent.name == "Moon phase", "the Moon picture is named by its phase")

    # The note: Enter goes in, Tab goes on to the save button, Ctrl+Tab types a tab,
    # Ctrl+S saves and gives the focus back to the month.
    calendar.key("Return")
    note = calendar.focus("the note", "text")
    check(note.name == "Note", f"the note's name: {note.name!r}")
    calendar.key("ctrl+End")
    calendar.type(" tea")
    calendar.key("Tab")
    button = calendar.focus("the save button after the note", "push button")
    check(button.name == "Save note changes", f"Tab from the note went to {button.name!r}")
    calendar.key("shift+Tab")
    calendar.focus("the note again", "text")
    calendar.key("ctrl+Tab")
    calendar.wait_for("a tab typed", lambda e: e.type.startswith("object:text-changed:insert"))
    check(text_of(note.source) == "presents tea\t", f"the note holds {text_of(note.source)!r}")
    calendar.key("ctrl+s")
    day = calendar.day_focus("the month after Ctrl+S")
    check(day.name.startswith("Saturday 25 December 1999"), f"back on {day.name!r}")
    with open(os.path.join(FOLDER, "Aq1999.dat"), "rb") as notes:
        check(b"presents tea" in notes.read(), "the saved note is on disk")

    # Esc leaves an edit pending; Ctrl+R discards it from the month.
    calendar.key("Return")
    calendar.focus("the note", "text")
    calendar.type("X")
    calendar.key("Escape")
    calendar.day_focus("the month after Esc")
    check("X" in text_of(note.source), "the edit is still pending after Esc")
    calendar.key("ctrl+r")
    calendar.wait_for("the edit discarded",
                      lambda e: e.type.startswith("object:text-changed:delete"))
    check("X" not in text_of(note.source), "Ctrl+R discarded the edit")

    # Tab walks every control and comes back to the month; Shift+Tab walks back.
    forward = []
    for _ in range(30):
        calendar.key("Tab")
        heard = calendar.focus("the next control")
        if heard.role == "list":
            heard = calendar.day_focus("the selected day")
        forward.append(heard.name)
        if heard.role == "list item":
            break
    expected = ["Recurring days", "Reminders", "Border between reminders and note", "Note",
                "Back one year", "Back one month", "Today", "Forward one month",
                "Forward one year", "Select year...", "Export HTML", "Options...", "Help"]
    check(forward[:-1] == expected, f"Tab order {forward}")
    backward = []
    for _ in range(30):
        calendar.key("shift+Tab")
        heard = calendar.focus("the control before")
        if heard.role == "list":
            heard = calendar.day_focus("the selected day")
        backward.append(heard.name)
        if heard.role == "list item":
            break
    check(backward[:-1] == list(reversed(expected)), f"Shift+Tab order {backward}")

    # Tools > Options...: its lists say what they are for, their value apart.
    calendar.key("alt+t")
    calendar.wait_for("the Tools menu open", lambda e: e.type == "object:state-changed:focused"
                      and e.role == "menu item" and e.name == "Export HTML")
    calendar.key("o")
    calendar.wait_for("the Options dialog", lambda e: e.type == "object:state-changed:focused"
                      and e.detail1 == 1 and e.role not in ("menu item", "list item", "list"))
    options = next(window for window in calendar.application() if window.name == "Options")
    check(unnamed_focusable(options) == [], f"unnamed in Options: {unnamed_focusable(options)}")
    hemisphere = find(options, "combo box", "Latitude north or south")
    check(hemisphere.getState().contains(pyatspi.STATE_FOCUSABLE), "the list takes the focus")
    calendar.key("Escape")
    calendar.give_window_the_keyboard()
    calendar.day_focus("the month after the Options dialog")

    # Date > Quit (Ctrl+Q) ends the program as the close box does.
    calendar.key("ctrl+q")
    try:
        status = calendar.process.wait(EVENT_LIMIT_S)
    except subprocess.TimeoutExpired:
        calendar.process.kill()
        status = "still running"
    check(status == 0, f"Ctrl+Q ends the calendar: {status}")


try:
    main()
except AssertionError as error:
    failures.append(str(error))
    print("FAIL:", error, flush=True)
finally:
    if calendar is not None and calendar.process.poll() is None:
        calendar.process.kill()
        calendar.process.wait()
if failures:
    sys.exit(1)
print("all heard as expected")
