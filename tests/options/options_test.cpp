// The Options dialog and the moveable-recurrence editor, driven as the user drives them,
// with the configuration file in a temporary folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <clocale>
#include <filesystem>
#include <memory>
#include <optional>

#include "accessible_names.h"
#include "config_file.h"
#include "config_lines.h"
#include "form_support.h"
#include "moveable_editor.h"
#include "options_dialog.h"
#include "temp_folder.h"
#include "up_down.h"
#include "usa_configuration.h"

namespace {

// The file the setup wizard writes for the U.S.A.
const QStringList UsaBaseFileLines = [] {
  // Runs once during static initialization and turns the wizard's base lines into the QStringList
  // that Session and FileOf take. Several tests compare a written file against this list to prove
  // it was left alone.
  QStringList lines;
  for (const std::string& line : UsaBaseLines()) lines << QString::fromStdString(line);
  return lines;
}();

// The rows ListBox2 shows for the base file, in the dialog's own order: by month, and within a
// month the 1st before Last, as newRecurrence shows by inserting a May row.
const QStringList UsaMoveableRows = {
    "3rd Monday of January",   "3rd Monday of February", "Last Monday of May",
    "1st Monday of September", "2nd Monday of October",  "4th Thursday of November",
};

// Message texts are compared whole, embedded newline and trailing blank included, so one changed
// character in the dialog fails every row that expects it.
const QString NotFoundMessage =
    QStringLiteral("Configuration file not found or corrupted\nPlease reinstall Almaquin");
const QString LatitudeMessage =
    QStringLiteral("Invalid Latitude Value: \nvalid range is from 0° to 90°");
const QString LongitudeMessage =
    QStringLiteral("Invalid Longitude Value: \nvalid range is from 0° to 180°");
const QString ZoneMessage =
    QStringLiteral("Invalid Time Zone Value: \nvalid range is from -12 to 12");

// Copies the visible row texts top to bottom; an empty list gives an empty QStringList, which
// missingOrUnreadableFile relies on.
QStringList RowsOf(const QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// One message box as the Message hook received it. Session keeps these in the order they were
// shown, so a test can check the first and second box separately.
struct Shown {
  QMessageBox::Icon Icon;
  QString Caption;
  QString Text;
  QMessageBox::StandardButtons Buttons;
};

// One opening of the dialog on a folder of its own. Message boxes are recorded and
// answered with Answer; the editor runs EditorScript, which closes it.
class Session {
 public:
  // With no value, nothing is written, which is how missingOrUnreadableFile starts with an empty
  // path. ExeDir is pointed at the temporary folder here, before Open builds a dialog.
  explicit Session(const std::optional<QStringList>& file) {
    if (file) folder_.Write(ConfigFileName, FileOf(*file));
    ExeDir = folder_.Dir();
  }
  // A file of exactly these bytes.
  explicit Session(const std::string& bytes) {
    // Writes the bytes unchanged, mixed line ends and an embedded NUL included, so
    // cancelLeavesTheFileUntouched can compare them byte for byte afterwards.
    folder_.Write(ConfigFileName, bytes);
    ExeDir = folder_.Dir();
  }

  // Builds the dialog with hooks in place of modal windows: message boxes are recorded and
  // answered with Answer, the editor runs EditorScript, and a file chooser returns ChooseFile's
  // path. dialog_ owns the dialog, so the returned reference stays valid until the Session ends or
  // Open is called again.
  TPagesDlg& Open() {
    DialogHooks hooks;
    // The same Answer comes back whatever buttons the box offers, so a test that expects a
    // question sets Answer before the click that raises it.
    hooks.Message = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QMessageBox::StandardButtons buttons) {
      Messages.push_back({icon, caption, text, buttons});
      return Answer;
    };
    hooks.RunEditor = [this](TForm2& editor) {
      EditorScript(editor);
      // The result is whatever the script's click left: Button2 gives Rejected, as
      // editorWritesBackOnEveryClose checks, so the default script adds nothing.
      return editor.result();
    };
    hooks.SelectFile = [this](QFileDialog& dialog) { return ChooseFile(dialog); };
    dialog_ = std::make_unique<TPagesDlg>(nullptr, hooks);
    return *dialog_;
  }

  // Shown and active, so that clicks move the keyboard focus as they do for the user.
  TPagesDlg& OpenShown() {
    // Showing the dialog and waiting until it is active lets mouse clicks move keyboard focus,
    // which the day memo needs before it stores what was typed.
    TPagesDlg& dialog = Open();
    dialog.show();
    // A window that never becomes active only warns; the test goes on and fails at its first check
    // that depends on focus.
    if (!QTest::qWaitForWindowActive(&dialog)) qWarning("the dialog did not become active");
    return dialog;
  }

  // The exact path the dialog reads and writes; two tests put a folder there to make the file
  // unreadable or unwritable.
  std::string Path() const { return folder_.File(ConfigFileName); }
  // The names in the folder, to see that nothing was left beside the file.
  QStringList Names() const {
    // directory_iterator gives no fixed order, which does not matter while the expected list holds
    // a single name.
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Dir()))
      names << QString::fromStdString(entry.path().filename().string());
    return names;
  }
  // The raw bytes, so comparisons see line ends, letter case and unknown lines exactly as they
  // were written.
  std::string File() const { return folder_.Read(ConfigFileName); }
  QStringList FileLines() const { return LinesOf(File()); }

  // Every box the dialog showed, in order; tests compare its size to prove that no extra box
  // appeared.
  std::vector<Shown> Messages;
  // removeAsksFirst switches this to Cancel to decline the deletion question, then back to Ok to
  // accept it.
  QMessageBox::StandardButton Answer = QMessageBox::Ok;
  // The default script presses Button2, the editor's Cancel, so opening the editor without a
  // script of its own leaves the list unchanged.
  std::function<void(TForm2&)> EditorScript = [](TForm2& editor) { editor.Button2->click(); };
  // An empty path is what a cancelled chooser returns; soundButtonsTakeTheChosenPath shows that
  // the edit then keeps its text.
  std::function<QString(QFileDialog&)> ChooseFile = [](QFileDialog&) { return QString(); };

 private:
  TempFolder folder_;
  // Declared after folder_, so it is destroyed first: the dialog is gone before its temporary
  // folder is removed.
  std::unique_ptr<TPagesDlg> dialog_;
};

void ChooseMonth(TPagesDlg& dialog, int month) {
  // setCurrentIndex does not emit activated, which Qt reserves for user choices, so the signal is
  // emitted by hand and the dialog refills ListBox1 as it would for a user. month counts from 1:
  // month 2 selects index 1, February.
  dialog.ComboBox9->setCurrentIndex(month - 1);
  emit dialog.ComboBox9->activated(month - 1);
}

void ClickItem(QListWidget* list, int row) {
  // A real mouse click at the item's centre, so selection and keyboard focus move as they do for
  // the user. The item rectangle only means something once the dialog is shown, so the tests that
  // use this open it with OpenShown.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

void SelectRow(QListWidget* list, const QString& text) {
  // Matches the whole row text. When no row matches, the check fails with that text and returns
  // from this helper without selecting anything.
  const auto found = list->findItems(text, Qt::MatchExactly);
  QVERIFY2(!found.isEmpty(), qPrintable(text));
  list->setCurrentItem(found.first());
}

// Sets the editor's lists and names, then presses Ok or Cancel.
std::function<void(TForm2&)> EditorAnswer(int ordinal, int weekday, int month, bool holiday,
                                          const QString& names, bool ok) {
  // Captures by value, so the script can run later inside the editor hook. The numbers are list
  // positions: 0, 0, 4 selects 1st, Sun, May, which gives the "1st Sunday of May" row.
  return [=](TForm2& editor) {
    editor.ComboBox1->setCurrentIndex(ordinal);
    editor.ComboBox2->setCurrentIndex(weekday);
    editor.ComboBox3->setCurrentIndex(month);
    editor.CheckBox2->setChecked(holiday);
    editor.Memo2->setPlainText(names);
    (ok ? editor.Button1 : editor.Button2)->click();
  };
}

int MaskOf(const std::array<QCheckBox*, 12>& boxes) {
  // Bit i is set when box i exists and is checked. A null entry counts as clear, so such a bit can
  // never be set; with all twelve boxes checked the mask is 4095.
  int mask = 0;
  for (int bit = 0; bit < 12; ++bit) {
    if (boxes[bit] != nullptr && boxes[bit]->isChecked()) mask |= 1 << bit;
  }
  return mask;
}

QList<int> Positions(QComboBox* a, QComboBox* b, QComboBox* c) {
  // currentIndex is -1 for a list with no choice, which is what a digit 0 in a daylight-saving
  // rule leaves.
  return {a->currentIndex(), b->currentIndex(), c->currentIndex()};
}

// The text a control shows as its caption: a group box's title, a page's tab, a label's
// or button's text.
QString CaptionOf(QWidget* control) {
  // Caption-bearing types are tried first; check boxes and push buttons both answer as
  // QAbstractButton.
  if (auto* box = qobject_cast<QGroupBox*>(control)) return box->title();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  // For any other widget the parents are walked: a tab page sits in the tab widget's internal
  // stack, so the tab widget is found further up, and indexOf finds the page and gives its tab
  // text, e.g. "Location" for TabSheet1. A control inside a page is not itself a page, so indexOf
  // returns -1 and it ends with an empty caption.
  for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* pages = qobject_cast<QTabWidget*>(up)) {
      const int index = pages->indexOf(control);
      if (index >= 0) return pages->tabText(index);
    }
  }
  return {};
}

QStringList ItemsOf(QWidget* control) {
  // Combo box entries or list rows in order; every other control yields an empty list, which
  // matches a row's default Items.
  QStringList items;
  if (auto* list = qobject_cast<QComboBox*>(control)) {
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    items = RowsOf(list);
  }
  return items;
}

QString FontOf(QWidget* control) {
  // Gives family, pixel size and an optional bold mark, e.g. "Tahoma 12 bold". A font set in
  // points reports pixelSize -1, so the string would show -1 and no row would match.
  const QFont font = control->font();
  return QStringLiteral("%1 %2%3")
      .arg(font.family())
      .arg(font.pixelSize())
      .arg(font.bold() ? QStringLiteral(" bold") : QString());
}

bool IsRed(QWidget* control) {
  // Both colour roles must be red, so a palette that reddens only one of them counts as not red.
  return control->palette().color(QPalette::WindowText) == QColor(Qt::red) &&
         control->palette().color(QPalette::ButtonText) == QColor(Qt::red);
}

// The columns of a layout table. A null geometry leaves the place to the page control;
// a Place leaves the size to the text (auto-sized labels): only the place counts.
void LayoutColumns() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");  // in the parent's coordinates
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("context");  // the help context F1 shows; -1 where none is pinned
  QTest::addColumn<QString>("font");
  QTest::addColumn<bool>("red");
  // Compared whole, so an extra or reordered entry in a combo box or list fails the row.
  QTest::addColumn<QStringList>("items");
}

QRect Place(int x, int y) {
  // Width and height -1 are the marker CheckLayoutRow tests first: Place(104, 24) requires only
  // the control's top-left corner to be at (104, 24), whatever its size.
  return QRect(x, y, -1, -1);
}

// One row of a layout table. The defaults cover the common case: help context not checked,
// 11-pixel Tahoma, not red, and no items.
struct LayoutRow {
  const char* Name;
  const char* Parent;
  QRect Geometry;
  QString Caption = {};
  int Context = -1;
  QString Font = QStringLiteral("Tahoma 11");
  bool Red = false;
  QStringList Items = {};
};

void AddRow(const LayoutRow& row) {
  // Adds a row to the current QTest data table, with the control's name used both as the data tag
  // and as the first column.
  QTest::newRow(row.Name) << row.Name << row.Parent << row.Geometry << row.Caption << row.Context
                          << row.Font << row.Red << row.Items;
}

// Runs once per data row against the given top-level form and looks the control up by object name
// anywhere beneath it.
void CheckLayoutRow(QWidget* form) {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(int, context);
  QFETCH(QString, font);
  QFETCH(bool, red);
  QFETCH(QStringList, items);

  auto* control = form->findChild<QWidget*>(name);
  QVERIFY2(control != nullptr, qPrintable(name));
  // The parent is compared by object name, so "qt_tabwidget_stackedwidget" checks that a page sits
  // directly in the stack Qt keeps inside a tab widget.
  QCOMPARE(control->parentWidget()->objectName(), parent);
  // Negative width marks a Place row, which is checked by position only. A null QRect, like the
  // page rows use, skips geometry entirely. Anything else must match exactly.
  if (geometry.width() < 0)
    QCOMPARE(control->pos(), geometry.topLeft());
  else if (!geometry.isNull())
    QCOMPARE(control->geometry(), geometry);
  QCOMPARE(CaptionOf(control), caption);
  // A row with context -1 skips this check, as every editor row does.
  if (context >= 0) QCOMPARE(ActiveHelpContext(control), context);
  QCOMPARE(FontOf(control), font);
  QCOMPARE(IsRed(control), red);
  QCOMPARE(ItemsOf(control), items);
  QCOMPARE(control->toolTip(), QString());  // the dialogs show no hints
}

QStringList DayItems() {
  QStringList days;
  // Each day is padded with three blanks, e.g. "   5". The group box title after a month change
  // repeats that padding, as "   1 February" shows.
  for (int day = 1; day <= 31; ++day) days << QStringLiteral("   %1").arg(day);
  return days;
}

// The exact items the combo boxes must list. Their positions are the indices the tests set and
// read, e.g. Ordinals index 4 is "Last".
const QStringList Ordinals = {"1st", "2nd", "3rd", "4th", "Last"};
const QStringList Weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const QStringList Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const QStringList MonthNames = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};

// Builds the dialog's expected layout. The same list feeds both dialogLayout_data and
// dialogLayoutIsComplete, so a control added to one test is added to both.
std::vector<LayoutRow> DialogRows() {
  std::vector<LayoutRow> rows;
  // This lambda shadows the file-scope AddRow, so each row below goes into the vector rather than
  // into a QTest table; dialogLayout_data later passes them to the free AddRow.
  auto AddRow = [&rows](const LayoutRow& row) { rows.push_back(row); };
  // A default-constructed QRect is null, so page rows skip the geometry check and leave placement
  // to the tab widget.
  const QRect page;  // placed by the page control
  // The frame, the bottom panel and its buttons share one help context; each page and its controls
  // carry that page's own context.
  AddRow({"Panel1", "PagesDlg", {0, 0, 431, 382}, "", 8});
  AddRow({"PageControl1", "Panel1", {5, 5, 421, 372}, "", 8});
  AddRow({"Panel2", "PagesDlg", {0, 382, 431, 30}, "", 8});
  AddRow({"Label16", "Panel2", Place(8, 8), "Restart Almaquin to see the changes", 8});
  AddRow({"OKBtn", "Panel2", {268, 2, 75, 25}, "Ok", 8});
  AddRow({"CancelBtn", "Panel2", {348, 2, 75, 25}, "Cancel", 8});

  // Pages are children of the tab widget's internal stacked widget, whose object name Qt gives it.
  AddRow({"TabSheet1", "qt_tabwidget_stackedwidget", page, "Location", 2});
  AddRow({"GroupBox1", "TabSheet1", {8, 8, 193, 57}, "Latitude", 2});
  AddRow({"Edit1", "GroupBox1", {12, 22, 89, 22}, "", 2});
  AddRow({"Label1", "GroupBox1", Place(104, 24), "°", 2});
  AddRow({"ComboBox1", "GroupBox1", {116, 22, 50, 22}, "", 2, "Tahoma 11", false, {"N", "S"}});
  AddRow({"GroupBox2", "TabSheet1", {208, 8, 193, 57}, "Longitude", 2});
  AddRow({"Edit2", "GroupBox2", {12, 22, 89, 22}, "", 2});
  AddRow({"Label2", "GroupBox2", Place(104, 24), "°", 2});
  AddRow({"ComboBox2", "GroupBox2", {116, 22, 50, 22}, "", 2, "Tahoma 11", false, {"E", "W"}});
  AddRow({"GroupBox3", "TabSheet1", {8, 72, 393, 57}, "Time zone", 2});
  AddRow({"Label3", "GroupBox3", Place(12, 26), "Offset from GMT:", 2});
  AddRow({"Edit3", "GroupBox3", {112, 22, 41, 22}, "", 2});
  AddRow({"UpDown1", "GroupBox3", {153, 22, 16, 22}, "", 2});
  AddRow({"Label4", "GroupBox3", Place(176, 26), "hours", 2});
  AddRow({"GroupBox4", "TabSheet1", {8, 136, 393, 113}, "Daylight saving", 2});
  AddRow({"CheckBox14", "GroupBox4", {12, 20, 120, 18}, "Enabled", 2});
  AddRow({"Label5", "GroupBox4", Place(12, 52), "Begin:", 2});
  AddRow({"ComboBox3", "GroupBox4", {56, 48, 60, 22}, "", 2, "Tahoma 11", false, Ordinals});
  AddRow({"ComboBox4", "GroupBox4", {120, 48, 60, 22}, "", 2, "Tahoma 11", false, Weekdays});
  AddRow({"Label6", "GroupBox4", Place(186, 52), "of", 2});
  AddRow({"ComboBox5", "GroupBox4", {204, 48, 60, 22}, "", 2, "Tahoma 11", false, Months});
  AddRow({"Label7", "GroupBox4", Place(12, 82), "End:", 2});
  AddRow({"ComboBox6", "GroupBox4", {56, 78, 60, 22}, "", 2, "Tahoma 11", false, Ordinals});
  AddRow({"ComboBox7", "GroupBox4", {120, 78, 60, 22}, "", 2, "Tahoma 11", false, Weekdays});
  AddRow({"Label8", "GroupBox4", Place(186, 82), "of", 2});
  AddRow({"ComboBox8", "GroupBox4", {204, 78, 60, 22}, "", 2, "Tahoma 11", false, Months});

  AddRow({"TabSheet2", "qt_tabwidget_stackedwidget", page, "Sounds", 3});
  AddRow({"GroupBox5", "TabSheet2", {8, 8, 393, 57}, "Toolbar click sound", 3});
  AddRow({"Edit4", "GroupBox5", {12, 22, 341, 22}, "", 3});
  AddRow({"SpeedButton1", "GroupBox5", {358, 21, 24, 24}, "", 3});
  AddRow({"GroupBox6", "TabSheet2", {8, 72, 393, 57}, "Calendar click sound", 3});
  AddRow({"Edit5", "GroupBox6", {12, 22, 341, 22}, "", 3});
  AddRow({"SpeedButton2", "GroupBox6", {358, 21, 24, 24}, "", 3});
  AddRow({"GroupBox7", "TabSheet2", {8, 136, 393, 57}, "Notes click sound", 3});
  AddRow({"Edit6", "GroupBox7", {12, 22, 341, 22}, "", 3});
  AddRow({"SpeedButton3", "GroupBox7", {358, 21, 24, 24}, "", 3});
  AddRow({"GroupBox8", "TabSheet2", {8, 200, 393, 57}, "To do alert sound", 3});
  AddRow({"Edit7", "GroupBox8", {12, 22, 341, 22}, "", 3});
  AddRow({"SpeedButton4", "GroupBox8", {358, 21, 24, 24}, "", 3});

  AddRow({"TabSheet3", "qt_tabwidget_stackedwidget", page, "Fixed Recurrences", 4});
  AddRow({"ComboBox9", "TabSheet3", {8, 8, 150, 22}, "", 4, "Tahoma 11", false, MonthNames});
  // January is the month at opening, so the day list starts with all 31 rows.
  AddRow({"ListBox1", "TabSheet3", {8, 36, 150, 132}, "", 4, "Tahoma 11", false, DayItems()});
  // At opening the title has no leading blanks, unlike the padded title after a month change in
  // monthListsItsDays.
  AddRow({"GroupBox9", "TabSheet3", {166, 2, 239, 250}, "1 January", 4, "Tahoma 12 bold"});
  AddRow({"Label9", "GroupBox9", Place(12, 24), "Recurrences :", 4});
  AddRow({"Memo1", "GroupBox9", {12, 42, 215, 170}, "", 4});
  AddRow({"CheckBox1", "GroupBox9", {12, 220, 120, 18}, "Holiday", 4, "Tahoma 11", true});

  AddRow({"TabSheet5", "qt_tabwidget_stackedwidget", page, "Moveable Recurrences", 5});
  AddRow({"ListBox2", "TabSheet5", {8, 8, 305, 150}, "", 5, "Tahoma 11", false, UsaMoveableRows});
  AddRow({"Button1", "TabSheet5", {322, 8, 75, 25}, "New...", 5});
  AddRow({"Button2", "TabSheet5", {322, 40, 75, 25}, "Remove", 5});
  AddRow({"Button3", "TabSheet5", {322, 72, 75, 25}, "Edit...", 5});
  AddRow({"GroupBox10", "TabSheet5", {8, 164, 397, 170}, "Easter related", 5});
  AddRow({"Label10", "GroupBox10", Place(12, 20), "Recurrence", 5});
  AddRow({"Label11", "GroupBox10", Place(150, 20), "Holiday", 5, "Tahoma 11", true});
  AddRow({"Label12", "GroupBox10", Place(210, 20), "Recurrence", 5});
  AddRow({"Label13", "GroupBox10", Place(348, 20), "Holiday", 5, "Tahoma 11", true});
  // The vertical bevel at x 197 divides the left day column from the right one.
  AddRow({"Bevel1", "GroupBox10", {197, 18, 4, 144}, "", 5});
  // The Easter-related days: left column bits 0-5, right column bits 6-11, each holiday
  // box on its day's row.
  AddRow({"CheckBox2", "GroupBox10", {12, 40, 140, 18}, "Mardi Gras", 5});
  AddRow({"CheckBox15", "GroupBox10", {160, 40, 18, 18}, "", 5});
  AddRow({"CheckBox3", "GroupBox10", {12, 60, 140, 18}, "Ash Wednesday", 5});
  AddRow({"CheckBox16", "GroupBox10", {160, 60, 18, 18}, "", 5});
  // Palm Sunday has no holiday box beside it, so its bit can never appear in the holiday mask.
  AddRow({"CheckBox4", "GroupBox10", {12, 80, 140, 18}, "Palm Sunday", 5});
  AddRow({"CheckBox5", "GroupBox10", {12, 100, 140, 18}, "Holy Thursday", 5});
  AddRow({"CheckBox17", "GroupBox10", {160, 100, 18, 18}, "", 5});
  AddRow({"CheckBox6", "GroupBox10", {12, 120, 140, 18}, "Good Friday", 5});
  AddRow({"CheckBox18", "GroupBox10", {160, 120, 18, 18}, "", 5});
  AddRow({"CheckBox7", "GroupBox10", {12, 140, 140, 18}, "Holy Saturday", 5});
  AddRow({"CheckBox19", "GroupBox10", {160, 140, 18, 18}, "", 5});
  // Easter has no holiday box either; easterMasks shows its bit being dropped when the file is
  // read.
  AddRow({"CheckBox8", "GroupBox10", {210, 40, 140, 18}, "Easter", 5});
  AddRow({"CheckBox9", "GroupBox10", {210, 60, 140, 18}, "Easter Monday", 5});
  AddRow({"CheckBox20", "GroupBox10", {358, 60, 18, 18}, "", 5});
  AddRow({"CheckBox10", "GroupBox10", {210, 80, 140, 18}, "Ascension", 5});
  AddRow({"CheckBox21", "GroupBox10", {358, 80, 18, 18}, "", 5});
  // Whit Sunday is the third day without a holiday box.
  AddRow({"CheckBox11", "GroupBox10", {210, 100, 140, 18}, "Whit Sunday (Pentecost)", 5});
  AddRow({"CheckBox12", "GroupBox10", {210, 120, 140, 18}, "Whit Monday", 5});
  AddRow({"CheckBox22", "GroupBox10", {358, 120, 18, 18}, "", 5});
  AddRow({"CheckBox13", "GroupBox10", {210, 140, 140, 18}, "Corpus Christi", 5});
  AddRow({"CheckBox23", "GroupBox10", {358, 140, 18, 18}, "", 5});
  return rows;
}

}  // namespace

class OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixes the C numeric locale for the whole run, so any conversion done through the C library
  // reads and writes a decimal dot whatever the machine's locale; rows such as "12.5" and "1,5"
  // depend on that.
  void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

  void opensBaseFileOfSetup() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();

    // The base file holds no place, so the edits are empty while the direction lists show their
    // first items, N and E, and the zone shows 0.
    QVERIFY(session.Messages.empty());
    QCOMPARE(dialog.Edit1->text(), QString());
    QCOMPARE(dialog.ComboBox1->currentText(), QStringLiteral("N"));
    QCOMPARE(dialog.Edit2->text(), QString());
    QCOMPARE(dialog.ComboBox2->currentText(), QStringLiteral("E"));
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("0"));
    QVERIFY(dialog.CheckBox14->isChecked());
    QVERIFY(dialog.ComboBox8->isEnabled());
    // These positions are the rule the file holds as DSTBegin=5103 and DSTEnd=5110, which
    // okAtOnceWritesBaseSettings finds written back unchanged.
    QCOMPARE(QStringList({dialog.ComboBox3->currentText(), dialog.ComboBox4->currentText(),
                          dialog.ComboBox5->currentText(), dialog.ComboBox6->currentText(),
                          dialog.ComboBox7->currentText(), dialog.ComboBox8->currentText()}),
             QStringList({"Last", "Sun", "Mar", "Last", "Sun", "Oct"}));
    QCOMPARE(QStringList({dialog.Edit4->text(), dialog.Edit5->text(), dialog.Edit6->text(),
                          dialog.Edit7->text()}),
             QStringList({"tbar.wav", "cal.wav", "note.wav", "remind.wav"}));
    QCOMPARE(dialog.ComboBox9->currentText(), QStringLiteral("January"));
    // With the month at January and row 0 current, the day box shows 1 January's names and holiday
    // state from the file's 01011 line.
    QCOMPARE(dialog.ListBox1->currentRow(), 0);
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("1 January"));
    QCOMPARE(dialog.Memo1->toPlainText(), QStringLiteral("New Year's Day"));
    QVERIFY(dialog.CheckBox1->isChecked());
    QCOMPARE(RowsOf(dialog.ListBox2), UsaMoveableRows);
    // Nothing is selected in ListBox2 at opening, so Remove and Edit warn until a row is picked.
    QVERIFY(dialog.ListBox2->selectedItems().isEmpty());
    // All twelve Easter days are shown and no holiday box is checked.
    QCOMPARE(MaskOf(dialog.EasterBoxes), 4095);
    QCOMPARE(MaskOf(dialog.EasterHolidayBoxes), 0);
    QCOMPARE(dialog.PageControl1->currentIndex(), 0);
  }

  void okAtOnceWritesBaseSettings() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // Ok with no change writes the whole file: empty place edits become 0, then daylight saving,
    // sounds, fixed days and moveable days each ordered by month, then the Easter masks. That
    // makes 21 lines, the count later tests start from.
    dialog.OKBtn->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(session.File(), FileOf({
                                 "Latitude=0",
                                 "Longitude=0",
                                 "TZone=0",
                                 "DSTBegin=5103",
                                 "DSTEnd=5110",
                                 "TBarSnd=tbar.wav",
                                 "CalSnd=cal.wav",
                                 "NotesSnd=note.wav",
                                 "ToDoSnd=remind.wav",
                                 "01011=\"New Year's Day\"",
                                 "04071=\"Independence Day\"",
                                 "11111=\"Veterans' Day\"",
                                 "25121=Christmas",
                                 "62011=\"Martin Luther King Jr Day\"",
                                 "62021=\"Presidents' Day\"",
                                 "82051=\"Memorial Day\"",
                                 "42091=\"Labor Day\"",
                                 "52101=\"Columbus Day\"",
                                 "75111=Thanksgiving",
                                 "EasterRec=4095",
                                 "EasterHol=0",
                             }));
  }

  // An empty message column means Ok is accepted; latitudeAfter is the edit's text once Ok has
  // run, whether it succeeded or not.
  void okChecksPlaceAndZone_data() {
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<bool>("south");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<bool>("west");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("message");  // empty: written
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("latitudeAfter");

    const QStringList none;
    // The direction list supplies the sign: 90 with S is written as -90 while the edit keeps "90".
    QTest::newRow("90 S is written as -90")
        << "90" << true << "0" << false << "0" << QString()
        << QStringList{"Latitude=-90", "Longitude=0", "TZone=0"} << "90";
    QTest::newRow("180 W is written as -180")
        << "12.5" << false << "180" << true << "-5" << QString()
        << QStringList{"Latitude=12.5", "Longitude=-180", "TZone=-5"} << "12.5";
    // 0.00001 is written in exponent form as 1E-5, and the edit keeps the text as it was typed.
    QTest::newRow("tiny latitude in exponent form")
        << "0.00001" << false << "0" << false << "12" << QString()
        << QStringList{"Latitude=1E-5", "Longitude=0", "TZone=12"} << "0.00001";
    QTest::newRow("latitude 90.5 refused")
        << "90.5" << false << "0" << false << "0" << LatitudeMessage << none << "90.5";
    // A typed minus is refused even with S chosen, so only the direction list can give a negative
    // value.
    QTest::newRow("typed minus sign refused")
        << "-5" << true << "0" << false << "0" << LatitudeMessage << none << "-5";
    QTest::newRow("latitude not a number")
        << "abc" << false << "0" << false << "0"
        << "'abc' is not a valid floating point value" << none << "abc";
    // Latitude is checked first: the empty field passes as 0 and is written back into the edit
    // before longitude 180.5 is refused, so the edit shows "0" although Ok failed.
    QTest::newRow("longitude 180.5 refused, empty latitude shows 0")
        << "" << false << "180.5" << false << "0" << LongitudeMessage << none << "0";
    QTest::newRow("longitude not a number")
        << "1" << false << "1,5" << false << "0"
        << "'1,5' is not a valid floating point value" << none << "1";
    QTest::newRow("offset 13 refused")
        << "1" << false << "1" << false << "13" << ZoneMessage << none << "1";
    // The offset shows the range message both out of range and for text that is not a number,
    // whereas latitude and longitude name the text they could not read.
    QTest::newRow("offset not a number refused")
        << "1" << false << "1" << false << "+" << ZoneMessage << none << "1";
  }

  // Each row fills the place and zone fields and presses Ok once. An accepted row compares the
  // first three file lines. A refused one expects a single Critical "Error" box, a dialog still
  // open with result 0, and the base file unchanged.
  void okChecksPlaceAndZone() {
    QFETCH(QString, latitude);
    QFETCH(bool, south);
    QFETCH(QString, longitude);
    QFETCH(bool, west);
    QFETCH(QString, zone);
    QFETCH(QString, message);
    QFETCH(QStringList, written);
    QFETCH(QString, latitudeAfter);

    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    dialog.Edit1->setText(latitude);
    // Index 1 is S among ComboBox1's items {N, S}, and likewise W among ComboBox2's {E, W}.
    dialog.ComboBox1->setCurrentIndex(south ? 1 : 0);
    dialog.Edit2->setText(longitude);
    dialog.ComboBox2->setCurrentIndex(west ? 1 : 0);
    dialog.Edit3->setText(zone);
    dialog.OKBtn->click();

    QCOMPARE(dialog.Edit1->text(), latitudeAfter);
    if (message.isEmpty()) {
      QVERIFY(session.Messages.empty());
      QCOMPARE(session.FileLines().mid(0, 3), written);
      return;
    }
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(session.Messages[0].Icon, QMessageBox::Critical);
    QCOMPARE(session.Messages[0].Text, message);
    QCOMPARE(dialog.result(), 0);  // still open
    QCOMPARE(session.File(), FileOf(UsaBaseFileLines));
  }

  // Keys are matched regardless of case, and negative values show as their absolute value with S
  // or W. A value out of range or not a number leaves the edit empty, or the zone at 0, and Ok
  // then writes 0.
  void opensPlaceFromFile_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("shown");  // Edit1, ComboBox1, Edit2, ComboBox2, Edit3
    QTest::addColumn<QStringList>("written");

    QTest::newRow("south, west and a zone")
        << QStringList{"Latitude=-33.5", "Longitude=-122.4194", "TZone=-8"}
        << QStringList{"33.5", "S", "122.4194", "W", "-8"}
        << QStringList{"Latitude=-33.5", "Longitude=-122.4194", "TZone=-8"};
    QTest::newRow("limits are taken") << QStringList{"latitude=90", "LONGITUDE=-180", "TZone=-12"}
                                      << QStringList{"90", "N", "180", "W", "-12"}
                                      << QStringList{"Latitude=90", "Longitude=-180", "TZone=-12"};
    QTest::newRow("latitude 95 and offset 13 are not shown")
        << QStringList{"Latitude=95", "Longitude=180.5", "TZone=13"}
        << QStringList{"", "N", "", "E", "0"}
        << QStringList{"Latitude=0", "Longitude=0", "TZone=0"};
    QTest::newRow("values that are no numbers are not shown")
        << QStringList{"Latitude=abc", "Longitude=1,5", "TZone=5x"}
        << QStringList{"", "N", "", "E", "0"}
        << QStringList{"Latitude=0", "Longitude=0", "TZone=0"};
  }

  void opensPlaceFromFile() {
    QFETCH(QStringList, file);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, written);

    Session session(file);
    TPagesDlg& dialog = session.Open();
    QCOMPARE(
        QStringList({dialog.Edit1->text(), dialog.ComboBox1->currentText(), dialog.Edit2->text(),
                     dialog.ComboBox2->currentText(), dialog.Edit3->text()}),
        shown);
    dialog.OKBtn->click();
    QVERIFY(session.Messages.empty());
    QCOMPARE(session.FileLines().mid(0, 3), written);
  }

  // begin and end are the positions of the ordinal, weekday and month lists. As the rows show,
  // 5103 gives {4,0,2} and 2712 gives {1,6,11}: the first and second characters are each one past
  // an ordinal and a weekday position, and the last two are one past a month position.
  void opensDaylightSavingFromFile_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<int>>("begin");
    QTest::addColumn<QList<int>>("end");

    QTest::newRow("both rules") << QStringList{"DSTBegin=5103", "DSTEnd=5110"} << true
                                << QList<int>{4, 0, 2} << QList<int>{4, 0, 9};
    // 6 is one past any ordinal position, so the end rule fails, its lists stay at 0 and Enabled
    // is cleared, although the begin rule was already set.
    QTest::newRow("end failing the test unchecks Enabled")
        << QStringList{"DSTBegin=5103", "DSTEnd=6110"} << false << QList<int>{4, 0, 2}
        << QList<int>{0, 0, 0};
    // A missing end line leaves Enabled checked; only a line that fails to read clears it.
    QTest::newRow("no end line keeps Enabled")
        << QStringList{"DSTBegin=2712"} << true << QList<int>{1, 6, 11} << QList<int>{0, 0, 0};
    // A failed begin rule clears Enabled, yet the end rule is still read into its lists.
    QTest::newRow("begin not digits leaves Enabled clear")
        << QStringList{"DSTBegin=5x03", "DSTEnd=5110"} << false << QList<int>{0, 0, 0}
        << QList<int>{4, 0, 9};
    QTest::newRow("three characters are no rule")
        << QStringList{"DSTBegin=510", "DSTEnd=511"} << false << QList<int>{0, 0, 0}
        << QList<int>{0, 0, 0};
    QTest::newRow("a sign in the month field is no rule")
        << QStringList{"DSTBegin=51+3", "DSTEnd=5110"} << false << QList<int>{0, 0, 0}
        << QList<int>{4, 0, 9};
    // A 0 digit gives position -1 in the weekday list, and Enabled stays checked.
    QTest::newRow("digit 0 leaves its list without a choice")
        << QStringList{"DSTBegin=1001", "DSTEnd=5110"} << true << QList<int>{0, -1, 0}
        << QList<int>{4, 0, 9};
  }

  void opensDaylightSavingFromFile() {
    QFETCH(QStringList, file);
    QFETCH(bool, enabled);
    QFETCH(QList<int>, begin);
    QFETCH(QList<int>, end);

    Session session(file);
    TPagesDlg& dialog = session.Open();
    QCOMPARE(dialog.CheckBox14->isChecked(), enabled);
    // The rule lists and labels follow the box's state; ComboBox3 and Label8 stand for the first
    // and last of them.
    QCOMPARE(dialog.ComboBox3->isEnabled(), enabled);
    QCOMPARE(dialog.Label8->isEnabled(), enabled);
    QCOMPARE(Positions(dialog.ComboBox3, dialog.ComboBox4, dialog.ComboBox5), begin);
    QCOMPARE(Positions(dialog.ComboBox6, dialog.ComboBox7, dialog.ComboBox8), end);
  }

  // Clicking Enabled off disables the rule lists at once, and Ok then writes neither DSTBegin nor
  // DSTEnd.
  void uncheckedDaylightSavingWritesNoRules() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    dialog.CheckBox14->click();
    QVERIFY(!dialog.ComboBox3->isEnabled());
    QVERIFY(!dialog.ComboBox8->isEnabled());
    dialog.OKBtn->click();
    const QString lines = session.FileLines().join('|');
    QVERIFY2(!lines.contains("DST"), qPrintable(lines));
  }

  void easterMasks_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("holidays");

    // -1 checks no holiday box, although in two's complement every one of its bits is set.
    QTest::newRow("EasterHol=-1 clears every holiday box")
        << QStringList{"EasterRec=4095", "EasterHol=-1"} << 4095 << 0;
    // 2132 has bits 2, 4, 6 and 11 set. Bits 2 and 6 are Palm Sunday and Easter, which have no
    // holiday box, so only bits 4 and 11 remain, 16 + 2048 = 2064.
    QTest::newRow("the Sundays have no holiday box")
        << QStringList{"EasterRec=5", "EasterHol=2132"} << 5 << 2064;
    QTest::newRow("no numbers check nothing")
        << QStringList{"EasterRec=x", "EasterHol=12y"} << 0 << 0;
  }

  void easterMasks() {
    QFETCH(QStringList, file);
    QFETCH(int, shown);
    QFETCH(int, holidays);

    Session session(file);
    TPagesDlg& dialog = session.Open();
    QCOMPARE(MaskOf(dialog.EasterBoxes), shown);
    QCOMPARE(MaskOf(dialog.EasterHolidayBoxes), holidays);
    // This file holds only the two Easter lines, so Ok writes the three place lines and no
    // daylight-saving, sound or day lines; the Easter pair therefore starts at index 3, written
    // from the boxes rather than from the text that was read.
    dialog.OKBtn->click();
    QCOMPARE(session.FileLines().mid(3),
             QStringList({QStringLiteral("EasterRec=%1").arg(shown),
                          QStringLiteral("EasterHol=%1").arg(holidays)}));
  }

  void monthListsItsDays() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // Row 14 is chosen first so that the return to row 0 on a month change is visible.
    dialog.ListBox1->setCurrentRow(14);

    ChooseMonth(dialog, 2);
    // February always gets 29 rows, so 29 February can hold a recurrence in any year.
    QCOMPARE(dialog.ListBox1->count(), 29);
    QCOMPARE(dialog.ListBox1->currentRow(), 0);
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("   1 February"));
    ChooseMonth(dialog, 4);
    QCOMPARE(dialog.ListBox1->count(), 30);
    ChooseMonth(dialog, 12);
    QCOMPARE(dialog.ListBox1->count(), 31);
    QCOMPARE(dialog.ListBox1->item(29)->text(), QStringLiteral("   30"));
    QCOMPARE(dialog.ListBox1->item(30)->text(), QStringLiteral("   31"));
    // Row 24 is day 25; selecting it fills the memo and holiday box from the base file's 25121
    // Christmas line.
    dialog.ListBox1->setCurrentRow(24);
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("   25 December"));
    QCOMPARE(dialog.Memo1->toPlainText(), QStringLiteral("Christmas"));
    QVERIFY(dialog.CheckBox1->isChecked());
  }

  void typedDayIsStoredWhenFocusLeaves_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<QString>("line");          // written for that day; empty: none
    QTest::addColumn<QString>("absentPrefix");  // no line begins with it

    // The key is day, month and holiday flag: month 2, day 29, not a holiday gives 29020. Memo
    // lines become comma-separated names, quoted only where they contain a blank.
    QTest::newRow("29 February") << 2 << 29 << "Leap Day\nParty" << false
                                 << "29020=\"Leap Day\",Party"
                                 << "";
    // The trailing newline adds no empty name to the line.
    QTest::newRow("two lines, quoted where they hold blanks")
        << 3 << 3 << "Mothers Day\nPicnic\n"
        << true << "03031=\"Mothers Day\",Picnic"
        << "";
    // A holiday with no names is still written, as "10011=" with nothing after it.
    QTest::newRow("holiday without names") << 1 << 10 << "" << true << "10011="
                                           << "";
    // 1 January emptied and not a holiday leaves no line at all, so the base file's 01011 line
    // disappears and the count drops to 20.
    QTest::newRow("clearing a day removes it") << 1 << 1 << "" << false << ""
                                               << "0101";
    QTest::newRow("letters beyond ASCII")
        << 12 << 24 << "Nochebuena\nRéveillon" << false << "24120=Nochebuena,Réveillon"
        << "";
  }

  void typedDayIsStoredWhenFocusLeaves() {
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, memo);
    QFETCH(bool, holiday);
    QFETCH(QString, line);
    QFETCH(QString, absentPrefix);

    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.OpenShown();
    // Page index 2 is Fixed Recurrences, so the day list and memo are visible and can take clicks.
    dialog.PageControl1->setCurrentIndex(2);
    ChooseMonth(dialog, month);
    ClickItem(dialog.ListBox1, day - 1);
    QCOMPARE(dialog.ListBox1->currentRow(), day - 1);

    // The memo gets focus before typing, so the later click on another day takes focus from it;
    // that is when the dialog stores the day.
    dialog.Memo1->setFocus();
    dialog.Memo1->setPlainText(memo);
    if (dialog.CheckBox1->isChecked() != holiday) {
      // A real mouse click rather than setChecked, so the box is toggled the way a user does it,
      // and only when its state differs from the row's.
      QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {}, QPoint(6, 9));
    }
    QCOMPARE(dialog.CheckBox1->isChecked(), holiday);
    ClickItem(dialog.ListBox1, day == 1 ? 1 : 0);  // another day: the focus leaves the day
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);

    QVERIFY(session.Messages.empty());
    const QStringList lines = session.FileLines();
    if (!line.isEmpty()) QVERIFY2(lines.contains(line), qPrintable(lines.join('|')));
    if (!absentPrefix.isEmpty()) {
      for (const QString& written : lines) QVERIFY(!written.startsWith(absentPrefix));
    }
    // Every other day is written as it was.
    QCOMPARE(lines.size(), 21 + (line.isEmpty() ? 0 : 1) - (absentPrefix.isEmpty() ? 0 : 1));
  }

  void okStoresDayStillBeingTyped() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.OpenShown();
    dialog.PageControl1->setCurrentIndex(2);
    dialog.Memo1->setFocus();
    dialog.Memo1->setPlainText("New Year");
    // OKBtnClick is called directly, so the memo never loses focus; the Ok handler itself must
    // store the day being typed, which here gives 01011="New Year".
    dialog.OKBtnClick();  // as Enter does it: the focus stays in the memo
    QVERIFY(session.FileLines().contains("01011=\"New Year\""));
  }

  void newRecurrence_data() {
    QTest::addColumn<QList<int>>("values");  // ordinal, weekday, month, holiday positions
    QTest::addColumn<QString>("names");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("line");

    // The new May row goes to index 2, before Last Monday of May. The June row goes to index 3,
    // after the last May row.
    QStringList added = UsaMoveableRows;
    added.insert(2, "1st Sunday of May");
    QStringList silent = UsaMoveableRows;
    silent.insert(3, "1st Sunday of June");
    // 3rd Monday of January is already listed; a different holiday flag and different names do not
    // make it a new day, so a warning appears and the list stays as it was.
    QTest::newRow("same day with other flag and names is refused")
        << QList<int>{2, 1, 0, 0} << "Other" << true << true << UsaMoveableRows << "";
    QTest::newRow("new day takes its place in the order")
        << QList<int>{0, 0, 4, 1} << "Mothers Day" << true << false << added
        << "41051=\"Mothers Day\"";
    QTest::newRow("cancelled editor adds nothing")
        << QList<int>{0, 0, 4, 1} << "Mothers Day" << false << false << UsaMoveableRows << "";
    // A day with no names and no holiday is added to the list, but Ok writes no line for it, so
    // the file keeps 21 lines.
    QTest::newRow("listed without names or holiday, but not written")
        << QList<int>{0, 0, 5, 0} << "" << true << false << silent << "";
  }

  void newRecurrence() {
    QFETCH(QList<int>, values);
    QFETCH(QString, names);
    QFETCH(bool, ok);
    QFETCH(bool, warned);
    QFETCH(QStringList, rows);
    QFETCH(QString, line);

    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    bool editorStartedEmpty = false;
    // The script first records whether the editor opened at positions 0 with no holiday and no
    // names, then answers it as the row says.
    session.EditorScript = [&](TForm2& editor) {
      editorStartedEmpty = editor.ComboBox1->currentIndex() == 0 &&
                           editor.ComboBox2->currentIndex() == 0 &&
                           editor.ComboBox3->currentIndex() == 0 &&
                           !editor.CheckBox2->isChecked() && editor.Memo2->toPlainText().isEmpty();
      EditorAnswer(values[0], values[1], values[2], values[3] != 0, names, ok)(editor);
    };
    dialog.Button1->click();

    QVERIFY(editorStartedEmpty);
    QCOMPARE(session.Messages.size(), std::size_t{warned ? 1u : 0u});
    if (warned) {
      QCOMPARE(session.Messages[0].Caption, QStringLiteral("Add Recurrences"));
      QCOMPARE(session.Messages[0].Text, QStringLiteral("Selected day is already in the list"));
      QCOMPARE(session.Messages[0].Icon, QMessageBox::Warning);
    }
    QCOMPARE(RowsOf(dialog.ListBox2), rows);
    // Adding, refusing or cancelling all leave ListBox2 with no selection.
    QVERIFY(dialog.ListBox2->selectedItems().isEmpty());
    dialog.OKBtn->click();
    const QStringList lines = session.FileLines();
    QCOMPARE(lines.size(), 21 + (line.isEmpty() ? 0 : 1));
    // Index 15: nine settings lines and four fixed days come first, then the January and February
    // moveable days, so a May day lands right after Presidents' Day.
    if (!line.isEmpty()) QCOMPARE(lines[15], line);  // after Presidents' Day
  }

  void removeAsksFirst() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // With no selection Remove shows only a warning; no question is asked.
    dialog.Button2->click();
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Delete Recurrences"));
    QCOMPARE(session.Messages[0].Text, QStringLiteral("No day selected"));
    QCOMPARE(session.Messages[0].Icon, QMessageBox::Warning);

    SelectRow(dialog.ListBox2, "Last Monday of May");
    session.Answer = QMessageBox::Cancel;
    dialog.Button2->click();
    QCOMPARE(session.Messages.size(), std::size_t{2});
    QCOMPARE(session.Messages[1].Caption, QStringLiteral("Delete Recurrences"));
    // With a row selected Remove asks a question with Ok and Cancel buttons; a Cancel answer keeps
    // every row.
    QCOMPARE(session.Messages[1].Text, QStringLiteral("Delete selected day ?"));
    QCOMPARE(session.Messages[1].Icon, QMessageBox::Question);
    QCOMPARE(session.Messages[1].Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(RowsOf(dialog.ListBox2), UsaMoveableRows);

    session.Answer = QMessageBox::Ok;
    dialog.Button2->click();
    QStringList rows = UsaMoveableRows;
    rows.removeAt(2);
    QCOMPARE(RowsOf(dialog.ListBox2), rows);
    QVERIFY(dialog.ListBox2->selectedItems().isEmpty());
    dialog.OKBtn->click();
    // After the accepted removal, Ok writes no line for the removed day.
    QVERIFY(!session.FileLines().join('|').contains("82051"));
  }

  void editMayRepeatALabel() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // Edit without a selection warns just as Remove does.
    dialog.Button3->click();
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Edit Recurrences"));
    QCOMPARE(session.Messages[0].Text, QStringLiteral("No day selected"));
    QCOMPARE(session.Messages[0].Icon, QMessageBox::Warning);

    SelectRow(dialog.ListBox2, "2nd Monday of October");
    QString shownNames;
    session.EditorScript = [&](TForm2& editor) {
      // The editor shows the names without the quotes they have in the file.
      shownNames = editor.Memo2->toPlainText();
      EditorAnswer(2, 1, 0, true, "Other Day", true)(editor);
    };
    dialog.Button3->click();
    QCOMPARE(shownNames, QStringLiteral("Columbus Day"));
    // Still one message: unlike New, Edit does not refuse a day that is already listed, so 3rd
    // Monday of January appears twice and both of its lines are written.
    QCOMPARE(session.Messages.size(), std::size_t{1});
    // The edited row moves to its month's place in the list, and the October row is gone.
    QCOMPARE(
        RowsOf(dialog.ListBox2),
        QStringList({"3rd Monday of January", "3rd Monday of January", "3rd Monday of February",
                     "Last Monday of May", "1st Monday of September", "4th Thursday of November"}));
    QVERIFY(dialog.ListBox2->selectedItems().isEmpty());
    dialog.OKBtn->click();
    const QStringList lines = session.FileLines();
    QVERIFY(lines.contains("62011=\"Martin Luther King Jr Day\""));
    QVERIFY(lines.contains("62011=\"Other Day\""));
    QVERIFY(!lines.join('|').contains("5210"));
  }

  void editorWritesBackOnEveryClose() {
    // The numbers are list positions, so 4, 6 and 11 show Last, Sat and Dec. The names are split
    // at commas into memo lines with their quotes removed.
    MRec values{4, 6, 11, 1, "\"Labor Day\",Picnic"};
    TForm2 editor(values);
    QCOMPARE(editor.ComboBox1->currentText(), QStringLiteral("Last"));
    QCOMPARE(editor.ComboBox2->currentText(), QStringLiteral("Sat"));
    QCOMPARE(editor.ComboBox3->currentText(), QStringLiteral("Dec"));
    QVERIFY(editor.CheckBox2->isChecked());
    QCOMPARE(editor.Memo2->toPlainText(), QStringLiteral("Labor Day\nPicnic"));

    // Even Cancel writes the controls back into values: the name with a leading blank comes back
    // quoted, and the trailing newline adds nothing.
    EditorAnswer(0, 1, 2, false, " Fair\n", false)(editor);
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(values, (MRec{0, 1, 2, 0, "\" Fair\""}));
  }

  void missingOrUnreadableFile_data() {
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::newRow("no file") << false;
    QTest::newRow("a folder in its place") << true;
  }

  void missingOrUnreadableFile() {
    QFETCH(bool, folderInItsPlace);
    // Both a missing file and a folder at its path give a single Fatal Error box, set FileMissing
    // and leave the controls empty: no month chosen, no moveable rows and no Easter day.
    Session session(std::nullopt);
    if (folderInItsPlace) std::filesystem::create_directory(session.Path());
    TPagesDlg& dialog = session.Open();

    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Fatal Error"));
    QCOMPARE(session.Messages[0].Text, NotFoundMessage);
    QCOMPARE(session.Messages[0].Icon, QMessageBox::Critical);
    QVERIFY(dialog.FileMissing);
    QCOMPARE(dialog.Edit1->text(), QString());
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("0"));
    QVERIFY(!dialog.CheckBox14->isChecked());
    QCOMPARE(dialog.ComboBox9->currentIndex(), -1);
    QCOMPARE(dialog.ListBox2->count(), 0);
    QCOMPARE(MaskOf(dialog.EasterBoxes), 0);

    // Without a month, a day changes the caption only, and nothing typed is kept.
    dialog.ListBox1->setCurrentRow(4);
    // The day's padding followed by an empty month name.
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("   5 "));
    dialog.Memo1->setPlainText("Lost");
    // Called directly, as it is when focus leaves the memo; without a month, nothing goes into
    // FixedDays.
    dialog.Memo1Exit();
    for (const FRec& day : dialog.FixedDays) QVERIFY(day.Name.empty());

    // Ok is accepted with no further message and writes nothing: no file appears, and a folder in
    // its place is left as it is.
    dialog.OKBtn->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(std::filesystem::is_directory(session.Path()), folderInItsPlace);
    QCOMPARE(std::filesystem::exists(session.Path()), folderInItsPlace);
  }

  void unwritableFileKeepsDialogOpen() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // The file turns into a folder while the dialog is open: it can no longer be replaced.
    std::filesystem::remove(session.Path());
    std::filesystem::create_directory(session.Path());
    dialog.OKBtn->click();

    // A failed write shows one Critical box whose text names the file, and the dialog stays open
    // with result 0.
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Error"));
    QCOMPARE(session.Messages[0].Icon, QMessageBox::Critical);
    QVERIFY2(session.Messages[0].Text.contains("Almaquin.ini"),
             qPrintable(session.Messages[0].Text));
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.ListBox2->count(), 6);  // the working copy is kept for another try
    QVERIFY(std::filesystem::is_directory(session.Path()));
  }

  void soundButtonsTakeTheChosenPath() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    QString title;
    QStringList filters;
    session.ChooseFile = [&](QFileDialog& chooser) {
      title = chooser.windowTitle();
      filters = chooser.nameFilters();
      return QStringLiteral("/sounds/bell.wav");
    };
    // SpeedButton3 belongs to the Notes click sound, so the chosen path lands in Edit6. The
    // chooser's title and filter are read as the hook receives the chooser.
    dialog.SpeedButton3->click();
    QCOMPARE(title, QStringLiteral("Select Sound"));
    QCOMPARE(filters, QStringList({"Wave (*.wav *.WAV)"}));
    QCOMPARE(dialog.Edit6->text(), QStringLiteral("/sounds/bell.wav"));

    session.ChooseFile = [](QFileDialog&) { return QString(); };  // the user cancels
    dialog.SpeedButton1->click();
    QCOMPARE(dialog.Edit4->text(), QStringLiteral("tbar.wav"));
    dialog.Edit5->clear();  // no sound
    dialog.OKBtn->click();
    const QStringList lines = session.FileLines();
    QCOMPARE(lines.mid(5, 3),
             QStringList({"TBarSnd=tbar.wav", "NotesSnd=/sounds/bell.wav", "ToDoSnd=remind.wav"}));
  }

  void offsetStepsWithinRange() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // From 11, two Up clicks stop at 12, the upper limit of the offset.
    dialog.UpDown1->SetPosition(11);
    dialog.UpDown1->UpButton()->click();
    dialog.UpDown1->UpButton()->click();
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("12"));
    dialog.Edit3->setText("-12");  // typed
    // Arrow keys in Edit3 step like the buttons and start from the typed text; Down at -12 stays
    // there.
    QTest::keyClick(dialog.Edit3, Qt::Key_Down);
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("-12"));
    QTest::keyClick(dialog.Edit3, Qt::Key_Up);
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("-11"));
    // After text that is not a number, Down shows -12, the lower limit.
    dialog.Edit3->setText("x");
    dialog.UpDown1->DownButton()->click();
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("-12"));
  }

  void dialogForm() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.OpenShown();
    QCOMPARE(dialog.objectName(), QStringLiteral("PagesDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(dialog.size(), QSize(431, 412));
    // Equal minimum and maximum sizes fix the dialog's size; neither the close button nor the
    // system menu is offered.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(FontOf(&dialog), QStringLiteral("Tahoma 11"));
    QCOMPARE(HelpContextOf(&dialog), 8);
    QCOMPARE(dialog.PageControl1->count(), 4);
    const QList<QWidget*> pages = {dialog.TabSheet1, dialog.TabSheet2, dialog.TabSheet3,
                                   dialog.TabSheet5};
    // Four pages in this order; TabSheet5 is the fourth page and there is no TabSheet4.
    for (int i = 0; i < 4; ++i) QCOMPARE(dialog.PageControl1->widget(i), pages[i]);
    QCOMPARE(dialog.PageControl1->currentIndex(), 0);
    // Ok is the default button, so Enter in a field presses Ok, which okStoresDayStillBeingTyped
    // relies on.
    QVERIFY(dialog.OKBtn->isDefault());
    QVERIFY(!dialog.CancelBtn->isDefault());
    // No combo box is editable, so every list accepts only its own items.
    for (QComboBox* list : dialog.findChildren<QComboBox*>()) QVERIFY(!list->isEditable());
  }

  void dialogLayout_data() {
    LayoutColumns();
    // Each row from DialogRows becomes one data row tagged by the control's name.
    for (const LayoutRow& row : DialogRows()) AddRow(row);
  }
  void dialogLayout() {
    Session session(UsaBaseFileLines);
    // Opened shown, so geometries are checked as the user sees them.
    TPagesDlg& dialog = session.OpenShown();
    CheckLayoutRow(&dialog);
  }

  // Every named control of the dialog has its row in the table above.
  void dialogLayoutIsComplete() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    QStringList named;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
      // Qt's own parts: the tab bar's scroll buttons and the widgets named qt_...
      if (qobject_cast<QTabBar*>(control->parentWidget()) != nullptr) continue;
      if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_"))
        named << control->objectName();
    }
    QStringList listed;
    for (const LayoutRow& row : DialogRows()) listed << row.Name;
    named.sort();
    listed.sort();
    // Names missing from the table are reported one at a time; the final comparison also catches
    // table rows with no control and any duplicates.
    for (const QString& name : named) QVERIFY2(listed.contains(name), qPrintable(name));
    QCOMPARE(named, listed);
  }

  void editorLayout_data() {
    LayoutColumns();
    // Editor rows leave the help context at -1, so it is not checked for the editor.
    AddRow({"GroupBox10", "Form2", {8, 4, 289, 167}, ""});
    AddRow({"ComboBox1", "GroupBox10", {12, 16, 60, 22}, "", -1, "Tahoma 11", false, Ordinals});
    AddRow({"ComboBox2", "GroupBox10", {78, 16, 60, 22}, "", -1, "Tahoma 11", false, Weekdays});
    AddRow({"Label10", "GroupBox10", {144, 19, 16, 16}, "of"});
    AddRow({"ComboBox3", "GroupBox10", {162, 16, 60, 22}, "", -1, "Tahoma 11", false, Months});
    AddRow({"Label11", "GroupBox10", {12, 44, 120, 16}, "Recurrences :"});
    AddRow({"Memo2", "GroupBox10", {12, 61, 265, 74}, ""});
    AddRow({"CheckBox2", "GroupBox10", {12, 141, 120, 18}, "Holiday", -1, "Tahoma 11", true});
    AddRow({"Button1", "Form2", {307, 10, 75, 25}, "Ok"});
    AddRow({"Button2", "Form2", {307, 42, 75, 25}, "Cancel"});
  }
  void editorLayout() {
    // The editor is built on a zeroed value with no names.
    MRec values{0, 0, 0, 0, {}};
    TForm2 editor(values);
    editor.show();
    QCOMPARE(editor.objectName(), QStringLiteral("Form2"));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Moveable Recurrences"));
    QCOMPARE(editor.size(), QSize(390, 179));
    QCOMPARE(editor.minimumSize(), editor.maximumSize());
    QVERIFY(!(editor.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(editor.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(FontOf(&editor), QStringLiteral("Tahoma 11"));
    CheckLayoutRow(&editor);
  }

  // Whatever the user changed, Cancel and Esc leave the file exactly as it was, byte for
  // byte, even one no "Ok" would write the same way (line ends, case, unknown lines).
  void cancelLeavesTheFileUntouched_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Cancel after a refused Ok") << "refused";
  }
  void cancelLeavesTheFileUntouched() {
    QFETCH(QString, how);
    using namespace std::string_literals;
    // The bytes mix \r, \n and \r\n line ends, a lowercase key, an unknown line and an embedded
    // NUL; the s suffix keeps the NUL and what follows it in the std::string.
    const std::string bytes =
        "latitude=12.5\rLongitude=-3\nTZone=2\r\nDSTBegin=5103\r\nDSTEnd=5110\r\n"
        "01011=\"New Year's Day\"\r\nsome other line\r\n82051=\"Memorial Day\"\r\n"
        "EasterRec=5\r\n\0after a NUL"s;
    Session session(bytes);
    TPagesDlg& dialog = session.OpenShown();
    // Every page is changed before leaving: place, zone, daylight saving, a sound, a typed day,
    // and moveable and Easter days.
    dialog.Edit1->setText("45");
    dialog.ComboBox2->setCurrentIndex(0);
    dialog.UpDown1->UpButton()->click();
    dialog.CheckBox14->click();
    dialog.Edit5->setText("/sounds/bell.wav");
    dialog.PageControl1->setCurrentIndex(2);
    dialog.Memo1->setFocus();
    dialog.Memo1->setPlainText("Changed");
    ClickItem(dialog.ListBox1, 4);
    dialog.PageControl1->setCurrentIndex(3);
    SelectRow(dialog.ListBox2, "Last Monday of May");
    dialog.Button2->click();  // removed, after the question is answered Ok
    session.EditorScript = EditorAnswer(0, 0, 4, true, "Mothers Day", true);
    dialog.Button1->click();
    dialog.CheckBox13->click();
    dialog.CheckBox23->click();
    // After the removal and the addition the only row is 1st Sunday of May, so the changes really
    // took hold in the dialog before it is left.
    QCOMPARE(RowsOf(dialog.ListBox2), QStringList{"1st Sunday of May"});

    if (how == "refused") {
      // Here Ok is refused first, on latitude 95, and the dialog stays open for the Cancel below.
      dialog.Edit1->setText("95");
      dialog.OKBtn->click();
      QCOMPARE(session.Messages.back().Text, LatitudeMessage);
    }
    if (how == "esc")
      QTest::keyClick(&dialog, Qt::Key_Escape);
    else
      QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(session.File(), bytes);
    // Nothing besides the file may be left in the folder.
    QCOMPARE(session.Names(), QStringList{"Almaquin.ini"});
  }

  // The real message box of the dialogs, not a hook: wide enough for "Delete Recurrences".
  // A screen reader hears what each list and field is for, not only its value ("N").
  void controlsSayWhatTheyAre() {
    Session session(UsaBaseFileLines);
    TPagesDlg& dialog = session.Open();
    // ControlsWithoutOwnName returns the controls that lack an accessible name of their own; both
    // the dialog and the editor must return an empty list.
    QCOMPARE(ControlsWithoutOwnName(&dialog), QStringList());
    auto nameOf = [](QWidget* control) {
      return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    };
    QCOMPARE(nameOf(dialog.ComboBox1), QStringLiteral("Latitude north or south"));
    QCOMPARE(nameOf(dialog.ComboBox6), QStringLiteral("Daylight saving ends: week"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog.ComboBox3);
    // Besides its name, the list still reports its current text as its value.
    QCOMPARE(list->text(QAccessible::Value), QStringLiteral("Last"));
    QCOMPARE(list->role(), QAccessible::ComboBox);
    // The combo box's first accessible child is its popup view.
    QCOMPARE(list->child(0)->object(), dialog.ComboBox3->view());
    MRec values{0, 0, 0, 0, {}};
    TForm2 editor(values);
    QCOMPARE(ControlsWithoutOwnName(&editor), QStringList());
  }

  void messageBoxShowsItsWholeTitle() {
    int width = 0;
    QString title;
    QTimer watch;
    watch.setInterval(10);
    // ShowMessage with empty DialogHooks opens a real modal box and blocks, so a timer polls every
    // 10 ms for the active modal widget, records its width and title and closes it, which lets
    // ShowMessage return.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      watch.stop();
      width = box->width();
      title = box->windowTitle();
      box->close();
    });
    watch.start();
    ShowMessage(DialogHooks{}, nullptr, QMessageBox::Warning, QStringLiteral("Delete Recurrences"),
                QStringLiteral("No day selected"));
    QCOMPARE(title, QStringLiteral("Delete Recurrences"));
    // The box must be at least as wide as TitleFitWidth gives for the title; the actual width
    // appears in the failure message.
    QVERIFY2(width >= TitleFitWidth(title), qPrintable(QString::number(width)));
  }
};

// QTEST_MAIN creates the QApplication the widgets need; the moc include follows because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(OptionsTest)
#include "options_test.moc"
