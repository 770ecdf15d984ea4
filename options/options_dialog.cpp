/*
 * Runs the options dialog: four tab pages for location and daylight saving, sounds, fixed
 * recurrences per day, and moveable and Easter-related recurrences. The constructor builds the
 * pages, and FormCreate reads the configuration file into the controls, the FixedDays table and
 * the Moveables vector. A fixed day's memo and holiday box are stored into FixedDays when they
 * lose focus or before another day or month is shown. Moveable entries are edited as copies in a
 * TForm2 editor, then re-sorted so the list rows match vector indexes. OKBtnClick checks latitude,
 * longitude and time zone, gathers everything into a ConfigDraft and saves it, and done clears
 * Moveables on every close.
 */
#include "options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "ansi_text.h"
#include "comma_text.h"
#include "file_io.h"
#include "form_support.h"
#include "moveable_editor.h"
#include "names.h"
#include "number_text.h"
#include "screen_reader.h"
#include "up_down.h"

namespace {

// The captions of the Easter-related days, by bit of the masks.
const std::array<const char*, 12> EasterCaptions = {
    "Mardi Gras",  "Ash Wednesday",           "Palm Sunday", "Holy Thursday",
    "Good Friday", "Holy Saturday",           "Easter",      "Easter Monday",
    "Ascension",   "Whit Sunday (Pentecost)", "Whit Monday", "Corpus Christi"};
// The Sundays among them can be no extra holiday.
constexpr bool IsEasterSunday(int bit) {
  // The bits follow EasterCaptions: 2 is Palm Sunday, 6 Easter, 9 Whit Sunday. CreateMoveablePage
  // gives these bits no holiday box, so the loops over EasterHolidayBoxes check for null.
  return bit == 2 || bit == 6 || bit == 9;
}

template <std::size_t N>
QString NameIn(const std::array<std::string_view, N>& table, int index) {
  // An index outside the table gives an empty string. Callers pass a list position plus 1, so a
  // position of -1 (no choice) reaches entry 0.
  if (index < 0 || index >= static_cast<int>(N)) return {};
  // The string_view is passed with its size, because its data need not end in a null character.
  return QString::fromLatin1(table[index].data(), static_cast<qsizetype>(table[index].size()));
}

// Every control carries the name it is known by in code as its object name, as the main
// window's do, so that tests find it.
template <class Control>
Control* Named(Control* control, const char* name) {
  // QLatin1String wraps the pointer only briefly; setObjectName keeps its own copy of the name.
  control->setObjectName(QLatin1String(name));
  return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = Named(new QLabel(text, parent), name);
  label->move(x, y);
  // Only a position is given, so the label is sized to its text.
  label->adjustSize();
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& geometry) {
  auto* edit = Named(new QLineEdit(parent), name);
  edit->setGeometry(geometry);
  return edit;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
  auto* box = Named(new QGroupBox(caption, parent), name);
  box->setGeometry(geometry);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
  auto* button = Named(new QPushButton(caption, parent), name);
  button->setGeometry(geometry);
  return button;
}

QString DayItemText(int day) {
  // The leading blanks are kept in the caption built from this text. For day 5 of April,
  // GroupBox9's title becomes "   5 April".
  return QStringLiteral("   %1").arg(day);
}

// February lists 29 days: 29 February holds recurrences like any other day.
int DaysInListOfMonth(int month) {
  // month counts from 1, as ComboBox9Change passes index + 1.
  return MonthLength[month];
}

// Characters of code 32 or less at either end are dropped.
std::string TrimmedText(const std::string& text) {
  // The cast matters because plain char may be signed. Without it, bytes of 128 and above would
  // compare as negative and be dropped as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  // Text made only of blanks leaves first equal to last and yields an empty string.
  return text.substr(first, last - first);
}

// A value is one line of the file: a line break in it would start another entry.
std::string LineSafe(const QString& text) {
  std::string bytes = BytesOfText(text);
  // Every CR and LF is removed wherever it appears, so "a\r\nb" becomes "ab".
  std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
  return bytes;
}

void SortMoveables(std::vector<MRec>& entries) {
  // A stable sort keeps entries that CompareMRec rates equal in their current relative order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MRec& a, const MRec& b) { return CompareMRec(a, b) < 0; });
}

bool HasBit(int mask, int bit) {
  // The cast makes the shift well defined for negative masks such as -1, which has all bits set.
  return ((static_cast<unsigned>(mask) >> bit) & 1u) != 0;
}

}  // namespace

// Positions count from 0 and the name tables are read at position + 1. The same text serves as the
// list label and as the key for the duplicate check in Button1Click.
QString MoveableLabel(const MRec& entry) {
  return NameIn(OrdinalNames, entry.Ordinal + 1) + QLatin1Char(' ') +
         NameIn(DayNames, entry.Weekday + 1) + QStringLiteral(" of ") +
         NameIn(MonthNames, entry.Month + 1);
}

TPagesDlg::TPagesDlg(QWidget* parent, DialogHooks hooks)
    : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("PagesDlg"));
  setWindowTitle(QStringLiteral("Options"));
  // A dialog frame without system menu or close box: the dialog closes by its buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(FormFont());
  // The height 412 is Panel1's 382 plus the button strip Panel2's 30.
  setFixedSize(431, 412);
  SetHelpContext(this, OptionsHelpContext);

  Panel1 = Named(new QFrame(this), "Panel1");
  Panel1->setGeometry(0, 0, 431, 382);
  PageControl1 = Named(new QTabWidget(Panel1), "PageControl1");
  PageControl1->setGeometry(5, 5, 421, 372);
  Panel2 = Named(new QFrame(this), "Panel2");
  Panel2->setGeometry(0, 382, 431, 30);
  Label16 =
      MakeLabel(Panel2, "Label16", QStringLiteral("Restart Almaquin to see the changes"), 8, 8);
  OKBtn = MakeButton(Panel2, "OKBtn", QStringLiteral("Ok"), {268, 2, 75, 25});
  // As the default button, Enter anywhere in the dialog runs OKBtnClick.
  OKBtn->setDefault(true);
  CancelBtn = MakeButton(Panel2, "CancelBtn", QStringLiteral("Cancel"), {348, 2, 75, 25});
  connect(OKBtn, &QPushButton::clicked, this, &TPagesDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TPagesDlg::CancelBtnClick);

  // The pages become tabs 0 to 3 in this order. Screen-reader naming reads their controls, and
  // FormCreate fills them, so both must come after.
  CreateLocationPage();
  CreateSoundsPage();
  CreateFixedPage();
  CreateMoveablePage();
  PageControl1->setCurrentIndex(0);
  NameControlsForScreenReaders();

  FormCreate();
}

// The lists show only a value ("N", "Last") and several boxes have no caption of their
// own: a screen reader is told what each one is for.
void TPagesDlg::NameControlsForScreenReaders() {
  const std::pair<QWidget*, const char*> names[] = {
      {PageControl1, "Option pages"},
      {Edit1, "Latitude in degrees"},
      {ComboBox1, "Latitude north or south"},
      {Edit2, "Longitude in degrees"},
      {ComboBox2, "Longitude east or west"},
      {Edit3, "Offset from GMT in hours"},
      {CheckBox14, "Daylight saving enabled"},
      {ComboBox3, "Daylight saving begins: week"},
      {ComboBox4, "Daylight saving begins: weekday"},
      {ComboBox5, "Daylight saving begins: month"},
      {ComboBox6, "Daylight saving ends: week"},
      {ComboBox7, "Daylight saving ends: weekday"},
      {ComboBox8, "Daylight saving ends: month"},
      {SpeedButton1, "Choose the toolbar click sound"},
      {SpeedButton2, "Choose the calendar click sound"},
      {SpeedButton3, "Choose the notes click sound"},
      {SpeedButton4, "Choose the to do alert sound"},
      {ComboBox9, "Month"},
      {ListBox1, "Day"},
      {Memo1, "Recurrences of the day, one a line"},
      {ListBox2, "Moveable recurrences"},
  };
  // Each control gets a name describing its role, since several show only a value.
  for (const auto& [control, name] : names) control->setAccessibleName(QString::fromLatin1(name));
  // Bits without a holiday box (the Sundays) are skipped.
  for (int bit = 0; bit < 12; ++bit)
    if (EasterHolidayBoxes[bit] != nullptr)
      EasterHolidayBoxes[bit]->setAccessibleName(QString::fromLatin1(EasterCaptions[bit]) +
                                                 QStringLiteral(" is a holiday"));
}

void TPagesDlg::CreateLocationPage() {
  // The page is created without a parent; addTab reparents it into the tab widget.
  TabSheet1 = Named(new QWidget, "TabSheet1");
  SetHelpContext(TabSheet1, LocationHelpContext);
  PageControl1->addTab(TabSheet1, QStringLiteral("Location"));

  GroupBox1 = MakeGroupBox(TabSheet1, "GroupBox1", QStringLiteral("Latitude"), {8, 8, 193, 57});
  Edit1 = MakeEdit(GroupBox1, "Edit1", {12, 22, 89, 22});
  Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("°"), 104, 24);
  // Index 0 is north and 1 south. ReadConfiguration picks 1 for negative values, and PlaceValue
  // negates for index 1.
  ComboBox1 = Named(PickList(GroupBox1, {"N", "S"}, {116, 22, 50, 22}), "ComboBox1");

  GroupBox2 = MakeGroupBox(TabSheet1, "GroupBox2", QStringLiteral("Longitude"), {208, 8, 193, 57});
  Edit2 = MakeEdit(GroupBox2, "Edit2", {12, 22, 89, 22});
  Label2 = MakeLabel(GroupBox2, "Label2", QStringLiteral("°"), 104, 24);
  ComboBox2 = Named(PickList(GroupBox2, {"E", "W"}, {116, 22, 50, 22}), "ComboBox2");

  GroupBox3 = MakeGroupBox(TabSheet1, "GroupBox3", QStringLiteral("Time zone"), {8, 72, 393, 57});
  Label3 = MakeLabel(GroupBox3, "Label3", QStringLiteral("Offset from GMT:"), 12, 26);
  Edit3 = MakeEdit(GroupBox3, "Edit3", {112, 22, 41, 22});
  // The offset control is bounded to -MaxZoneHours..MaxZoneHours and tied to Edit3.
  UpDown1 = Named(new UpDown(GroupBox3, Edit3, -MaxZoneHours, MaxZoneHours), "UpDown1");
  UpDown1->setGeometry(153, 22, 16, 22);
  Label4 = MakeLabel(GroupBox3, "Label4", QStringLiteral("hours"), 176, 26);

  GroupBox4 =
      MakeGroupBox(TabSheet1, "GroupBox4", QStringLiteral("Daylight saving"), {8, 136, 393, 113});
  CheckBox14 = Named(new QCheckBox(QStringLiteral("Enabled"), GroupBox4), "CheckBox14");
  CheckBox14->setGeometry(12, 20, 120, 18);
  Label5 = MakeLabel(GroupBox4, "Label5", QStringLiteral("Begin:"), 12, 52);
  ComboBox3 = Named(PickList(GroupBox4, OrdinalItems, {56, 48, 60, 22}), "ComboBox3");
  ComboBox4 = Named(PickList(GroupBox4, WeekdayItems, {120, 48, 60, 22}), "ComboBox4");
  Label6 = MakeLabel(GroupBox4, "Label6", QStringLiteral("of"), 186, 52);
  ComboBox5 = Named(PickList(GroupBox4, MonthItems, {204, 48, 60, 22}), "ComboBox5");
  Label7 = MakeLabel(GroupBox4, "Label7", QStringLiteral("End:"), 12, 82);
  ComboBox6 = Named(PickList(GroupBox4, OrdinalItems, {56, 78, 60, 22}), "ComboBox6");
  ComboBox7 = Named(PickList(GroupBox4, WeekdayItems, {120, 78, 60, 22}), "ComboBox7");
  Label8 = MakeLabel(GroupBox4, "Label8", QStringLiteral("of"), 186, 82);
  ComboBox8 = Named(PickList(GroupBox4, MonthItems, {204, 78, 60, 22}), "ComboBox8");
  connect(CheckBox14, &QCheckBox::toggled, this, &TPagesDlg::CheckBox14Click);
  // A direct call sets the begin and end controls' enabled state to match the box before any
  // toggle happens.
  CheckBox14Click();
}

void TPagesDlg::CreateSoundsPage() {
  TabSheet2 = Named(new QWidget, "TabSheet2");
  SetHelpContext(TabSheet2, SoundsHelpContext);
  PageControl1->addTab(TabSheet2, QStringLiteral("Sounds"));

  // One folder icon is shared by all four browse buttons.
  const QIcon folder = style()->standardIcon(QStyle::SP_DirOpenIcon);
  // Row r holds GroupBox(5 + r), Edit(4 + r) and SpeedButton(1 + r).
  auto soundBox = [&](const QString& caption, int row, QLineEdit*& edit, QToolButton*& button,
                      void (TPagesDlg::*click)()) {
    // qPrintable's buffer lives only until the end of this statement; Named copies the name within
    // it.
    auto* box = MakeGroupBox(TabSheet2, qPrintable(QStringLiteral("GroupBox%1").arg(5 + row)),
                             caption, {8, 8 + row * 64, 393, 57});
    edit = MakeEdit(box, qPrintable(QStringLiteral("Edit%1").arg(4 + row)), {12, 22, 341, 22});
    button = Named(new QToolButton(box), qPrintable(QStringLiteral("SpeedButton%1").arg(1 + row)));
    button->setIcon(folder);
    button->setAutoRaise(true);
    button->setGeometry(358, 21, 24, 24);
    // The member pointer picks which edit the chosen file goes to, for example SpeedButton1Click
    // fills Edit4.
    connect(button, &QToolButton::clicked, this, click);
    return box;
  };
  GroupBox5 = soundBox(QStringLiteral("Toolbar click sound"), 0, Edit4, SpeedButton1,
                       &TPagesDlg::SpeedButton1Click);
  GroupBox6 = soundBox(QStringLiteral("Calendar click sound"), 1, Edit5, SpeedButton2,
                       &TPagesDlg::SpeedButton2Click);
  GroupBox7 = soundBox(QStringLiteral("Notes click sound"), 2, Edit6, SpeedButton3,
                       &TPagesDlg::SpeedButton3Click);
  GroupBox8 = soundBox(QStringLiteral("To do alert sound"), 3, Edit7, SpeedButton4,
                       &TPagesDlg::SpeedButton4Click);
}

void TPagesDlg::CreateFixedPage() {
  TabSheet3 = Named(new QWidget, "TabSheet3");
  SetHelpContext(TabSheet3, FixedHelpContext);
  PageControl1->addTab(TabSheet3, QStringLiteral("Fixed Recurrences"));

  QStringList months;
  // The list index is month - 1, which later code reverses with + 1.
  for (int month = 1; month <= 12; ++month) months << NameIn(MonthNames, month);
  ComboBox9 = Named(PickList(TabSheet3, months, {8, 8, 150, 22}), "ComboBox9");
  // No month is chosen until FormCreate picks January after a successful read. While it stays -1,
  // the day views show and store nothing.
  ComboBox9->setCurrentIndex(-1);
  // activated fires only on a user choice, so FormCreate's setCurrentIndex(0) does not run
  // ComboBox9Change.
  connect(ComboBox9, &QComboBox::activated, this, &TPagesDlg::ComboBox9Change);

  // Four columns of days, filled top to bottom.
  ListBox1 = Named(new QuietRowList<QListWidget>(TabSheet3), "ListBox1");
  constexpr int rows = 8;
  constexpr int rowHeight = 16;
  constexpr int columnWidth = 36;
  // Eight rows of 16 pixels give a height of 128 plus both frames and 2. Four 36-pixel columns
  // hold 32 cells, enough for 31 days.
  ListBox1->setGeometry(8, 36, 4 * columnWidth + 6,
                        rows * rowHeight + 2 * ListBox1->frameWidth() + 2);
  ListBox1->setFlow(QListView::TopToBottom);
  // Top-to-bottom flow with wrapping fills columns, so day 9 starts the second column and day 25
  // the fourth.
  ListBox1->setWrapping(true);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setGridSize(QSize(columnWidth, rowHeight));
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int day = 1; day <= 31; ++day) ListBox1->addItem(DayItemText(day));
  // Selecting a day shows it after storing the day being edited.
  connect(ListBox1, &QListWidget::currentRowChanged, this, &TPagesDlg::ListBox1Click);

  GroupBox9 = MakeGroupBox(TabSheet3, "GroupBox9", QStringLiteral("1 January"), {166, 2, 239, 250});
  QFont bold = FormFont();
  // The 12-pixel bold face is for the date caption.
  bold.setPixelSize(12);
  bold.setBold(true);
  GroupBox9->setFont(bold);
  // The bold font is the caption's only; the controls inside keep the form's.
  Label9 = MakeLabel(GroupBox9, "Label9", QStringLiteral("Recurrences :"), 12, 24);
  Label9->setFont(FormFont());
  Label9->adjustSize();
  Memo1 = Named(new QPlainTextEdit(GroupBox9), "Memo1");
  Memo1->setFont(FormFont());
  Memo1->setGeometry(12, 42, 215, 170);
  Memo1->setTabChangesFocus(true);
  // Focus-out events of the memo and holiday box are caught in eventFilter to store the shown day.
  Memo1->installEventFilter(this);
  CheckBox1 = Named(new QCheckBox(QStringLiteral("Holiday"), GroupBox9), "CheckBox1");
  CheckBox1->setFont(FormFont());
  CheckBox1->setGeometry(12, 220, 120, 18);
  SetRedText(CheckBox1);
  CheckBox1->installEventFilter(this);
}

void TPagesDlg::CreateMoveablePage() {
  TabSheet5 = Named(new QWidget, "TabSheet5");
  SetHelpContext(TabSheet5, MoveableHelpContext);
  PageControl1->addTab(TabSheet5, QStringLiteral("Moveable Recurrences"));

  ListBox2 = Named(new QuietRowList<QListWidget>(TabSheet5), "ListBox2");
  ListBox2->setGeometry(8, 8, 305, 150);
  ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
  Button1 = MakeButton(TabSheet5, "Button1", QStringLiteral("New..."), {322, 8, 75, 25});
  Button2 = MakeButton(TabSheet5, "Button2", QStringLiteral("Remove"), {322, 40, 75, 25});
  Button3 = MakeButton(TabSheet5, "Button3", QStringLiteral("Edit..."), {322, 72, 75, 25});
  connect(Button1, &QPushButton::clicked, this, &TPagesDlg::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TPagesDlg::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TPagesDlg::Button3Click);

  GroupBox10 =
      MakeGroupBox(TabSheet5, "GroupBox10", QStringLiteral("Easter related"), {8, 164, 397, 170});
  Label10 = MakeLabel(GroupBox10, "Label10", QStringLiteral("Recurrence"), 12, 20);
  Label11 = MakeLabel(GroupBox10, "Label11", QStringLiteral("Holiday"), 150, 20);
  Label12 = MakeLabel(GroupBox10, "Label12", QStringLiteral("Recurrence"), 210, 20);
  Label13 = MakeLabel(GroupBox10, "Label13", QStringLiteral("Holiday"), 348, 20);
  SetRedText(Label11);
  SetRedText(Label13);
  Bevel1 = Named(new QFrame(GroupBox10), "Bevel1");
  Bevel1->setFrameShape(QFrame::VLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(197, 18, 4, 144);

  // The recurrence boxes are CheckBox2..CheckBox13 by bit; the holiday boxes
  // CheckBox15..CheckBox23 skip the Sundays.
  int holidayBoxNumber = 15;
  for (int bit = 0; bit < 12; ++bit) {
    const int x = bit < 6 ? 12 : 210;
    // Bits 0 to 5 fill the left column and 6 to 11 the right, 20 pixels apart. Bit 7, Easter
    // Monday, lands at x 210, y 60.
    const int y = 40 + (bit % 6) * 20;
    auto* box = Named(new QCheckBox(QString::fromLatin1(EasterCaptions[bit]), GroupBox10),
                      qPrintable(QStringLiteral("CheckBox%1").arg(2 + bit)));
    box->setGeometry(x, y, 140, 18);
    EasterBoxes[bit] = box;
    if (!IsEasterSunday(bit)) {
      auto* holiday = Named(new QCheckBox(GroupBox10),
                            qPrintable(QStringLiteral("CheckBox%1").arg(holidayBoxNumber++)));
      // The offset of 148 puts the holiday box near the "Holiday" headings at 150 and 348.
      holiday->setGeometry(x + 148, y, 18, 18);
      EasterHolidayBoxes[bit] = holiday;
    }
  }
  // The numbered members alias the bit-indexed arrays; both point at the same boxes.
  CheckBox2 = EasterBoxes[0], CheckBox3 = EasterBoxes[1], CheckBox4 = EasterBoxes[2];
  CheckBox5 = EasterBoxes[3], CheckBox6 = EasterBoxes[4], CheckBox7 = EasterBoxes[5];
  CheckBox8 = EasterBoxes[6], CheckBox9 = EasterBoxes[7], CheckBox10 = EasterBoxes[8];
  CheckBox11 = EasterBoxes[9], CheckBox12 = EasterBoxes[10], CheckBox13 = EasterBoxes[11];
  CheckBox15 = EasterHolidayBoxes[0], CheckBox16 = EasterHolidayBoxes[1];
  CheckBox17 = EasterHolidayBoxes[3], CheckBox18 = EasterHolidayBoxes[4];
  CheckBox19 = EasterHolidayBoxes[5], CheckBox20 = EasterHolidayBoxes[7];
  CheckBox21 = EasterHolidayBoxes[8], CheckBox22 = EasterHolidayBoxes[10];
  CheckBox23 = EasterHolidayBoxes[11];
}

void TPagesDlg::FormCreate() {
  FileMissing = false;
  // These defaults stay in place when the file is missing or lacks a value.
  ComboBox1->setCurrentIndex(0);
  ComboBox2->setCurrentIndex(0);
  for (QComboBox* list : {ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox7, ComboBox8}) {
    list->setCurrentIndex(0);
  }

  // A file that exists but cannot be read counts as missing: writing over it would lose
  // whatever it holds.
  std::vector<std::string> lines;
  try {
    auto file = ReadConfigurationFile(ExeDir);
    // An empty optional means the file is absent.
    FileMissing = !file;
    if (file) lines = std::move(*file);
  } catch (const FileError&) {
    FileMissing = true;
  }

  // The day and moveable views are filled only from a file that was read.
  if (!FileMissing) {
    const ConfigValues values = ConfigValuesOf(lines);
    ReadConfiguration(values);
    ReadRecurrenceLines(values.Recurrences);
    ComboBox9->setCurrentIndex(0);
    {
      // Blocking signals keeps ListBox1Click from running here; shownIndex_ is set directly below
      // instead.
      const QSignalBlocker quiet(ListBox1);
      ListBox1->setCurrentRow(0);
    }
    shownIndex_ = DayIndexOf(1, 1);
    SetMemoCommaText(Memo1, FixedDays[shownIndex_].Name);
    CheckBox1->setChecked(FixedDays[shownIndex_].Holiday != 0);
    // Sorting before the rebuild makes each list row equal the index of its entry in Moveables.
    // Remove and Edit rely on this.
    SortMoveables(Moveables);
    RebuildMoveableList();
  }

  if (FileMissing) {
    Message(QMessageBox::Critical, QStringLiteral("Fatal Error"),
            QStringLiteral("Configuration file not found or corrupted\nPlease reinstall Almaquin"));
  }
}

void TPagesDlg::ReadConfiguration(const ConfigValues& values) {
  // A value that is absent, no number or out of range leaves the control as designed.
  auto place = [&](const std::optional<double>& value, QLineEdit* edit, QComboBox* side) {
    if (!value) return;
    // A negative value selects the second side and shows the absolute number. For example, -33.5
    // selects S and shows 33.5.
    side->setCurrentIndex(*value < 0 ? 1 : 0);
    edit->setText(TextOfBytes(RealText(std::fabs(*value))));
  };
  place(values.Latitude, Edit1, ComboBox1);
  place(values.Longitude, Edit2, ComboBox2);
  if (values.ZoneHours) UpDown1->SetPosition(*values.ZoneHours);

  // A digit 0 gives a position before the list: the list is left without a choice.
  if (const auto& begin = values.DSTBegin; begin && FitsDstLists(*begin)) {
    // The file counts from 1 and the lists from 0, so 1 selects the first entry.
    ComboBox3->setCurrentIndex(begin->Ordinal - 1);
    ComboBox4->setCurrentIndex(begin->Weekday - 1);
    ComboBox5->setCurrentIndex(begin->Month - 1);
    CheckBox14->setChecked(true);
    CheckBox14Click();
  }
  if (const auto& end = values.DSTEnd) {
    if (FitsDstLists(*end)) {
      ComboBox6->setCurrentIndex(end->Ordinal - 1);
      ComboBox7->setCurrentIndex(end->Weekday - 1);
      ComboBox8->setCurrentIndex(end->Month - 1);
    } else {
      // An end rule that does not fit turns daylight saving off, even when the begin rule turned
      // it on.
      CheckBox14->setChecked(false);
    }
    CheckBox14Click();
  }

  const std::pair<const std::string*, QLineEdit*> sounds[] = {{&values.TBarSnd, Edit4},
                                                              {&values.CalSnd, Edit5},
                                                              {&values.NotesSnd, Edit6},
                                                              {&values.ToDoSnd, Edit7}};
  for (const auto& [value, edit] : sounds) {
    // An empty value leaves the edit as it is.
    if (!value->empty()) edit->setText(TextOfBytes(*value));
  }

  if (values.EasterRec) {
    for (int bit = 0; bit < 12; ++bit) {
      // Only set bits check a box; nothing is cleared here.
      if (HasBit(*values.EasterRec, bit)) EasterBoxes[bit]->setChecked(true);
    }
  }
  // -1, all bits set, stands for no holiday at all.
  if (values.EasterHol && *values.EasterHol != -1) {
    for (int bit = 0; bit < 12; ++bit) {
      if (EasterHolidayBoxes[bit] != nullptr && HasBit(*values.EasterHol, bit)) {
        EasterHolidayBoxes[bit]->setChecked(true);
      }
    }
  }
}

void TPagesDlg::ReadRecurrenceLines(const std::vector<RecurrenceLine>& lines) {
  for (const auto& [recurrence, text] : lines) {
    if (recurrence.Fixed) {
      // A later line for the same day replaces an earlier one.
      FixedDays[DayIndexOf(recurrence.Day, recurrence.Month)] = FRec{recurrence.Holiday, text};
    } else {
      // The lists count from 0.
      Moveables.push_back(MRec{recurrence.Ordinal - 1, recurrence.Weekday - 1,
                               recurrence.Month - 1, recurrence.Holiday, text});
    }
  }
}

void TPagesDlg::RebuildMoveableList() {
  ListBox2->clear();
  for (const MRec& entry : Moveables) ListBox2->addItem(MoveableLabel(entry));
  // Nothing stays selected after a rebuild, so Remove and Edit need a fresh selection.
  ListBox2->clearSelection();
}

void TPagesDlg::CheckBox14Click() {
  const bool enabled = CheckBox14->isChecked();
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label5, ComboBox3, ComboBox4, Label6, ComboBox5, Label7,
                                       ComboBox6, ComboBox7, Label8, ComboBox8}) {
    // The begin and end controls are enabled only while daylight saving is checked.
    control->setEnabled(enabled);
  }
}

QFileDialog* TPagesDlg::SoundDialog() {
  // The file dialog is created on first use and reused afterwards.
  if (OpenDialog1 == nullptr) {
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Select Sound"));
    OpenDialog1->setNameFilter(QStringLiteral("Wave (*.wav *.WAV)"));
    OpenDialog1->setDefaultSuffix(QStringLiteral("WAV"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  }
  return OpenDialog1;
}

void TPagesDlg::ChooseSound(QLineEdit* edit) {
  QFileDialog* dialog = SoundDialog();
  QString path;
  if (hooks_.SelectFile) {
    // A SelectFile hook, when set, chooses the file instead of running the dialog modally.
    path = hooks_.SelectFile(*dialog);
  } else if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
    path = dialog->selectedFiles().first();
  }
  // An empty path, from Cancel or no selection, leaves the edit unchanged.
  if (!path.isEmpty()) edit->setText(path);
}

void TPagesDlg::SpeedButton1Click() {
  ChooseSound(Edit4);
}
void TPagesDlg::SpeedButton2Click() {
  ChooseSound(Edit5);
}
void TPagesDlg::SpeedButton3Click() {
  ChooseSound(Edit6);
}
void TPagesDlg::SpeedButton4Click() {
  ChooseSound(Edit7);
}

void TPagesDlg::ShowFixedDay() {
  // The current day row and month index both count from 0, hence the + 1 on each.
  shownIndex_ = DayIndexOf(ListBox1->currentRow() + 1, ComboBox9->currentIndex() + 1);
  SetMemoCommaText(Memo1, FixedDays[shownIndex_].Name);
  CheckBox1->setChecked(FixedDays[shownIndex_].Holiday != 0);
}

void TPagesDlg::ComboBox9Change() {
  // A month chosen with the wheel or the keyboard leaves the focus in the day's memo.
  StoreFocusedDayEditor();
  const int month = ComboBox9->currentIndex() + 1;
  // Index -1, no month chosen, gives 0 here.
  if (month < 1) return;
  // While the list is rebuilt, ListBox1Click must not run on the changing rows.
  const QSignalBlocker quiet(ListBox1);
  ListBox1->setCurrentRow(0);
  const int days = DaysInListOfMonth(month);
  while (ListBox1->count() > days) delete ListBox1->takeItem(ListBox1->count() - 1);
  while (ListBox1->count() < days) ListBox1->addItem(DayItemText(ListBox1->count() + 1));
  // currentItem is row 0, set above, so the title reads day 1 of the new month.
  GroupBox9->setTitle(ListBox1->currentItem()->text() + QLatin1Char(' ') +
                      NameIn(MonthNames, month));
  ShowFixedDay();
}

void TPagesDlg::ListBox1Click() {
  const int row = ListBox1->currentRow();
  // Row -1 means no current day, as after the list is cleared.
  if (row < 0) return;
  // The previous day is stored before ShowFixedDay moves shownIndex_ to the new one.
  StoreFocusedDayEditor();
  const int month = ComboBox9->currentIndex() + 1;
  GroupBox9->setTitle(ListBox1->item(row)->text() + QLatin1Char(' ') + NameIn(MonthNames, month));
  if (month < 1) {
    shownIndex_ = 0;  // no month chosen: nothing to show or store
    return;
  }
  ShowFixedDay();
}

void TPagesDlg::Memo1Exit() {
  // shownIndex_ 0 means no day is shown, so there is nothing to store.
  if (shownIndex_ == 0) return;
  FixedDays[shownIndex_].Name = TrimmedText(CommaTextOf(MemoLines(Memo1)));
}

void TPagesDlg::CheckBox1Exit() {
  if (shownIndex_ == 0) return;
  FixedDays[shownIndex_].Holiday = CheckBox1->isChecked() ? 1 : 0;
}

void TPagesDlg::StoreFocusedDayEditor() {
  // Only the editor that still has the focus can hold edits not yet stored; the other already
  // stored on focus-out.
  QWidget* focused = focusWidget();
  if (focused == Memo1) Memo1Exit();
  if (focused == CheckBox1) CheckBox1Exit();
}

bool TPagesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Memo1) Memo1Exit();
    if (watched == CheckBox1) CheckBox1Exit();
  }
  // The event is not consumed, so the control still handles its own focus change.
  return QDialog::eventFilter(watched, event);
}

int TPagesDlg::SelectedMoveableRow() const {
  const QList<QListWidgetItem*> selected = ListBox2->selectedItems();
  // The row index of the first selected item is also its index in Moveables. It is -1 when nothing
  // is selected.
  return selected.isEmpty() ? -1 : ListBox2->row(selected.first());
}

bool TPagesDlg::RunEditor(MRec& values) {
  // TForm2 writes the shown values into values on Cancel too, so callers pass a copy. A RunEditor
  // hook, when set, replaces exec.
  TForm2 editor(values, this);
  const int result = hooks_.RunEditor ? hooks_.RunEditor(editor) : editor.exec();
  return result == QDialog::Accepted;
}

void TPagesDlg::Button1Click() {
  // A new entry starts at the first entry of each list, not a holiday, with no names.
  MRec values{0, 0, 0, 0, {}};
  if (!RunEditor(values)) return;
  const QString label = MoveableLabel(values);
  for (int row = 0; row < ListBox2->count(); ++row) {
    // Only the day label is compared, case-insensitively, so the same day with other names is
    // refused.
    if (ListBox2->item(row)->text().compare(label, Qt::CaseInsensitive) == 0) {
      Message(QMessageBox::Warning, QStringLiteral("Add Recurrences"),
              QStringLiteral("Selected day is already in the list"));
      return;
    }
  }
  Moveables.push_back(std::move(values));
  // The new entry is sorted into place and the list is rebuilt to match.
  SortMoveables(Moveables);
  RebuildMoveableList();
}

void TPagesDlg::Button2Click() {
  const int row = SelectedMoveableRow();
  if (row < 0) {
    Message(QMessageBox::Warning, QStringLiteral("Delete Recurrences"),
            QStringLiteral("No day selected"));
    return;
  }
  if (Message(QMessageBox::Question, QStringLiteral("Delete Recurrences"),
              QStringLiteral("Delete selected day ?"),
              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    return;
  }
  // row is valid here because list rows and Moveables indexes correspond.
  Moveables.erase(Moveables.begin() + row);
  RebuildMoveableList();
}

void TPagesDlg::Button3Click() {
  const int row = SelectedMoveableRow();
  if (row < 0) {
    Message(QMessageBox::Warning, QStringLiteral("Edit Recurrences"),
            QStringLiteral("No day selected"));
    return;
  }
  // The editor works on a copy, so Cancel leaves the stored entry as it was.
  MRec values = Moveables[static_cast<std::size_t>(row)];
  if (!RunEditor(values)) return;
  Moveables[static_cast<std::size_t>(row)] = std::move(values);
  // A changed day can move the entry to another row after sorting.
  SortMoveables(Moveables);
  RebuildMoveableList();
}

std::optional<double> TPagesDlg::PlaceValue(QLineEdit* edit, QComboBox* side, double limit,
                                            const QString& rangeMessage) {
  // An empty edit is shown and read as 0.
  if (edit->text().isEmpty()) edit->setText(QStringLiteral("0"));
  const QString text = edit->text();
  const auto value = RealOfText(BytesOfText(text.trimmed()));
  if (!value) {
    Message(QMessageBox::Critical, QStringLiteral("Error"),
            QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return std::nullopt;
  }
  // The sign is chosen with the side list only.
  if (*value < 0 || *value > limit) {
    Message(QMessageBox::Critical, QStringLiteral("Error"), rangeMessage);
    return std::nullopt;
  }
  // The second side (S or W) gives a negative value, so 33.5 with S becomes -33.5.
  return side->currentIndex() == 1 ? -*value : *value;
}

void TPagesDlg::OKBtnClick() {
  // Enter presses "Ok" without taking the focus from the day being edited.
  StoreFocusedDayEditor();
  // When no file was read, Ok closes without saving, so the defaults are not written in its place.
  if (FileMissing) {
    accept();
    return;
  }
  const auto latitude =
      PlaceValue(Edit1, ComboBox1, MaxLatitude,
                 QStringLiteral("Invalid Latitude Value: \nvalid range is from 0° to 90°"));
  // The first invalid value keeps the dialog open with its message shown.
  if (!latitude) return;
  const auto longitude =
      PlaceValue(Edit2, ComboBox2, MaxLongitude,
                 QStringLiteral("Invalid Longitude Value: \nvalid range is from 0° to 180°"));
  if (!longitude) return;
  // The offset is written as typed, so it has to be one the reader takes.
  const std::string zone = BytesOfText(Edit3->text());
  // The zone text must parse as a whole number within -MaxZoneHours..MaxZoneHours.
  const auto hours = WholeOfText(zone);
  if (!hours || *hours < -MaxZoneHours || *hours > MaxZoneHours) {
    Message(QMessageBox::Critical, QStringLiteral("Error"),
            QStringLiteral("Invalid Time Zone Value: \nvalid range is from -12 to 12"));
    return;
  }

  ConfigDraft draft;
  draft.Latitude = *latitude;
  draft.Longitude = *longitude;
  draft.TZoneText = zone;
  draft.DstEnabled = CheckBox14->isChecked();
  // The lists count from 0 and the file from 1, hence the + 1 on each index.
  draft.DSTBegin = DstRule{ComboBox3->currentIndex() + 1,
                           ComboBox4->currentIndex() + 1,
                           ComboBox5->currentIndex() + 1,
                           0,
                           {}};
  draft.DSTEnd = DstRule{ComboBox6->currentIndex() + 1,
                         ComboBox7->currentIndex() + 1,
                         ComboBox8->currentIndex() + 1,
                         0,
                         {}};
  // Each sound path is stripped of line breaks so it stays one line of the file.
  draft.TBarSnd = LineSafe(Edit4->text());
  draft.CalSnd = LineSafe(Edit5->text());
  draft.NotesSnd = LineSafe(Edit6->text());
  draft.ToDoSnd = LineSafe(Edit7->text());
  draft.FixedDays = FixedDays;
  draft.Moveables = Moveables;
  // Each checked box adds 1 << bit, so Good Friday (bit 4) and Easter (bit 6) add 16 and 64.
  // Sunday bits have no holiday box and never reach EasterHol.
  for (int bit = 0; bit < 12; ++bit) {
    if (EasterBoxes[bit]->isChecked()) draft.EasterRec += 1 << bit;
    if (EasterHolidayBoxes[bit] != nullptr && EasterHolidayBoxes[bit]->isChecked()) {
      draft.EasterHol += 1 << bit;
    }
  }

  try {
    SaveConfiguration(draft);
  } catch (const FileError& error) {
    // On a failed save the message is shown and the dialog stays open with every edit intact.
    Message(QMessageBox::Critical, QStringLiteral("Error"), TextOfBytes(error.what()));
    return;
  }
  // The dialog closes only after a successful save.
  accept();
}

void TPagesDlg::CancelBtnClick() {
  // done still runs FormClose on Cancel.
  reject();
}

void TPagesDlg::FormClose() {
  // Moveables is emptied on every close, whatever the result.
  Moveables.clear();
}

void TPagesDlg::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TPagesDlg::setVisible(bool visible) {
  // The dialog is centred only when it goes from hidden to shown.
  if (visible && !isVisible()) CenterOnScreen(this);
  QDialog::setVisible(visible);
}

QMessageBox::StandardButton TPagesDlg::Message(QMessageBox::Icon icon, const QString& caption,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons) {
  // Before the dialog is shown (the opening's own message) the box belongs to the caller.
  return ShowMessage(hooks_, isVisible() ? this : parentWidget(), icon, caption, text, buttons);
}
