// The window from the keyboard and for screen readers: the grid's focus and keys, the
// way between grid and note editor, the tab order, accessible names and descriptions,
// and the grid's accessible value with its announcement on every change of date.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "ansi_text.h"
#include "controls.h"
#include "engine.h"
#include "main_form.h"

namespace {

// The eight stages of the Moon picture of the day panel, by phase code.
const char* const MoonStageNames[8] = {"New Moon",       "Waxing Crescent", "First Quarter",
                                       "Waxing Gibbous", "Full Moon",       "Waning Gibbous",
                                       "Last Quarter",   "Waning Crescent"};

// The grid as a screen reader sees it: a focusable drawing whose value is the selected
// date with its facts, kept by the form in the box's "AccessibleValue" property.
class MonthGridAccessible : public QAccessibleWidget {
 public:
  explicit MonthGridAccessible(QWidget* grid) : QAccessibleWidget(grid, QAccessible::Client) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property("AccessibleValue").toString();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* MonthGridFactory(const QString&, QObject* object) {
  auto* box = qobject_cast<PaintBox*>(object);
  if (box != nullptr && box->objectName() == QLatin1String("PaintBox1"))
    return new MonthGridAccessible(box);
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

void Name(QWidget* control, const QString& name, const QString& description = QString()) {
  control->setAccessibleName(name);
  if (!description.isEmpty()) control->setAccessibleDescription(description);
}

}  // namespace

void TForm1::SetUpKeyboardAndAccessibility() {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(MonthGridFactory);
    return true;
  }();
  (void)factoryInstalled;

  PaintBox1->setFocusPolicy(Qt::StrongFocus);
  PaintBox1->OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
    return PaintBox1KeyDown(key, shift);
  };
  Memo2->installEventFilter(new EscapeToGrid(this, PaintBox1));
  Splitter1->setFocusPolicy(Qt::TabFocus);

  // Grid first, then what belongs to the selected day: the note's buttons (while they
  // show), the note, its recurring days, the reminders, and last the tool bar.
  QWidget* order[] = {PaintBox1,   SpeedButton1, SpeedButton2, Memo2,
                      Memo3,       RichEdit1,    Splitter1,    ToolButton1,
                      ToolButton2, ToolButton4,  ToolButton5,  ToolButton3,
                      ToolButton7, ToolButton12, ToolButton9,  ToolButton11};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  for (QToolButton* button : ToolBar1->findChildren<QToolButton*>())
    Name(button, button->toolTip(), button->toolTip());
  SpeedButton1->setFocusPolicy(Qt::TabFocus);
  SpeedButton2->setFocusPolicy(Qt::TabFocus);
  Name(SpeedButton1, SpeedButton1->toolTip(), SpeedButton1->toolTip());
  Name(SpeedButton2, SpeedButton2->toolTip(), SpeedButton2->toolTip());

  Name(MainMenu1, QStringLiteral("Menu"));
  Name(CoolBar1, QStringLiteral("Tool bar"));
  Name(ToolBar1, QStringLiteral("Tool bar"));
  Name(Panel6, QStringLiteral("Month"));
  Name(PaintBox1, QStringLiteral("Month"),
       QStringLiteral("Arrow keys move the day, Page Up and Page Down the month, with Ctrl "
                      "the year, Home goes to today, Enter to the note"));
  Name(Memo3, QStringLiteral("Recurring days"));
  Name(Panel5, QStringLiteral("Reminders and note"));
  Name(RichEdit1, QStringLiteral("Reminders"));
  Name(Splitter1, QStringLiteral("Border between reminders and note"),
       QStringLiteral("Up and Down move the border"));
  Name(Memo2, QStringLiteral("Note"), QStringLiteral("Esc goes back to the month"));
  Name(Panel1, QStringLiteral("Sunrise"), Panel1->toolTip());
  Name(Image1, QStringLiteral("Sunrise"));
  Name(Label1, QStringLiteral("Sunrise"));
  Name(Panel2, QStringLiteral("Sunset"), Panel2->toolTip());
  Name(Image2, QStringLiteral("Sunset"));
  Name(Label2, QStringLiteral("Sunset"));
  Name(Panel3, QStringLiteral("Daylight saving"));
  Name(Image3, QStringLiteral("Daylight saving"));
  Name(Panel4, QStringLiteral("Moon phase"), Panel4->toolTip());
  Name(Image4, QStringLiteral("Moon phase"));

  PaintBox1->setFocus();
}

QString TForm1::SelectedDayText() const {
  if (Selection.SelYear == 0) return QString();
  QStringList facts;
  facts << TextOfBytes(std::string(DayNames[Selection.YearDays[Selection.SelIndex].Weekday]) + " " +
                       std::to_string(Selection.SelDay) + " " +
                       std::string(MonthNames[Selection.SelMonth]) + " " +
                       std::to_string(Selection.SelYear));
  for (const std::string& name : DayNameList(Selection.SelIndex))
    if (!name.empty()) facts << TextOfBytes(name);
  if (IsRedDay(Selection.SelIndex)) facts << QStringLiteral("holiday");
  if (DayNotes[Selection.SelIndex].HasNote == 1) facts << QStringLiteral("note");
  facts << QString::fromLatin1(MoonStageNames[Selection.MoonPhaseTable[Selection.SelDay] & 7]);
  return facts.join(QStringLiteral(", "));
}

void TForm1::AnnounceSelectedDay() {
  const QString value = SelectedDayText();
  if (PaintBox1->property("AccessibleValue").toString() == value) return;
  PaintBox1->setProperty("AccessibleValue", value);
  // Also the daylight-saving state, which is only a picture and a tool tip.
  Image3->setAccessibleDescription(Panel3->toolTip());
  QAccessibleValueChangeEvent event(PaintBox1, value);
  QAccessible::updateAccessibility(&event);
}
