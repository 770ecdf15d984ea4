// The window from the keyboard and through Qt's accessibility interfaces: the grid's
// keys, focus mark and tab order, the way to the note editor and back, accessible names
// and descriptions, the grid's value and its announcement on a change of date.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

#include "about_dialog.h"
#include "accessible_names.h"
#include "form_fixture.h"
#include "ical_dialog.h"
#include "select_year_dialog.h"

namespace {

// The value changes a screen reader receives. Qt hands events to the update handler
// only where the platform has accessibility on (not on the offscreen platform); there the
// grid's value, which the form changes together with sending the event, is watched.
std::vector<std::pair<QObject*, QString>> ValueChanges;
// Serves as the accessibility update handler from initTestCase on. It keeps only value-change
// events, recording the object and the new value as text; the static_cast is reached only after
// the event type has been checked.
void RecordUpdate(QAccessibleEvent* event) {
  if (event->type() == QAccessible::ValueChanged)
    ValueChanges.emplace_back(event->object(),
                              static_cast<QAccessibleValueChangeEvent*>(event)->value().toString());
}

// Covers platforms where the update handler gets no events: it records a change of the
// "AccessibleValue" dynamic property together with the interface's Value text.
class ValueWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Records only while QAccessible reports inactive, so a change that the update handler already
    // got is not counted a second time.
    if (!QAccessible::isActive() && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "AccessibleValue")
      ValueChanges.emplace_back(
          watched, QAccessible::queryAccessibleInterface(watched)->text(QAccessible::Value));
    // Returning false lets the property change reach the grid as usual.
    return false;
  }
};

}  // namespace

class GridKeyboardTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  // The given day becomes today and the first selected day; the tests expect the grid to have the
  // focus once the window is shown.
  TForm1& StartShown(QDate today) {
    TForm1& form = fx->Start(today);
    form.show();
    if (!QTest::qWaitForWindowActive(&form)) qWarning("window not active");
    return form;
  }

 private slots:
  void initTestCase() {
    // The handler replaces Qt's own update handler for the whole run, and setActive makes Qt
    // create interfaces and send update events.
    QAccessible::installUpdateHandler(RecordUpdate);
    QAccessible::setActive(true);
  }
  void init() {
    fx = std::make_unique<FormFixture>();
    // ValueChanges is global, so each test starts it empty.
    ValueChanges.clear();
  }
  void cleanup() { fx.reset(); }

  // The rows cross month, year and leap-day boundaries, since 2000 has a 29 February. They also
  // cover the range ends: a key that would leave 1583 or 9999 leaves the selection where it is,
  // and 27 December 9999 plus a week would be 3 January 10000.
  void keysMoveTheSelection_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QDate>("selected");
    QTest::newRow("right: the next day")
        << QDate(1999, 8, 21) << int(Qt::Key_Right) << false << QDate(1999, 8, 22);
    QTest::newRow("left from the 1st: last day of the month before")
        << QDate(1999, 8, 1) << int(Qt::Key_Left) << false << QDate(1999, 7, 31);
    QTest::newRow("down: a week on, into the next year")
        << QDate(1999, 12, 28) << int(Qt::Key_Down) << false << QDate(2000, 1, 4);
    QTest::newRow("up: a week back, into 29 February")
        << QDate(2000, 3, 7) << int(Qt::Key_Up) << false << QDate(2000, 2, 29);
    QTest::newRow("left on the first day of 1583 stays")
        << QDate(1583, 1, 1) << int(Qt::Key_Left) << false << QDate(1583, 1, 1);
    QTest::newRow("down in the last week of 9999 stays")
        << QDate(9999, 12, 27) << int(Qt::Key_Down) << false << QDate(9999, 12, 27);
    QTest::newRow("page down: the 1st of the next month")
        << QDate(1999, 8, 21) << int(Qt::Key_PageDown) << false << QDate(1999, 9, 1);
    QTest::newRow("page up: the 1st of the month before")
        << QDate(1999, 8, 21) << int(Qt::Key_PageUp) << false << QDate(1999, 7, 1);
    QTest::newRow("ctrl page down: the same month next year")
        << QDate(1999, 8, 21) << int(Qt::Key_PageDown) << true << QDate(2000, 8, 1);
    QTest::newRow("ctrl page up: the same month a year back")
        << QDate(1999, 8, 21) << int(Qt::Key_PageUp) << true << QDate(1998, 8, 1);
    QTest::newRow("ctrl page up in 1583 stays")
        << QDate(1583, 3, 10) << int(Qt::Key_PageUp) << true << QDate(1583, 3, 10);
    QTest::newRow("page down in December 9999 stays")
        << QDate(9999, 12, 5) << int(Qt::Key_PageDown) << false << QDate(9999, 12, 5);
  }
  void keysMoveTheSelection() {
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(bool, control);
    QFETCH(QDate, selected);
    TForm1& form = StartShown(start);
    QVERIFY(form.PaintBox1->hasFocus());
    fx->player.Played.clear();
    QTest::keyClick(form.PaintBox1, Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), selected);
    // The title uses C-locale names, so it reads in English whatever the system locale.
    QCOMPARE(form.windowTitle(),
             QStringLiteral("Almaquin - ") +
                 QLocale::c().toString(selected, QStringLiteral("dddd d MMMM yyyy")));
    // Moving with the keys plays no sound; the list is cleared after Start so that earlier sounds
    // are not counted.
    QVERIFY(fx->player.Played.empty());
  }

  // Page Down moves from 21 August to 1 September and Right to 2 September; Home then goes back to
  // 21 August, which is today in this test.
  void homeGoesToToday() {
    TForm1& form = StartShown(QDate(1999, 8, 21));
    QTest::keyClick(form.PaintBox1, Qt::Key_PageDown);
    QTest::keyClick(form.PaintBox1, Qt::Key_Right);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(1999, 9, 2));
    QTest::keyClick(form.PaintBox1, Qt::Key_Home);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(1999, 8, 21));
  }

  // Enter and Esc go between grid and note; Tab leaves the note, Ctrl+Tab types a tab;
  // Ctrl+S saves and Ctrl+R discards, from the note or from the grid, and both hand the
  // focus back to the grid, as the save button does when pressed from the keyboard.
  void noteFromTheKeyboard() {
    TForm1& form = StartShown(QDate(1999, 8, 21));
    // Return moves the focus from the grid into the note editor.
    QTest::keyClick(form.PaintBox1, Qt::Key_Return);
    QVERIFY(form.Memo2->hasFocus());
    QTest::keyClicks(form.Memo2, "tea");
    // Ctrl+Tab puts a tab character into the note instead of moving the focus.
    QTest::keyClick(form.Memo2, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(form.Memo2, "cup");
    QTest::keyClick(form.Memo2, Qt::Key_Tab);
    // The save button can take the focus only while an edit is pending; after a save it is hidden.
    QVERIFY(form.SpeedButton1->hasFocus());
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("tea\tcup"));
    QTest::keyClick(form.SpeedButton1, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(form.Memo2->hasFocus());
    QTest::keyClick(form.Memo2, Qt::Key_Escape);
    QVERIFY(form.PaintBox1->hasFocus());
    QVERIFY(!form.NoteClean);  // the edit stays pending
    // Ctrl+S works from the grid too: it saves to DayNotes and to Aq1999.dat, then the grid keeps
    // the focus.
    QTest::keyClick(form.PaintBox1, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QString::fromStdString(DayNotes[Selection.SelIndex].Text), QStringLiteral("tea\tcup"));
    QVERIFY(fx->folder.Read("Aq1999.dat").find("tea\tcup") != std::string::npos);
    QVERIFY(form.PaintBox1->hasFocus());
    QVERIFY(!form.SpeedButton1->isVisible());

    QTest::keyClick(form.PaintBox1, Qt::Key_Return);
    QTest::keyClicks(form.Memo2, " pot");
    // Ctrl+R brings back the saved text, and the note is clean again.
    QTest::keyClick(form.Memo2, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("tea\tcup"));
    QVERIFY(form.PaintBox1->hasFocus());
    QVERIFY(form.NoteClean);
    // Without an edit the keys do nothing: no sound, no save.
    fx->player.Played.clear();
    QTest::keyClick(form.PaintBox1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(fx->player.Played.empty());

    QTest::keyClick(form.PaintBox1, Qt::Key_Return);
    // The "!" lands in front of the saved text, so the typing starts at the beginning of the note.
    QTest::keyClicks(form.Memo2, "!");
    QTest::keyClick(form.Memo2, Qt::Key_Tab);
    // Space on the focused save button presses it; afterwards the focus goes back to the grid.
    QTest::keyClick(form.SpeedButton1, Qt::Key_Space);
    QCOMPARE(QString::fromStdString(DayNotes[Selection.SelIndex].Text), QStringLiteral("!tea\tcup"));
    QVERIFY(form.PaintBox1->hasFocus());
    // The arrow key moving the day shows that the grid really has the keyboard again.
    QTest::keyClick(form.PaintBox1, Qt::Key_Right);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(1999, 8, 22));
  }

  void splitterMovesFromTheKeyboard() {
    TForm1& form = StartShown(QDate(1999, 8, 21));
    form.RichEdit1->setFocus();
    // RichEdit1 is read-only, so Tab moves the focus on instead of typing a tab.
    QTest::keyClick(form.RichEdit1, Qt::Key_Tab);  // read-only: Tab leaves it
    QVERIFY(form.Splitter1->hasFocus());
    QTest::keyClick(form.Splitter1, Qt::Key_Up);
    // Each Up makes RichEdit1 TopSplitter::KeyStep pixels shorter than its starting height of 172.
    QCOMPARE(form.RichEdit1->height(), 172 - TopSplitter::KeyStep);
    // 40 presses are taken as enough to reach the limit, where the rest of Panel5, beside the
    // splitter and RichEdit1, is TopSplitter::MinSize.
    for (int i = 0; i < 40; ++i) QTest::keyClick(form.Splitter1, Qt::Key_Down);
    QCOMPARE(form.RichEdit1->height(),
             form.Panel5->height() - form.Splitter1->height() - TopSplitter::MinSize);
  }

  // MonthBitmap is the month drawn without the focus mark. The grab differs from it while the grid
  // has the focus and equals it once the focus moves; QTRY_COMPARE waits for the repaint.
  void focusMarkShowsOnlyWithTheFocus() {
    TForm1& form = StartShown(QDate(1999, 8, 21));
    const QImage bitmap = form.MonthBitmap().toImage();
    QVERIFY(form.PaintBox1->hasFocus());
    // The grab is converted to the bitmap's format, so the two images are compared pixel by pixel.
    QVERIFY(form.PaintBox1->grab().toImage().convertToFormat(bitmap.format()) != bitmap);
    form.Memo2->setFocus();
    QTRY_COMPARE(form.PaintBox1->grab().toImage().convertToFormat(bitmap.format()), bitmap);
  }

  void everyControlHasAnAccessibleName() {
    TForm1& form = StartShown(QDate(1999, 8, 21));
    QStringList unnamed;
    for (QWidget* control : form.centralWidget()->findChildren<QWidget*>()) {
      // Controls without an object name and Qt's own "qt_" widgets are skipped.
      if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) continue;
      if (control->objectName().startsWith("ToolButton") && control->objectName().toInt() == 0 &&
          !qobject_cast<QToolButton*>(control))
        continue;  // the separators of the tool bar
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
      // The panels around the tool bar and the month are groupings without a name of their
      // own: a reader would say the name of what they hold twice.
      if (control == form.CoolBar1 || control == form.Panel6) {
        QCOMPARE(iface->role(), QAccessible::Grouping);
        QVERIFY(iface->text(QAccessible::Name).isEmpty());
        continue;
      }
      if (iface == nullptr || iface->text(QAccessible::Name).isEmpty())
        unnamed << control->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    // Every tool button is named and described by its tool tip. The extension button, shown when
    // the bar is too narrow, has its own name instead.
    for (QToolButton* button : form.ToolBar1->findChildren<QToolButton*>()) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
      if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) {
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("More tools"));
        continue;
      }
      QCOMPARE(iface->text(QAccessible::Name), button->toolTip());
      QCOMPARE(iface->text(QAccessible::Description), button->toolTip());
    }
  }

  // A value reads as the date, then the holiday's name, "holiday", "note" and the Moon's phase, in
  // that order. A Sunday gets "holiday" with no name.
  void gridValueTellsTheSelectedDay_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("value");
    QTest::newRow("a holiday with a note, three days after the full moon")
        << QDate(1999, 12, 25)
        << "Saturday 25 December 1999, Christmas, holiday, note, Waning Gibbous";
    QTest::newRow("a plain day") << QDate(1999, 8, 24) << "Tuesday 24 August 1999, Waxing Gibbous";
    QTest::newRow("a quarter day") << QDate(1999, 8, 26) << "Thursday 26 August 1999, Full Moon";
    QTest::newRow("a Sunday is red")
        << QDate(1999, 8, 22) << "Sunday 22 August 1999, holiday, Waxing Gibbous";
  }
  void gridValueTellsTheSelectedDay() {
    QFETCH(QDate, date);
    QFETCH(QString, value);
    // The settings file names a holiday and the 1999 file holds a note for 25 December; the other
    // rows use days without either.
    fx->folder.Write("Almaquin.ini", FormFixture::CrLf({"25121=Christmas"}));
    fx->folder.Write("Aq1999.dat", FormFixture::CrLf({"[2512]", "\tpresents"}));
    TForm1& form = StartShown(date);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form.PaintBox1);
    QVERIFY(grid != nullptr);
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Month"));
    QCOMPARE(grid->text(QAccessible::Value), value);
    QVERIFY(grid->state().focusable);
    // A list of the month's days; the selected one is selected and has the focus.
    QCOMPARE(grid->role(), QAccessible::List);
    // There is one child per day of the month, and day d is child d - 1.
    QCOMPARE(grid->childCount(), date.daysInMonth());
    QAccessibleInterface* day = grid->child(date.day() - 1);
    QVERIFY(day != nullptr);
    QCOMPARE(day->role(), QAccessible::ListItem);
    QCOMPARE(day->text(QAccessible::Name), value);
    QVERIFY(day->state().selected && day->state().focused);
    QCOMPARE(grid->focusChild(), day);
    QCOMPARE(grid->indexOfChild(day), date.day() - 1);
    QCOMPARE(grid->childAt(day->rect().center().x(), day->rect().center().y()), day);
    // day % daysInMonth is the index of the next day and wraps on the last day. On 25 December it
    // is index 25, the 26th; on a 31st it is 31 % 31 = 0, the 1st, which addDays(1 - 31) also
    // reaches.
    QAccessibleInterface* other = grid->child(date.day() % date.daysInMonth());
    QVERIFY(!other->state().selected && !other->state().focused);
    QVERIFY(other->text(QAccessible::Name)
                .startsWith(QLocale::c().toString(
                    date.addDays(date.day() == date.daysInMonth() ? 1 - date.day() : 1),
                    QStringLiteral("dddd d MMMM yyyy"))));
    // An index past the last day gives no child.
    QCOMPARE(grid->child(date.daysInMonth()), nullptr);
  }

  // The status row reads as it shows: the time and azimuth in words as the label's name,
  // the text as shown through its text interface, the Moon picture by its phase.
  void statusRowIsReadAsShown() {
    // Setting latitude and longitude gives a place, so the sunrise time and azimuth are computed
    // and shown.
    fx->folder.Write("Almaquin.ini", "Latitude=0\r\nLongitude=0\r\n");  // a place set
    TForm1& form = StartShown(QDate(1999, 12, 25));
    // The text interface gives back exactly what each label shows, spaces and degree sign
    // included.
    for (QLabel* label : {form.Label1, form.Label2}) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
      QVERIFY(iface->textInterface() != nullptr);
      QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
               label->text());
    }
    QCOMPARE(form.Label1->text(), QStringLiteral(u" 5:56             AZ: 113.4\u00b0"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Label1)->text(QAccessible::Name),
             QStringLiteral("Sunrise 5:56, azimuth 113.4 degrees"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Image4)->text(QAccessible::Name),
             QStringLiteral("Waning Gibbous"));
    // A week after 25 December 1999 is 1 January 2000, and the Moon picture's name follows the new
    // date.
    QTest::keyClick(form.PaintBox1, Qt::Key_Down);  // 1 January 2000
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Image4)->text(QAccessible::Name),
             QStringLiteral("Waning Crescent"));
  }

  // Each dialog of the window names every control that takes the focus by what it is.
  void dialogsNameTheirControls() {
    TForm1& form = StartShown(QDate(1999, 12, 25));
    int year = 1999;
    // The dialogs are only constructed, never run, so no modal loop starts. ControlsWithoutOwnName
    // is expected to return an empty list for each of them.
    TSyDlg selectYear(&form, year);
    QCOMPARE(ControlsWithoutOwnName(&selectYear), QStringList());
    TADlg about(&form);
    QCOMPARE(ControlsWithoutOwnName(&about), QStringList());
    // The About dialog's pictures must carry names as well.
    for (QLabel* picture : {about.Image1, about.Image2})
      QVERIFY(!QAccessible::queryAccessibleInterface(picture)->text(QAccessible::Name).isEmpty());
    TIcsDlg ical(&form, 1999);
    QCOMPARE(ControlsWithoutOwnName(&ical), QStringList());
  }

  void aChangeOfDateIsAnnounced() {
    TForm1& form = StartShown(QDate(1999, 8, 21));
    ValueWatcher watcher;
    // The watcher is installed only on the grid, after the form is shown.
    form.PaintBox1->installEventFilter(&watcher);
    ValueChanges.clear();
    // Right moves from 21 to 22 August, a Sunday, and the click picks 2 August: two changes, each
    // recorded once.
    QTest::keyClick(form.PaintBox1, Qt::Key_Right);
    QTest::mouseClick(form.PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(30, 50));  // 2nd
    QCOMPARE(ValueChanges.size(), std::size_t(2));
    QCOMPARE(ValueChanges[0].first, form.PaintBox1);
    QCOMPARE(ValueChanges[0].second,
             QStringLiteral("Sunday 22 August 1999, holiday, Waxing Gibbous"));
    QVERIFY(ValueChanges[1].second.startsWith(QStringLiteral("Monday 2 August 1999")));
    // Saving a note changes the day's facts: announced too.
    form.Memo2->setPlainText(QStringLiteral("call"));
    // Saving a note adds ", note" to the day's value, which counts as a third change.
    form.SpeedButton1->click();
    QCOMPARE(ValueChanges.size(), std::size_t(3));
    QVERIFY(ValueChanges[2].second.contains(QStringLiteral(", note")));
  }
};

QTEST_MAIN(GridKeyboardTest)
#include "grid_keyboard_test.moc"
