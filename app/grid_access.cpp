// The window from the keyboard and for screen readers: the grid's focus and keys, the
// way between grid and note editor, the tab order, the note's keys, accessible names and
// descriptions, and the grid as a list of the month's days whose selected day takes the
// screen reader's focus on every change of date.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <vector>

#include "ansi_text.h"
#include "controls.h"
#include "date_steps.h"
#include "engine.h"
#include "main_form.h"
#include "screen_reader.h"

namespace {

// The eight stages of the Moon picture of the day panel, by phase code.
const char* const MoonStageNames[8] = {"New Moon",       "Waxing Crescent", "First Quarter",
                                       "Waxing Gibbous", "Full Moon",       "Waning Gibbous",
                                       "Last Quarter",   "Waning Crescent"};

constexpr int MostDaysInMonth = 31;

// One day of the shown month, a list item of the grid. It has no widget of its own: it
// reads the engine's month each time it is asked, so it is never stale.
class DayAccessible : public QAccessibleInterface {
 public:
  DayAccessible(TForm1* form, int day) : form_(form), day_(day) {}

  // A day past the end of the month shown stays valid and empty until the list replaces
  // it with the days of the new month; Shown() says whether it is in the month.
  bool isValid() const override { return form_ != nullptr; }
  bool Shown() const { return isValid() && Selection.SelYear != 0 && day_ <= Selection.MonthDays; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return form_ != nullptr ? form_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return form_ != nullptr ? QAccessible::queryAccessibleInterface(form_->PaintBox1) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && Shown() ? DayFactsText(day_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!Shown()) return QRect();
    const QRect cell = form_->DayCell(day_);
    return QRect(form_->PaintBox1->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!Shown()) {
      state.invisible = true;
      return state;
    }
    state.focusable = true;
    state.selectable = true;
    state.selected = day_ == Selection.SelDay;
    state.focused = state.selected && form_->PaintBox1->hasFocus();
    state.invisible = !form_->PaintBox1->isVisible();
    return state;
  }

 private:
  QPointer<TForm1> form_;
  int day_;
};

// The grid as a screen reader sees it: the list of the month's days, the selected one
// focused. Its value is the selected day with its facts, as before there was a list.
class MonthGridAccessible : public QAccessibleWidget {
 public:
  MonthGridAccessible(PaintBox* grid, TForm1* form)
      : QAccessibleWidget(grid, QAccessible::List), form_(form) {}
  ~MonthGridAccessible() override {
    for (const QAccessible::Id id : days_)
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property("AccessibleValue").toString();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return Selection.SelYear == 0 ? 0 : Selection.MonthDays; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (days_.empty()) days_.assign(MostDaysInMonth, 0);
    QAccessible::Id& id = days_[static_cast<std::size_t>(index)];
    if (id == 0) id = QAccessible::registerAccessibleInterface(new DayAccessible(form_, index + 1));
    return QAccessible::accessibleInterface(id);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount() && i < static_cast<int>(days_.size()); ++i)
      if (days_[static_cast<std::size_t>(i)] != 0 &&
          QAccessible::accessibleInterface(days_[static_cast<std::size_t>(i)]) == child)
        return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    for (int d = 1; d <= childCount(); ++d)
      if (form_->DayCell(d).contains(at)) return child(d - 1);
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return widget()->hasFocus() && Selection.SelDay >= 1 ? child(Selection.SelDay - 1) : nullptr;
  }
  // The days of the month shown before leave the list, for good; the list's children are
  // made anew for the month now shown, each a new object to a reader.
  void ReplaceDays() {
    for (std::size_t i = 0; i < days_.size(); ++i) {
      if (days_[i] == 0) continue;
      QAccessibleEvent removed(QAccessible::accessibleInterface(days_[i]),
                               QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&removed);
      QAccessible::deleteAccessibleInterface(days_[i]);
    }
    days_.clear();
    for (int d = 1; d <= childCount(); ++d) {
      QAccessibleEvent created(child(d - 1), QAccessible::ObjectCreated);
      QAccessible::updateAccessibility(&created);
    }
  }

 private:
  TForm1* form_;
  mutable std::vector<QAccessible::Id> days_;  // by day - 1; 0 until first asked for
};

// A status-row text: a short spoken name, and the text as shown through the text
// interface, so that a screen reader can also read it character by character.
class ShownTextAccessible : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit ShownTextAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString ShownText() const override { return static_cast<QLabel*>(widget())->text(); }
  using QAccessibleWidget::text;
  using ReadOnlyText::text;
};

QAccessibleInterface* FormFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  auto* form = qobject_cast<TForm1*>(widget->window());
  if (form == nullptr) return nullptr;
  if (widget == form->PaintBox1) return new MonthGridAccessible(form->PaintBox1, form);
  // Moved with Up and Down like a splitter's handle.
  if (widget == form->Splitter1) return new QAccessibleWidget(widget, QAccessible::Separator);
  if (widget == form->Label1 || widget == form->Label2)
    return new ShownTextAccessible(static_cast<QLabel*>(widget));
  return nullptr;
}

// Esc in the note editor hands the focus back to the grid.
class EscapeToGrid : public QObject {
 public:
  EscapeToGrid(QObject* parent, QWidget* grid) : QObject(parent), grid_(grid) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      grid_->setFocus(Qt::TabFocusReason);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* grid_;
};

// When the grid takes the focus, the screen reader hears the selected day. Qt announces
// the grid itself only after its focus-in handler, so the day follows from the event loop.
class DayFocusOnGridFocus : public QObject {
 public:
  DayFocusOnGridFocus(TForm1* form) : QObject(form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      QMetaObject::invokeMethod(
          form_, [form = form_] { form->AnnounceFocusedDay(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm1* form_;
};

void Name(QWidget* control, const QString& name, const QString& description = QString()) {
  control->setAccessibleName(name);
  if (!description.isEmpty()) control->setAccessibleDescription(description);
}

// Only a real change is told to the screen reader.
void Rename(QWidget* control, const QString& name) {
  if (control->accessibleName() != name) control->setAccessibleName(name);
}

// " 5:52             AZ: 113.3°" said as "Sunrise 5:52, azimuth 113.3 degrees"; a text
// without a time ("No Sunrise", "Sun is always up") is said as it stands.
QString SpokenSunText(const QString& event, const QString& shown) {
  static const QRegularExpression timeAndAzimuth(
      QStringLiteral(R"(^\s*(\d{1,2}:\d\d)\s+AZ:\s*(-?[\d.]+)\D*$)"));
  const QRegularExpressionMatch match = timeAndAzimuth.match(shown);
  if (match.hasMatch())
    return QStringLiteral("%1 %2, azimuth %3 degrees")
        .arg(event, match.captured(1), match.captured(2));
  return shown.trimmed().isEmpty() ? event : shown.trimmed();
}

}  // namespace

QString SpokenDate(int day, int month, int year) {
  return TextOfBytes(std::string(DayNames[WeekdayOf(year, month, day)]) + " " +
                     std::to_string(day) + " " + std::string(MonthNames[month]) + " " +
                     std::to_string(year));
}

QString DayFactsText(int day) {
  if (Selection.SelYear == 0 || day < 1 || day > Selection.MonthDays) return QString();
  const int index = Selection.MonthFirstIndex + day - 1;
  QStringList facts;
  facts << SpokenDate(day, Selection.SelMonth, Selection.SelYear);
  for (const std::string& name : DayNameList(index))
    if (!name.empty()) facts << TextOfBytes(name);
  if (IsRedDay(index)) facts << QStringLiteral("holiday");
  if (DayNotes[index].HasNote == 1) facts << QStringLiteral("note");
  facts << QString::fromLatin1(MoonStageNames[Selection.MoonPhaseTable[day] & 7]);
  return facts.join(QStringLiteral(", "));
}

void TForm1::SetUpKeyboardAndAccessibility() {
  InstallAccessibleControls();
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(FormFactory);
    return true;
  }();
  (void)factoryInstalled;

  PaintBox1->setFocusPolicy(Qt::StrongFocus);
  PaintBox1->OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
    return PaintBox1KeyDown(key, shift);
  };
  PaintBox1->installEventFilter(new DayFocusOnGridFocus(this));
  Memo2->installEventFilter(new EscapeToGrid(this, PaintBox1));
  // Tab leaves the note as it leaves every other box; Ctrl+Tab types a tab character.
  Memo2->setTabChangesFocus(true);
  Splitter1->setFocusPolicy(Qt::TabFocus);
  // The read-only boxes keep a caret, so that their lines can be read from the keyboard.
  for (QWidget* box : {static_cast<QWidget*>(Memo3), static_cast<QWidget*>(RichEdit1)}) {
    box->setFocusPolicy(Qt::StrongFocus);
  }
  Memo3->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  // The note's own keys, anywhere in the window while an edit is pending: both end with
  // the focus on the grid.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  save->setObjectName(QStringLiteral("SaveNoteKey"));
  connect(save, &QShortcut::activated, this, [this] {
    if (SpeedButton1->isVisible()) SpeedButton1Click();
  });
  auto* discard = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
  discard->setObjectName(QStringLiteral("DiscardNoteKey"));
  connect(discard, &QShortcut::activated, this, [this] {
    if (SpeedButton2->isVisible()) SpeedButton2Click();
  });

  // The window read as it is laid out: the tool bar left to right, the month, the
  // recurring days under it, then the right column from the reminders down to the note
  // and its two buttons (while they show), and round again to the tool bar.
  QWidget* order[] = {ToolButton1,  ToolButton2, ToolButton4,  ToolButton5,
                      ToolButton3,  ToolButton7, ToolButton12, ToolButton9,
                      ToolButton11, PaintBox1,   Memo3,        RichEdit1,
                      Splitter1,    Memo2,       SpeedButton1, SpeedButton2};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  for (QToolButton* button : ToolBar1->findChildren<QToolButton*>())
    Name(button, button->toolTip(), button->toolTip());
  // The tool bar's own button for the tools that do not fit, should the window be narrow.
  if (auto* more = ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    Name(more, QStringLiteral("More tools"));
  SpeedButton1->setFocusPolicy(Qt::TabFocus);
  SpeedButton2->setFocusPolicy(Qt::TabFocus);
  Name(SpeedButton1, SpeedButton1->toolTip(), QStringLiteral("Ctrl+S"));
  Name(SpeedButton2, SpeedButton2->toolTip(), QStringLiteral("Ctrl+R"));

  Name(MainMenu1, QStringLiteral("Menu"));
  // The panels around the tool bar and the month are plain groupings without a name of
  // their own: a reader would say the name twice ("Month, Month").
  Name(ToolBar1, QStringLiteral("Tool bar"));
  Name(PaintBox1, QStringLiteral("Month"),
       QStringLiteral("Arrow keys move the day, Page Up and Page Down the month, with Ctrl "
                      "the year, Home goes to today, Enter to the note"));
  Name(Memo3, QStringLiteral("Recurring days"));
  Name(Panel5, QStringLiteral("Reminders and note"));
  Name(RichEdit1, QStringLiteral("Reminders"));
  Name(Splitter1, QStringLiteral("Border between reminders and note"),
       QStringLiteral("Up and Down move the border"));
  Name(Memo2, QStringLiteral("Note"),
       QStringLiteral("Ctrl+S saves, Ctrl+R discards the change, Esc goes back to the month, "
                      "Ctrl+Tab types a tab"));
  Name(Panel1, QStringLiteral("Sunrise"), Panel1->toolTip());
  Name(Image1, QStringLiteral("Sunrise"));
  Name(Panel2, QStringLiteral("Sunset"), Panel2->toolTip());
  Name(Image2, QStringLiteral("Sunset"));
  Name(Panel3, QStringLiteral("Daylight saving"));
  Name(Panel4, QStringLiteral("Moon phase"), Panel4->toolTip());

  PaintBox1->setFocus();
}

QString TForm1::SelectedDayText() const {
  return DayFactsText(Selection.SelDay);
}

void TForm1::AnnounceSelectedDay() {
  // The status row's texts and pictures, by what they show.
  Rename(Label1, SpokenSunText(QStringLiteral("Sunrise"), Label1->text()));
  Rename(Label2, SpokenSunText(QStringLiteral("Sunset"), Label2->text()));
  Rename(Image3, Panel3->toolTip());
  if (Selection.SelDay >= 1) Rename(Image4, QString::fromLatin1(MoonStageNames[Selection.MoonPhaseTable[Selection.SelDay] & 7]));

  const QString value = SelectedDayText();
  const bool valueChanged = PaintBox1->property("AccessibleValue").toString() != value;
  if (valueChanged) PaintBox1->setProperty("AccessibleValue", value);
  if (!QAccessible::isActive()) {
    announcedDays_.clear();
    announcedMonth_ = 0;
    return;
  }

  // A client keeps the names it has read: every day whose facts changed says so. Another
  // month brings days of its own, so that its selected day is a new item a reader speaks
  // even when its number stays (Page Down from one 1st to the next).
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(PaintBox1);
  const int month = Selection.SelYear * 100 + Selection.SelMonth;
  const int days = grid->childCount();
  if (month != announcedMonth_) {
    if (auto* list = dynamic_cast<MonthGridAccessible*>(grid);
        list != nullptr && announcedMonth_ != 0)
      list->ReplaceDays();
    announcedMonth_ = month;
    announcedDay_ = 0;
    // New objects: a reader reads their names when it first meets them.
    announcedDays_.clear();
    for (int d = 1; d <= days; ++d) announcedDays_.push_back(DayFactsText(d));
  }
  announcedDays_.resize(static_cast<std::size_t>(days));
  for (int d = 1; d <= days; ++d) {
    QString name = DayFactsText(d);
    QString& announced = announcedDays_[static_cast<std::size_t>(d - 1)];
    if (name == announced) continue;
    announced = std::move(name);
    QAccessibleEvent event(grid->child(d - 1), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  if (announcedDay_ != Selection.SelDay || valueChanged) {
    if (announcedDay_ >= 1 && announcedDay_ <= days && announcedDay_ != Selection.SelDay) {
      QAccessibleEvent left(grid->child(announcedDay_ - 1), QAccessible::SelectionRemove);
      QAccessible::updateAccessibility(&left);
    }
    if (Selection.SelDay >= 1) {
      QAccessibleEvent taken(grid->child(Selection.SelDay - 1), QAccessible::SelectionAdd);
      QAccessible::updateAccessibility(&taken);
    }
    announcedDay_ = Selection.SelDay;
    AnnounceFocusedDay();
  }
}

void TForm1::AnnounceFocusedDay() {
  if (!QAccessible::isActive() || !PaintBox1->hasFocus() || Selection.SelDay < 1) return;
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(PaintBox1);
  if (QAccessibleInterface* day = grid->child(Selection.SelDay - 1)) {
    QAccessibleEvent event(day, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

void TForm1::TellCalendarEnd(bool later) {
  Announce(
      this,
      later ? QStringLiteral("No later date: the calendar ends in %1").arg(LastCalendarYear)
            : QStringLiteral("No earlier date: the calendar begins in %1").arg(FirstCalendarYear));
}
