// The Options dialog and the moveable-recurrence editor, driven as the user drives them,
// with the configuration file in a temporary folder.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <clocale>
#include <filesystem>
#include <memory>
#include <optional>

#include "config_file.h"
#include "moveable_editor.h"
#include "options_dialog.h"
#include "temp_folder.h"
#include "up_down.h"

namespace {

// The file the setup wizard writes for the U.S.A.
const QStringList UsaBaseFile = {
    "DSTBegin=5103",
    "DSTEnd=5110",
    "TBarSnd=tbar.wav",
    "CalSnd=cal.wav",
    "NotesSnd=note.wav",
    "ToDoSnd=remind.wav",
    "01011=\"New Year's Day\"",
    "25121=Christmas",
    "EasterRec=4095",
    "EasterHol=0",
    "04071=\"Independence Day\"",
    "11111=\"Veterans' Day\"",
    "62011=\"Martin Luther King Jr Day\"",
    "62021=\"Presidents' Day\"",
    "82051=\"Memorial Day\"",
    "42091=\"Labor Day\"",
    "52101=\"Columbus Day\"",
    "75111=Thanksgiving",
};

const QStringList UsaMoveableRows = {
    "3rd Monday of January",   "3rd Monday of February", "Last Monday of May",
    "1st Monday of September", "2nd Monday of October",  "4th Thursday of November",
};

const QString NotFoundMessage =
    QStringLiteral("Configuration file not found or corrupted\nPlease reinstall Almaquin");
const QString LatitudeMessage =
    QStringLiteral("Invalid Latitude Value: \nvalid range is from 0° to 90°");
const QString LongitudeMessage =
    QStringLiteral("Invalid Longitude Value: \nvalid range is from 0° to 180°");
const QString ZoneMessage =
    QStringLiteral("Invalid Time Zone Value: \nvalid range is from -12 to 12");

std::string FileOf(const QStringList& lines) {
  std::string content;
  for (const QString& line : lines) content += line.toStdString() + "\r\n";
  return content;
}

QStringList LinesOf(const std::string& content) {
  QStringList lines = QString::fromStdString(content).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QStringList RowsOf(const QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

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
  explicit Session(const std::optional<QStringList>& file) {
    if (file) folder_.Write(ConfigFileName, FileOf(*file));
    ExeDir = folder_.Dir();
  }

  TPagesDlg& Open() {
    DialogHooks hooks;
    hooks.Message = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QMessageBox::StandardButtons buttons) {
      Messages.push_back({icon, caption, text, buttons});
      return Answer;
    };
    hooks.RunEditor = [this](TForm2& editor) {
      EditorScript(editor);
      return editor.result();
    };
    hooks.SelectFile = [this](QFileDialog& dialog) { return ChooseFile(dialog); };
    dialog_ = std::make_unique<TPagesDlg>(nullptr, hooks);
    return *dialog_;
  }

  // Shown and active, so that clicks move the keyboard focus as they do for the user.
  TPagesDlg& OpenShown() {
    TPagesDlg& dialog = Open();
    dialog.show();
    if (!QTest::qWaitForWindowActive(&dialog)) qWarning("the dialog did not become active");
    return dialog;
  }

  std::string Path() const { return folder_.File(ConfigFileName); }
  std::string File() const { return folder_.Read(ConfigFileName); }
  QStringList FileLines() const { return LinesOf(File()); }

  std::vector<Shown> Messages;
  QMessageBox::StandardButton Answer = QMessageBox::Ok;
  std::function<void(TForm2&)> EditorScript = [](TForm2& editor) { editor.Button2->click(); };
  std::function<QString(QFileDialog&)> ChooseFile = [](QFileDialog&) { return QString(); };

 private:
  TempFolder folder_;
  std::unique_ptr<TPagesDlg> dialog_;
};

void ChooseMonth(TPagesDlg& dialog, int month) {
  dialog.ComboBox9->setCurrentIndex(month - 1);
  emit dialog.ComboBox9->activated(month - 1);
}

void ClickItem(QListWidget* list, int row) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

void SelectRow(QListWidget* list, const QString& text) {
  const auto found = list->findItems(text, Qt::MatchExactly);
  QVERIFY2(!found.isEmpty(), qPrintable(text));
  list->setCurrentItem(found.first());
}

// Sets the editor's lists and names, then presses Ok or Cancel.
std::function<void(TForm2&)> EditorAnswer(int ordinal, int weekday, int month, bool holiday,
                                          const QString& names, bool ok) {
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
  int mask = 0;
  for (int bit = 0; bit < 12; ++bit) {
    if (boxes[bit] != nullptr && boxes[bit]->isChecked()) mask |= 1 << bit;
  }
  return mask;
}

QList<int> Positions(QComboBox* a, QComboBox* b, QComboBox* c) {
  return {a->currentIndex(), b->currentIndex(), c->currentIndex()};
}

}  // namespace

class OptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

  void opensBaseFileOfSetup() {
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();

    QVERIFY(session.Messages.empty());
    QCOMPARE(dialog.Edit1->text(), QString());
    QCOMPARE(dialog.ComboBox1->currentText(), QStringLiteral("N"));
    QCOMPARE(dialog.Edit2->text(), QString());
    QCOMPARE(dialog.ComboBox2->currentText(), QStringLiteral("E"));
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("0"));
    QVERIFY(dialog.CheckBox14->isChecked());
    QVERIFY(dialog.ComboBox8->isEnabled());
    QCOMPARE(QStringList({dialog.ComboBox3->currentText(), dialog.ComboBox4->currentText(),
                          dialog.ComboBox5->currentText(), dialog.ComboBox6->currentText(),
                          dialog.ComboBox7->currentText(), dialog.ComboBox8->currentText()}),
             QStringList({"Last", "Sun", "Mar", "Last", "Sun", "Oct"}));
    QCOMPARE(QStringList({dialog.Edit4->text(), dialog.Edit5->text(), dialog.Edit6->text(),
                          dialog.Edit7->text()}),
             QStringList({"tbar.wav", "cal.wav", "note.wav", "remind.wav"}));
    QCOMPARE(dialog.ComboBox9->currentText(), QStringLiteral("January"));
    QCOMPARE(dialog.ListBox1->currentRow(), 0);
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("1 January"));
    QCOMPARE(dialog.Memo1->toPlainText(), QStringLiteral("New Year's Day"));
    QVERIFY(dialog.CheckBox1->isChecked());
    QCOMPARE(RowsOf(dialog.ListBox2), UsaMoveableRows);
    QVERIFY(dialog.ListBox2->selectedItems().isEmpty());
    QCOMPARE(MaskOf(dialog.EasterBoxes), 4095);
    QCOMPARE(MaskOf(dialog.EasterHolidayBoxes), 0);
    QCOMPARE(dialog.PageControl1->currentIndex(), 0);
  }

  void okAtOnceWritesBaseSettings() {
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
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
    QTest::newRow("90 S is written as -90")
        << "90" << true << "0" << false << "0" << QString()
        << QStringList{"Latitude=-90", "Longitude=0", "TZone=0"} << "90";
    QTest::newRow("180 W is written as -180")
        << "12.5" << false << "180" << true << "-5" << QString()
        << QStringList{"Latitude=12.5", "Longitude=-180", "TZone=-5"} << "12.5";
    QTest::newRow("tiny latitude in exponent form")
        << "0.00001" << false << "0" << false << "12" << QString()
        << QStringList{"Latitude=1E-5", "Longitude=0", "TZone=12"} << "0.00001";
    QTest::newRow("latitude 90.5 refused")
        << "90.5" << false << "0" << false << "0" << LatitudeMessage << none << "90.5";
    QTest::newRow("typed minus sign refused")
        << "-5" << true << "0" << false << "0" << LatitudeMessage << none << "-5";
    QTest::newRow("latitude not a number")
        << "abc" << false << "0" << false << "0"
        << "'abc' is not a valid floating point value" << none << "abc";
    QTest::newRow("longitude 180.5 refused, empty latitude shows 0")
        << "" << false << "180.5" << false << "0" << LongitudeMessage << none << "0";
    QTest::newRow("longitude not a number")
        << "1" << false << "1,5" << false << "0"
        << "'1,5' is not a valid floating point value" << none << "1";
    QTest::newRow("offset 13 refused")
        << "1" << false << "1" << false << "13" << ZoneMessage << none << "1";
    QTest::newRow("offset not a number refused")
        << "1" << false << "1" << false << "+" << ZoneMessage << none << "1";
  }

  void okChecksPlaceAndZone() {
    QFETCH(QString, latitude);
    QFETCH(bool, south);
    QFETCH(QString, longitude);
    QFETCH(bool, west);
    QFETCH(QString, zone);
    QFETCH(QString, message);
    QFETCH(QStringList, written);
    QFETCH(QString, latitudeAfter);

    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    dialog.Edit1->setText(latitude);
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
    QCOMPARE(session.File(), FileOf(UsaBaseFile));
  }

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

  void opensDaylightSavingFromFile_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<int>>("begin");
    QTest::addColumn<QList<int>>("end");

    QTest::newRow("both rules") << QStringList{"DSTBegin=5103", "DSTEnd=5110"} << true
                                << QList<int>{4, 0, 2} << QList<int>{4, 0, 9};
    QTest::newRow("end failing the test unchecks Enabled")
        << QStringList{"DSTBegin=5103", "DSTEnd=6110"} << false << QList<int>{4, 0, 2}
        << QList<int>{0, 0, 0};
    QTest::newRow("no end line keeps Enabled")
        << QStringList{"DSTBegin=2712"} << true << QList<int>{1, 6, 11} << QList<int>{0, 0, 0};
    QTest::newRow("begin not digits leaves Enabled clear")
        << QStringList{"DSTBegin=5x03", "DSTEnd=5110"} << false << QList<int>{0, 0, 0}
        << QList<int>{4, 0, 9};
    QTest::newRow("three characters are no rule")
        << QStringList{"DSTBegin=510", "DSTEnd=511"} << false << QList<int>{0, 0, 0}
        << QList<int>{0, 0, 0};
    QTest::newRow("a sign in the month field is no rule")
        << QStringList{"DSTBegin=51+3", "DSTEnd=5110"} << false << QList<int>{0, 0, 0}
        << QList<int>{4, 0, 9};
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
    QCOMPARE(dialog.ComboBox3->isEnabled(), enabled);
    QCOMPARE(dialog.Label8->isEnabled(), enabled);
    QCOMPARE(Positions(dialog.ComboBox3, dialog.ComboBox4, dialog.ComboBox5), begin);
    QCOMPARE(Positions(dialog.ComboBox6, dialog.ComboBox7, dialog.ComboBox8), end);
  }

  void uncheckedDaylightSavingWritesNoRules() {
    Session session(UsaBaseFile);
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

    QTest::newRow("EasterHol=-1 clears every holiday box")
        << QStringList{"EasterRec=4095", "EasterHol=-1"} << 4095 << 0;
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
    dialog.OKBtn->click();
    QCOMPARE(session.FileLines().mid(3),
             QStringList({QStringLiteral("EasterRec=%1").arg(shown),
                          QStringLiteral("EasterHol=%1").arg(holidays)}));
  }

  void monthListsItsDays() {
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    dialog.ListBox1->setCurrentRow(14);

    ChooseMonth(dialog, 2);
    QCOMPARE(dialog.ListBox1->count(), 29);
    QCOMPARE(dialog.ListBox1->currentRow(), 0);
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("   1 February"));
    ChooseMonth(dialog, 4);
    QCOMPARE(dialog.ListBox1->count(), 30);
    ChooseMonth(dialog, 12);
    QCOMPARE(dialog.ListBox1->count(), 31);
    QCOMPARE(dialog.ListBox1->item(29)->text(), QStringLiteral("   30"));
    QCOMPARE(dialog.ListBox1->item(30)->text(), QStringLiteral("   31"));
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

    QTest::newRow("29 February") << 2 << 29 << "Leap Day\nParty" << false
                                 << "29020=\"Leap Day\",Party"
                                 << "";
    QTest::newRow("two lines, quoted where they hold blanks")
        << 3 << 3 << "Mothers Day\nPicnic\n"
        << true << "03031=\"Mothers Day\",Picnic"
        << "";
    QTest::newRow("holiday without names") << 1 << 10 << "" << true << "10011="
                                           << "";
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

    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.OpenShown();
    dialog.PageControl1->setCurrentIndex(2);
    ChooseMonth(dialog, month);
    ClickItem(dialog.ListBox1, day - 1);
    QCOMPARE(dialog.ListBox1->currentRow(), day - 1);

    dialog.Memo1->setFocus();
    dialog.Memo1->setPlainText(memo);
    if (dialog.CheckBox1->isChecked() != holiday) {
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
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.OpenShown();
    dialog.PageControl1->setCurrentIndex(2);
    dialog.Memo1->setFocus();
    dialog.Memo1->setPlainText("New Year");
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

    QStringList added = UsaMoveableRows;
    added.insert(2, "1st Sunday of May");
    QStringList silent = UsaMoveableRows;
    silent.insert(3, "1st Sunday of June");
    QTest::newRow("same day with other flag and names is refused")
        << QList<int>{2, 1, 0, 0} << "Other" << true << true << UsaMoveableRows << "";
    QTest::newRow("new day takes its place in the order")
        << QList<int>{0, 0, 4, 1} << "Mothers Day" << true << false << added
        << "41051=\"Mothers Day\"";
    QTest::newRow("cancelled editor adds nothing")
        << QList<int>{0, 0, 4, 1} << "Mothers Day" << false << false << UsaMoveableRows << "";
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

    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    bool editorStartedEmpty = false;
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
    QVERIFY(dialog.ListBox2->selectedItems().isEmpty());
    dialog.OKBtn->click();
    const QStringList lines = session.FileLines();
    QCOMPARE(lines.size(), 21 + (line.isEmpty() ? 0 : 1));
    if (!line.isEmpty()) QCOMPARE(lines[15], line);  // after Presidents' Day
  }

  void removeAsksFirst() {
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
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
    QVERIFY(!session.FileLines().join('|').contains("82051"));
  }

  void editMayRepeatALabel() {
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    dialog.Button3->click();
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Edit Recurrences"));
    QCOMPARE(session.Messages[0].Text, QStringLiteral("No day selected"));
    QCOMPARE(session.Messages[0].Icon, QMessageBox::Warning);

    SelectRow(dialog.ListBox2, "2nd Monday of October");
    QString shownNames;
    session.EditorScript = [&](TForm2& editor) {
      shownNames = editor.Memo2->toPlainText();
      EditorAnswer(2, 1, 0, true, "Other Day", true)(editor);
    };
    dialog.Button3->click();
    QCOMPARE(shownNames, QStringLiteral("Columbus Day"));
    QCOMPARE(session.Messages.size(), std::size_t{1});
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
    MRec values{4, 6, 11, 1, "\"Labor Day\",Picnic"};
    TForm2 editor(values);
    QCOMPARE(editor.ComboBox1->currentText(), QStringLiteral("Last"));
    QCOMPARE(editor.ComboBox2->currentText(), QStringLiteral("Sat"));
    QCOMPARE(editor.ComboBox3->currentText(), QStringLiteral("Dec"));
    QVERIFY(editor.CheckBox2->isChecked());
    QCOMPARE(editor.Memo2->toPlainText(), QStringLiteral("Labor Day\nPicnic"));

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
    QCOMPARE(dialog.GroupBox9->title(), QStringLiteral("   5 "));
    dialog.Memo1->setPlainText("Lost");
    dialog.Memo1Exit();
    for (const FRec& day : dialog.FixedDays) QVERIFY(day.Name.empty());

    dialog.OKBtn->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(session.Messages.size(), std::size_t{1});
    QCOMPARE(std::filesystem::is_directory(session.Path()), folderInItsPlace);
    QCOMPARE(std::filesystem::exists(session.Path()), folderInItsPlace);
  }

  void unwritableFileKeepsDialogOpen() {
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    // The file turns into a folder while the dialog is open: it can no longer be replaced.
    std::filesystem::remove(session.Path());
    std::filesystem::create_directory(session.Path());
    dialog.OKBtn->click();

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
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    QString title;
    QStringList filters;
    session.ChooseFile = [&](QFileDialog& chooser) {
      title = chooser.windowTitle();
      filters = chooser.nameFilters();
      return QStringLiteral("/sounds/bell.wav");
    };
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
    Session session(UsaBaseFile);
    TPagesDlg& dialog = session.Open();
    dialog.UpDown1->SetPosition(11);
    dialog.UpDown1->UpButton()->click();
    dialog.UpDown1->UpButton()->click();
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("12"));
    dialog.Edit3->setText("-12");  // typed
    QTest::keyClick(dialog.Edit3, Qt::Key_Down);
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("-12"));
    QTest::keyClick(dialog.Edit3, Qt::Key_Up);
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("-11"));
    dialog.Edit3->setText("x");
    dialog.UpDown1->DownButton()->click();
    QCOMPARE(dialog.Edit3->text(), QStringLiteral("-12"));
  }
};

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
