"""The calendar over the desktop's accessibility bus, as a screen reader reads it.

Run by atspi_bus_test.sh inside a private D-Bus session and X server; the argument is a
folder holding Almaquin.exe, its help files, its Almaquin.ini (25 December is "Christmas")
and the notes of 1999 (25 December: "presents"). Every step waits for the event a screen reader would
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
    heard = 0  # events heard so far: each one's number tells the order they came in

    def __init__(self, e):
        Event.heard += 1
        self.number = Event.heard
        self.type = e.type
        self.detail1 = e.detail1
        self.repeat = False
        self.any_data = e.any_data if isinstance(e.any_data, str) else None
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
        self.focused = None  # the object of the last focus heard
        self.process = None
        pyatspi.Registry.registerEventListener(
            self._heard, "focus:", "object:state-changed:focused",
            "object:property-change:accessible-name", "object:text-changed",
            "object:children-changed", "object:state-changed:showing",
            "object:state-changed:selected", "object:text-caret-moved",
            "object:text-selection-changed")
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
        """Events until one passes the test; that one is returned, the ones before are kept in
        self.skipped."""
        context = GLib.MainContext.default()
        self.skipped = []
        timed_out = []
        source = GLib.timeout_add_seconds(EVENT_LIMIT_S, lambda: timed_out.append(1) or False)
        try:
            while True:
                while self.events:
                    event = self.events.pop(0)
                    # A focus on the object that has it already is no news to a reader,
                    # which says nothing for it.
                    if event.type == "object:state-changed:focused" and event.detail1 == 1:
                        event.repeat = event.source == self.focused
                        self.focused = event.source
                    if VERBOSE:
                        print("  heard", event, event.detail1, flush=True)
                    if test(event):
                        return event
                    self.skipped.append(event)
                if timed_out:
                    raise AssertionError(f"no event: {what}")
                if self.process.poll() is not None:
                    raise AssertionError(f"the calendar ended while waiting for: {what}")
                context.iteration(True)
        finally:
            if not timed_out:
                GLib.source_remove(source)

    def wait_for_all(self, what, tests):
        """Events until each test has passed one, in any order; those events are returned
        in the order of the tests."""
        found = [None] * len(tests)
        skipped = []

        def test(event):
            for i, passes in enumerate(tests):
                if found[i] is None and passes(event):
                    found[i] = event
                    break
            return all(event is not None for event in found)
        try:
            self.wait_for(what, test)
        finally:
            skipped.extend(self.skipped)
        self.skipped = skipped
        return found

    def focus(self, what, role=None):
        def test(event):
            return (event.type == "object:state-changed:focused" and event.detail1 == 1 and
                    not event.repeat and (role is None or event.role == role))
        return self.wait_for(what, test)

    def day_focus(self, what):
        return self.focus(what, "list item")

    def announcement(self, what, text):
        """A notification that appears with the words a screen reader says."""
        heard = self.wait_for(what, is_announcement)
        check(heard.name == text, f"{what}: said {heard.name!r}, not {text!r}")
        return heard

    def open_menu_item(self, menu_key, first_item, item_key, item_name):
        """Opens a menu and chooses an item by its letter. On a loaded X server a letter
        typed into a menu that has just opened is now and then lost and the menu closes
        without choosing; that is the X server's doing, not the calendar's, so the menu is
        opened again, up to three times."""
        for _ in range(3):
            self.key(menu_key)
            self.wait_for(f"the menu of {first_item!r} open",
                          lambda e: e.type == "object:state-changed:focused" and
                          e.role == "menu item" and e.name == first_item)
            self.key(item_key)
            heard = self.wait_for(
                f"{item_name!r} chosen",
                lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1 and
                ((e.role == "menu item" and e.name == item_name) or
                 e.role in ("list", "list item")))
            if heard.role == "menu item":
                return
            self.give_window_the_keyboard()
        raise AssertionError(f"the menu never chose {item_name!r}")

    def select_year(self, year, what):
        """Date > Select Year..., the year typed and taken; the day then heard."""
        self.open_menu_item("alt+d", "Back one Year", "y", "Select Year...")
        self.give_window_the_keyboard("^Select year$")
        self.focus("the year field", "text")
        self.key("ctrl+a")
        self.type(str(year))
        self.key("Return")
        self.give_window_the_keyboard()
        return self.day_focus(what)

    def window(self, name):
        for window in self.application():
            if window is not None and window.name == name:
                return window
        raise AssertionError(f"no window {name!r}")

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "20", *keys], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def give_window_the_keyboard(self, title="^Almaquin - "):
        """The X server has no window manager: xdotool gives the window the keyboard, as a
        window manager does when the window opens and when a dialog over it closes."""
        # A window is named before it is mapped, and the keyboard goes only to a mapped
        # one: xdotool waits for the map (a map of a window that is being shown changes
        # nothing).
        subprocess.run(["xdotool", "search", "--sync", "--name", title, "windowmap", "--sync",
                        "windowfocus", "--sync"], check=True, stdout=subprocess.DEVNULL)

    def window_closed(self, what, window):
        """The window goes from the screen; it may be gone before its event is read."""
        self.wait_for(f"{what} closed",
                      lambda e: e.type == "object:state-changed:showing" and e.detail1 == 0 and
                      e.source == window)

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        raise AssertionError("the calendar is not on the bus")


def is_announcement(event):
    return (event.type == "object:state-changed:showing" and event.detail1 == 1 and
            event.role == "notification")


def is_day_focus(event):
    return (event.type == "object:state-changed:focused" and event.detail1 == 1 and
            not event.repeat and event.role == "list item")


def is_row_focus(event, list_name):
    """A row of the named list takes the focus."""
    if not (event.type == "object:state-changed:focused" and event.detail1 == 1 and
            not event.repeat and event.role == "list item"):
        return False
    try:
        return event.source.parent.name == list_name
    except Exception:  # the row went away before it could be read
        return False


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


def misnamed_roles(root):
    """Panels that call themselves windows, objects of no known role, and buttons that say
    nothing of what they do."""
    found = []
    for node in walk(root):
        role = node.getRoleName()
        if node != root and role == "frame":
            found.append(f"frame {node.name!r} inside {root.name!r}")
        if role == "unknown":
            found.append(f"unknown in {node.parent.getRoleName()} {node.parent.name!r}")
        if role in ("push button", "toggle button") and not node.name.strip():
            found.append(f"unnamed {role} in {node.parent.getRoleName()} {node.parent.name!r}")
    return found


def focused_controls(root):
    """The objects in the focused state that are not inside another such object: a list
    and its focused item are one control."""
    found = []
    for node in walk(root):
        if not node.getState().contains(pyatspi.STATE_FOCUSED):
            continue
        ancestor = node.parent
        while ancestor is not None and ancestor != root:
            if ancestor.getState().contains(pyatspi.STATE_FOCUSED):
                break
            ancestor = ancestor.parent
        else:
            found.append(f"{node.getRoleName()} {node.name!r}")
    return found


def attribute_run(node):
    """Where the run of text attributes at the start of a text begins and ends."""
    _, start, end = node.queryText().getAttributeRun(0, False)
    return start, end


def selected_items(root):
    """The names of the selected items (rows, tabs) of a control, its drop-down rows too."""
    return [node.name for node in walk(root)
            if node.getRoleName() in ("list item", "page tab") and
            node.getState().contains(pyatspi.STATE_SELECTED)]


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
    check(misnamed_roles(frame) == [], f"roles in the window: {misnamed_roles(frame)}")
    check(focused_controls(frame) == ["list 'Month'"],
          f"focused in the window: {focused_controls(frame)}")
    grid = find(frame, "list", "Month")
    selected = [day for day in grid if day.getState().contains(pyatspi.STATE_SELECTED)]
    check(len(selected) == 1 and selected[0].name == first.name,
          "one day of the month's list is selected, the one heard")
    check(grid.childCount in (28, 29, 30, 31),
          f"the list holds the month's days: {grid.childCount}")

    # Date > Select Year...: the dialog's field says what it is.
    calendar.open_menu_item("alt+d", "Back one Year", "y", "Select Year...")
    calendar.give_window_the_keyboard("^Select year$")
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

    # Page Down, each month heard, to December. Every 1st is another object than the 1st
    # before it: a screen reader says nothing for a focus on the object it is already on.
    month = next(m for m in MONTHS if f" {m} " in day.name)
    for number in range(MONTHS.index(month) + 2, 13):
        before = day.source
        calendar.key("Next")
        day = calendar.day_focus(f"month {number}")
        expected = day_text(datetime.date(1999, number, 1))
        check(day.name.startswith(expected), f"Page Down: {day.name!r}, not {expected!r}")
        check(day.source != before, f"Page Down to {expected} focused the day it was on")

    # Ctrl+Page Down and Up, Page Up: the same number, a new day each time.
    for keys, date in [("ctrl+Next", datetime.date(2000, 12, 1)),
                       ("ctrl+Prior", datetime.date(1999, 12, 1)),
                       ("Prior", datetime.date(1999, 11, 1)), ("Next", datetime.date(1999, 12, 1))]:
        before = day.source
        calendar.key(keys)
        day = calendar.day_focus(f"{keys} to {date}")
        check(day.name.startswith(day_text(date)), f"{keys}: {day.name!r}, not {day_text(date)!r}")
        check(day.source != before, f"{keys} to {date} focused the day it was on")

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
    day, said = calendar.wait_for_all("the month and a word after Ctrl+S",
                                      [is_day_focus, is_announcement])
    check(day.name.startswith("Saturday 25 December 1999"), f"back on {day.name!r}")
    check(said.name == "Note saved", f"Ctrl+S said {said.name!r}")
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
    _, said = calendar.wait_for_all(
        "the edit discarded, and a word of it",
        [lambda e: e.type.startswith("object:text-changed:delete"), is_announcement])
    check("X" not in text_of(note.source), "Ctrl+R discarded the edit")
    check(said.name == "Note changes discarded", f"Ctrl+R said {said.name!r}")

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

    # Find in Notes: the count is said as it changes, the list's row only once the list
    # has the focus, and Enter says the day the calendar shows.
    calendar.key("ctrl+f")
    calendar.give_window_the_keyboard("^Find in Notes$")
    calendar.focus("the find field", "text")
    calendar.type("presents")
    count = calendar.wait_for("the count of days found",
                              lambda e: e.type == "object:state-changed:showing" and
                              e.detail1 == 1 and e.role == "notification" and
                              e.name == "1 day")
    check(count.name == "1 day", f"the count said {count.name!r}")
    rows = [e for e in calendar.skipped
            if e.type == "object:state-changed:focused" and e.role == "list item"]
    check(rows == [], f"a row took the focus while typing: {rows}")
    calendar.key("Return")
    calendar.announcement("Enter on the day found",
                          "Shown in the calendar: Saturday 25 December 1999")
    calendar.type("x")
    calendar.announcement("a text no note holds", "No note holds this text")
    calendar.key("Escape")
    calendar.give_window_the_keyboard()
    calendar.day_focus("the month after Find in Notes")

    # Tools > Recover Notes...: the texts that left the notes, newest first, each row heard
    # whole as it takes the focus, also when the list is reached by Tab; Tab walks the list,
    # the text, Put Back and Close; Put Back says what it did, and Esc gives the focus back
    # to the month, on the day the text went back to.
    def recover_row(what):
        return calendar.wait_for(what, lambda e: is_row_focus(e, "Notes that can be put back"))
    newest = "31 December \u2014 2026-12-02 10:00:00 UTC \u2014 replaced by the server: fireworks"
    older = "24 December \u2014 2026-12-01 10:00:00 UTC \u2014 removed by another program: carols"
    calendar.open_menu_item("alt+t", "Export HTML", "r", "Recover Notes...")
    calendar.give_window_the_keyboard("^Recover Notes$")
    row = recover_row("the newest text of Recover Notes")
    check(row.name == newest, f"the first row heard: {row.name!r}")
    recover = calendar.window("Recover Notes")
    check(unnamed_focusable(recover) == [],
          f"unnamed in Recover Notes: {unnamed_focusable(recover)}")
    check(misnamed_roles(recover) == [], f"roles in Recover Notes: {misnamed_roles(recover)}")
    texts = find(recover, "list", "Notes that can be put back")
    chosen = [r.name for r in texts if r.getState().contains(pyatspi.STATE_SELECTED)]
    check(chosen == [newest], f"the selected rows: {chosen}")
    shown = find(recover, "text", "Text of the chosen note")
    check(text_of(shown) == "fireworks", f"the chosen text reads {text_of(shown)!r}")
    # The window's coming to the front may give the list the focus more than once, each
    # time with its row; Down is heard when the older row takes it. X delivers the key
    # after those focus changes, so whatever is heard after it is in order.
    calendar.key("Down")
    calendar.wait_for("the older text on Down",
                      lambda e: is_row_focus(e, "Notes that can be put back") and e.name == older)
    check(text_of(shown) == "carols", f"after Down the text reads {text_of(shown)!r}")
    walked = []
    for _ in range(4):
        calendar.key("Tab")
        heard = calendar.focus("the next control of Recover Notes")
        if heard.role == "list":
            heard = recover_row("the chosen row, on Tab to the list")
        walked.append(f"{heard.role} {heard.name}")
    check(walked == ["text Text of the chosen note", "push button Put Back", "push button Close",
                     f"list item {older}"], f"Tab in Recover Notes: {walked}")
    check(focused_controls(recover) == ["list 'Notes that can be put back'"],
          f"focused in Recover Notes: {focused_controls(recover)}")
    for _ in range(2):
        calendar.key("shift+Tab")
        heard = calendar.focus("the control before in Recover Notes")
    check(heard.name == "Put Back", f"Shift+Tab back to {heard.name!r}")
    calendar.key("space")
    calendar.announcement("Put Back", "Put back into Friday 24 December 1999")
    moved = [e.name for e in calendar.skipped if is_row_focus(e, "Notes that can be put back")]
    check(moved == [], f"the list filled again took the reader from Put Back to {moved}")
    with open(os.path.join(FOLDER, "Aq1999.dat"), "rb") as notes:
        check(b"[2412]\r\n\tcarols" in notes.read(), "the text put back is on disk")
    rows = [r.name for r in texts]
    check(rows == [newest], f"the rows after Put Back: {rows}")
    check(focused_controls(recover) == ["push button 'Put Back'"],
          f"focused after Put Back: {focused_controls(recover)}")
    calendar.key("Escape")
    calendar.give_window_the_keyboard()
    day = calendar.day_focus("the month after Recover Notes")
    check(day.name.startswith("Friday 24 December 1999"), f"back on {day.name!r}")

    # Tools > Options...: its lists say what they are for, their value apart.
    calendar.open_menu_item("alt+t", "Export HTML", "o", "Options...")
    calendar.give_window_the_keyboard("^Options$")
    calendar.wait_for("the Options dialog", lambda e: e.type == "object:state-changed:focused"
                      and e.detail1 == 1 and e.role not in ("menu item", "list item", "list"))
    options = calendar.window("Options")
    check(unnamed_focusable(options) == [], f"unnamed in Options: {unnamed_focusable(options)}")
    check(misnamed_roles(options) == [], f"roles in Options: {misnamed_roles(options)}")
    hemisphere = find(options, "combo box", "Latitude north or south")
    check(hemisphere.getState().contains(pyatspi.STATE_FOCUSABLE), "the list takes the focus")
    # Every list tells its value as text, apart from its name.
    lists = [node for node in walk(options) if node.getRoleName() == "combo box"]
    check(len(lists) >= 8, f"the Options lists: {[node.name for node in lists]}")
    for node in lists:
        check(text_of(node) != "" and text_of(node) != node.name,
              f"the list {node.name!r} tells its value: {text_of(node)!r}")
        check(selected_items(node) == [text_of(node)],
              f"the list {node.name!r} has {selected_items(node)} selected, "
              f"not {text_of(node)!r}")
    # A reader reads a line by its runs of text attributes and skips an empty run: the
    # field's value and the list's are each one run over the whole text.
    latitude = find(options, "text", "Latitude in degrees")
    for node in [latitude, hemisphere]:
        check(attribute_run(node) == (0, len(text_of(node))),
              f"the text of {node.name!r} runs {attribute_run(node)}, not over {text_of(node)!r}")
    tabs = find(options, "page tab list")
    check(selected_items(tabs) == ["Location"], f"the tab selected: {selected_items(tabs)}")
    # Tab to the list; Down and Up change it, and each change replaces the text.
    # A field says it has the focus before its caret and selection move: a reader that
    # meets the caret first takes the field for the place of the focus without a word,
    # and then has nothing new to say when the focus comes. It says so once: a reader
    # drops the first of two alike.
    for _ in range(5):
        calendar.key("Tab")
        heard = calendar.focus("the next control of Options")
        early = [e.type for e in calendar.skipped if e.source == heard.source and
                 e.type in ("object:text-caret-moved", "object:text-selection-changed")]
        check(early == [], f"before the focus of {heard.name!r} came {early}")
        again = [e.name for e in calendar.skipped if e.repeat]
        check(again == [], f"the focus told again: {again}")
        if heard.name == "Latitude north or south":
            break
    check(heard.name == "Latitude north or south", f"Tab reached {heard.name!r}")
    # Only the control with the focus says it has it: not the page's tab, nor the current
    # row of a list on a page not shown, nor that of a closed drop-down list.
    focused = focused_controls(options)
    check(focused == ["combo box 'Latitude north or south'"], f"focused in Options: {focused}")
    start = text_of(hemisphere)
    for key in ["Down", "Up"]:
        calendar.key(key)
        change, chosen, removed = calendar.wait_for_all(
            f"{key} heard in the list",
            [lambda e: e.type.startswith("object:text-changed:insert") and e.role == "combo box",
             lambda e: e.type == "object:state-changed:selected" and e.detail1 == 1,
             lambda e: e.type.startswith("object:text-changed:delete") and e.role == "combo box"])
        check(change.name == "Latitude north or south", f"{key} changed {change.name!r}")
        now = text_of(hemisphere)
        check(chosen.role == "list item" and chosen.name == now,
              f"after {key} the {chosen.role} {chosen.name!r} was selected, not {now!r}")
        # A reader speaks inserted text that is the text selected: the value is selected
        # whole, and the new value comes in before the old one goes, so that the old one's
        # removal is no "selection deleted".
        check(change.any_data == now, f"after {key} the text inserted is {change.any_data!r}")
        check(hemisphere.queryText().getSelection(0) == (0, len(now)),
              f"the value selected: {hemisphere.queryText().getSelection(0)}")
        check(removed.any_data != now and change.number < removed.number,
              f"after {key} the old value {removed.any_data!r} went before {now!r} came")
        check((now != start) == (key == "Down"), f"after {key} the list says {now!r}")
        check(selected_items(hemisphere) == [now],
              f"after {key} the item selected is {selected_items(hemisphere)}")
    calendar.key("Escape")
    calendar.give_window_the_keyboard()
    calendar.day_focus("the month after the Options dialog")

    # Synchronise Notes: its list of calendars tells its value too.
    calendar.open_menu_item("alt+t", "Export HTML", "y", "Synchronise Notes...")
    calendar.give_window_the_keyboard("^Synchronise Notes$")
    calendar.wait_for("the Synchronise Notes dialog",
                      lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1 and
                      e.role not in ("menu item", "list item", "list"))
    sync = calendar.window("Synchronise Notes")
    box = find(sync, "combo box", "Calendar")
    check(text_of(box).startswith('"Almaquin notes"'), f"the Calendar list says {text_of(box)!r}")
    check(misnamed_roles(sync) == [], f"roles in Synchronise Notes: {misnamed_roles(sync)}")
    calendar.key("Escape")
    calendar.give_window_the_keyboard()
    calendar.day_focus("the month after Synchronise Notes")

    # About: the version is what a reader says of the dialog as it opens.
    calendar.open_menu_item("alt+h", "Contents", "a", "About...")
    calendar.give_window_the_keyboard("^About$")
    calendar.focus("the About dialog's button", "push button")
    about = calendar.window("About")
    check(about.description == "Version 1.20", f"About says {about.description!r}")
    check(misnamed_roles(about) == [], f"roles in About: {misnamed_roles(about)}")
    calendar.key("Escape")
    calendar.give_window_the_keyboard()
    calendar.day_focus("the month after About")

    # Help: F1 says the topic, each move in the contents the next one; Esc and Ctrl+W close.
    calendar.key("F1")
    calendar.give_window_the_keyboard("^Almaquin Help$")
    calendar.announcement("the help topic of the month", "The main window")
    helpwindow = calendar.window("Almaquin Help")
    check(misnamed_roles(helpwindow) == [], f"roles in help: {misnamed_roles(helpwindow)}")
    find(helpwindow, "tree", "Contents")
    topic = find(helpwindow, "text", "The main window")
    check("month" in text_of(topic), f"the topic reads as text: {text_of(topic)[:60]!r}")
    check(attribute_run(topic)[1] == len(text_of(topic)),
          f"the topic's text runs {attribute_run(topic)}")
    calendar.key("Down")
    calendar.announcement("the next topic", "Menus and commands")
    check(topic.name == "Menus and commands", f"the text is named {topic.name!r}")
    for keys in ["Escape", "ctrl+w"]:
        calendar.key(keys)
        calendar.window_closed(f"the help window on {keys}", helpwindow)
        calendar.give_window_the_keyboard()
        calendar.day_focus(f"the month after {keys} in help")
        if keys == "Escape":
            calendar.key("F1")
            calendar.give_window_the_keyboard("^Almaquin Help$")
            calendar.announcement("help again", "The main window")
            helpwindow = calendar.window("Almaquin Help")

    # The ends of the calendar say why nothing moved; Home comes back to today.
    day = calendar.select_year(1583, "the 1st in 1583")
    calendar.key("ctrl+Prior")
    calendar.announcement("Ctrl+Page Up in 1583", "No earlier date: the calendar begins in 1583")
    while " January 1583" not in day.name:
        calendar.key("Prior")
        day = calendar.day_focus("a month back in 1583")
    calendar.key("Left")
    calendar.announcement("Left on 1 January 1583", "No earlier date: the calendar begins in 1583")
    day = calendar.select_year(9999, "1 January 9999")
    check(day.name.startswith(day_text(datetime.date(9999, 1, 1))), f"9999: {day.name!r}")
    calendar.key("ctrl+Next")
    calendar.announcement("Ctrl+Page Down in 9999", "No later date: the calendar ends in 9999")
    # Home: back to the day the calendar started on.
    calendar.key("Home")
    day = calendar.day_focus("today after Home")
    check(day.name.split(",")[0] == first.name.split(",")[0], f"Home went to {day.name!r}")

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
