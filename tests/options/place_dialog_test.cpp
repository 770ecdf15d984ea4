// The Place and Holidays dialog driven as the user drives it, with the configuration file
// and a zone table in temporary folders and the zones' rules from the system's tzdata.
#include "place_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <filesystem>
#include <memory>

#include "accessible_names.h"
#include "config_file.h"
#include "config_lines.h"
#include "temp_folder.h"

namespace {

// clang-format off
const char* const ZoneLines =
    "#codes\tcoordinates\tTZ\tcomments\n"
    "DE,DK,NO,SE,SJ\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
    "DE\t+4742+00841\tEurope/Busingen\tBusingen\n"
    "JP,AU\t+353916+1394441\tAsia/Tokyo\n"
    "AU\t-3352+15113\tAustralia/Sydney\tNew South Wales (most areas)\n"
    "AU\t-3133+15905\tAustralia/Lord_Howe\tLord Howe Island\n"
    "IE\t+5320-00615\tEurope/Dublin\n"
    "IN\t+2232+08822\tAsia/Kolkata\n";
// Country names for the codes in ZoneLines. Tokyo's line lists JP before AU, and the tests expect
// "Tokyo, Japan", so a city takes the name of the first code on its line.
const char* const CountryTable = "DE\tGermany\nJP\tJapan\nAU\tAustralia\nIE\tIreland\nIN\tIndia\n";
// clang-format on

// The setup wizard's base file without the holidays of the United States.
const QStringList BaseFile = {
    "DSTBegin=5103",     "DSTEnd=5110",        "TBarSnd=tbar.wav",         "CalSnd=cal.wav",
    "NotesSnd=note.wav", "ToDoSnd=remind.wav", "01011=\"New Year's Day\"", "25121=Christmas",
    "EasterRec=4095",    "EasterHol=0"};

// One recorded message box: its icon, caption and text, kept in the order the dialog raised them.
struct Shown {
  QMessageBox::Icon Icon;
  QString Caption;
  QString Text;
};

// One opening of the dialog on folders of its own; message boxes are recorded.
class Session {
 public:
  // Writes the configuration file and the two zone tables into separate temporary folders. ExeDir
  // is pointed at the configuration folder, which is where ExeDir + ConfigFileName is looked for;
  // the missing-configuration test relies on this by deleting that path.
  explicit Session(const QStringList& file = BaseFile) {
    config_.Write(ConfigFileName, FileOf(file));
    zones_.Write("zone1970.tab", ZoneLines);
    zones_.Write("iso3166.tab", CountryTable);
    ExeDir = config_.Dir();
  }

  // Each message box is answered Ok and recorded instead of being shown, so no test blocks on a
  // modal window. The dialog reads its tables from the zones folder and proposes systemZone as the
  // current place. A second call replaces the previous dialog, but Messages keeps growing.
  TPlaceDlg& Open(const QByteArray& systemZone = "Asia/Tokyo") {
    DialogHooks hooks;
    hooks.Message = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QMessageBox::StandardButtons) {
      Messages.push_back({icon, caption, text});
      return QMessageBox::Ok;
    };
    dialog_ =
        std::make_unique<TPlaceDlg>(nullptr, hooks, PlaceSources{zones_.Dir(), systemZone, 2026});
    return *dialog_;
  }
  // Showing the dialog and waiting for it to become active is needed before focus, key clicks or
  // the completer popup can work. If the window never activates, this only warns, and the keyboard
  // checks that follow then fail on their own.
  TPlaceDlg& OpenShown() {
    TPlaceDlg& dialog = Open();
    dialog.show();
    if (!QTest::qWaitForWindowActive(&dialog)) qWarning("the dialog did not become active");
    return dialog;
  }

  const TempFolder& Zones() const { return zones_; }
  // Raw bytes of the configuration file, so tests can check that the file is byte-for-byte
  // unchanged.
  std::string File() const { return config_.Read(ConfigFileName); }
  // The same file split into lines, for comparison with expected key=value lists.
  QStringList FileLines() const { return LinesOf(File()); }
  void WriteFile(const std::string& bytes) const { config_.Write(ConfigFileName, bytes); }

  // Tests count these to prove that exactly one message, or none, was raised.
  std::vector<Shown> Messages;

 private:
  // Separate folders let a test delete or damage a zone table without touching the configuration
  // file.
  TempFolder config_, zones_;
  // Declared after the folders, so it is destroyed before them and never outlives the files it was
  // opened on.
  std::unique_ptr<TPlaceDlg> dialog_;
};

// Index 0 is refused, so the name must be found and must not be the first entry, which the tests
// select to clear the country.
void ChooseCountry(TPlaceDlg& dialog, const QString& name) {
  const int index = dialog.CountryList->findText(name);
  QVERIFY2(index > 0, qPrintable(name));
  dialog.CountryList->setCurrentIndex(index);
}

}  // namespace

class PlaceDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Puts the C library's numbers in the C locale, so values such as Latitude=52.5 are expected
  // with a decimal point whatever the machine's locale.
  void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

  // Berlin's +5230+01322 gives 52°30' = 52.5 and 13°22' = 13 + 22/60 = 13.3666666666667, which is
  // what the saved Latitude and Longitude must be.
  void typingFindsBerlinAndOkWritesPlaceZoneAndGermanHolidays() {
    Session session;
    TPlaceDlg& dialog = session.OpenShown();
    QVERIFY(session.Messages.empty());
    // The system's own zone is proposed, selected so that typing replaces it.
    QCOMPARE(dialog.CityEdit->text(), QStringLiteral("Tokyo, Japan"));
    QVERIFY(dialog.CityEdit->hasSelectedText());
    QCOMPARE(dialog.CountryList->currentText(), QStringLiteral("Japan"));

    dialog.CountryList->setCurrentIndex(0);
    dialog.CityEdit->setFocus();
    QTest::keyClicks(dialog.CityEdit, QStringLiteral("Berl"));
    QAbstractItemView* popup = dialog.CityFinder->popup();
    // The completer opens its popup asynchronously, so the check is retried until it appears.
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->model()->rowCount(), 1);
    QCOMPARE(popup->model()->index(0, 0).data().toString(), QStringLiteral("Berlin, Germany"));
    // Down selects the only row and Return accepts it into the edit.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(dialog.CityEdit->text(), QStringLiteral("Berlin, Germany"));
    QCOMPARE(dialog.ZoneLabel->text(),
             QStringLiteral("52°30' N, 13°22' E; Europe/Berlin: GMT+1, daylight saving from the "
                            "last Sunday of March to the last Sunday of October."));
    // A screen reader hears the zone description on the city field itself.
    QCOMPARE(dialog.CityEdit->accessibleDescription(), dialog.ZoneLabel->text());
    ChooseCountry(dialog, QStringLiteral("Germany"));
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(session.Messages.empty());
    // The place comes first. The German holidays are inserted in date order among the existing
    // lines, and the existing New Year's Day line is kept as it was.
    QCOMPARE(session.FileLines(),
             QStringList({"Latitude=52.5", "Longitude=13.3666666666667", "TZone=1", "DSTBegin=5103",
                          "DSTEnd=5110", "TBarSnd=tbar.wav", "CalSnd=cal.wav", "NotesSnd=note.wav",
                          "ToDoSnd=remind.wav", "01011=\"New Year's Day\"", "01051=\"Labour Day\"",
                          "03101=\"Day of German Unity\"", "25121=Christmas",
                          "26121=\"Second Day of Christmas\"", "EasterRec=4095",
                          // Good Friday, Easter Monday, Ascension and Whit Monday
                          "EasterHol=1424"}));
  }

  // Each row gives a city, the zone lines expected right after the place, and text the label must
  // contain. Because the file starts with TZone=3 and the European rule, a row that expects those
  // same values shows they were left alone. A zone without daylight saving drops DSTBegin and
  // DSTEnd.
  void zonesGiveTheirOffsetAndRule_data() {
    QTest::addColumn<QString>("city");
    QTest::addColumn<QStringList>("zoneLines");
    QTest::addColumn<QString>("said");
    // The file before holds TZone=3 and the European rule.
    QTest::newRow("no daylight saving")
        << "Tokyo, Japan" << QStringList{"TZone=9"} << "GMT+9, no daylight saving.";
    // DSTBegin=1110 and DSTEnd=1104 are paired with "the 1st Sunday of October" and "of April",
    // just as 5103 and 5110 go with the last Sundays of March and October.
    QTest::newRow("southern hemisphere")
        << "Sydney, Australia" << QStringList{"TZone=10", "DSTBegin=1110", "DSTEnd=1104"}
        << "from the 1st Sunday of October to the 1st Sunday of April.";
    QTest::newRow("winter time as negative saving")
        << "Dublin, Ireland" << QStringList{"TZone=0", "DSTBegin=5103", "DSTEnd=5110"}
        << "GMT+0, daylight saving from the last Sunday of March";
    QTest::newRow("half-hour offset kept as it was")
        << "Kolkata, India" << QStringList{"TZone=3"}
        << "GMT+5:30 (the configuration holds whole hours from -12 to 12 only";
    QTest::newRow("half-hour saving kept as it was")
        << "Lord Howe, Australia" << QStringList{"TZone=3", "DSTBegin=5103", "DSTEnd=5110"}
        << "the daylight-saving setting is left as it is";
  }
  // The dialog is not shown; setting the text directly is enough to update the zone label without
  // the completer.
  void zonesGiveTheirOffsetAndRule() {
    QFETCH(QString, city);
    QFETCH(QStringList, zoneLines);
    QFETCH(QString, said);
    // TZone=3 matches none of the rows' zones, so any value that survives is visibly one that was
    // kept.
    Session session({"TZone=3", "DSTBegin=5103", "DSTEnd=5110", "EasterRec=0", "EasterHol=0"});
    TPlaceDlg& dialog = session.Open();
    dialog.CityEdit->setText(city);
    QVERIFY2(dialog.ZoneLabel->text().contains(said), qPrintable(dialog.ZoneLabel->text()));
    dialog.CountryList->setCurrentIndex(0);
    dialog.OKBtn->click();
    QVERIFY(session.Messages.empty());
    // mid(2) skips the Latitude and Longitude lines.
    const QStringList lines = session.FileLines().mid(2);  // after the place
    const QStringList expected = zoneLines + QStringList{"EasterRec=0", "EasterHol=0"};
    QCOMPARE(lines, expected);
  }

  // The first pass removes the table; the second puts a folder in its place, so the path exists
  // but cannot be read. In both cases the city field is disabled and OK closes without writing.
  void missingOrUnreadableZoneTableIsSaidAndNothingChanges() {
    for (const bool unreadable : {false, true}) {
      Session session;
      std::filesystem::remove(session.Zones().File("zone1970.tab"));
      if (unreadable) std::filesystem::create_directory(session.Zones().File("zone1970.tab"));
      const std::string before = session.File();
      TPlaceDlg& dialog = session.Open();
      QCOMPARE(session.Messages.size(), size_t(1));
      QCOMPARE(session.Messages[0].Caption, QStringLiteral("Place and Holidays"));
      QVERIFY(session.Messages[0].Text.contains(
          QString::fromStdString(session.Zones().File("zone1970.tab"))));
      QVERIFY(session.Messages[0].Text.contains(QStringLiteral("tzdata")));
      QVERIFY(!dialog.CityEdit->isEnabled());
      QCOMPARE(dialog.CountryList->currentIndex(), 0);
      dialog.OKBtn->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(session.File(), before);
    }
  }

  void damagedZoneLineIsNamedAndTheOtherCitiesStay() {
    Session session;
    session.Zones().Write("zone1970.tab", std::string(ZoneLines) + "JP\t+35x9+139\tAsia/Osaka\n");
    TPlaceDlg& dialog = session.Open();
    QCOMPARE(session.Messages.size(), size_t(1));
    QVERIFY2(session.Messages[0].Text.contains(QStringLiteral("zone1970.tab line 9")),
             qPrintable(session.Messages[0].Text));
    QCOMPARE(dialog.Cities.size(), size_t(7));
    QCOMPARE(LinesOf(session.File()), BaseFile);
  }

  // Mars/Olympus is listed in the table but is not a zone the system knows. Both this and a city
  // that matches no entry stop OK with an error, keep the dialog open and leave the file
  // untouched.
  void unknownZoneOrUnknownCityWritesNothing() {
    Session session;
    session.Zones().Write("zone1970.tab",
                          std::string(ZoneLines) + "DE\t+5000+01000\tMars/Olympus\n");
    const std::string before = session.File();
    TPlaceDlg& dialog = session.OpenShown();
    dialog.CityEdit->setText(QStringLiteral("Olympus, Germany"));
    dialog.OKBtn->click();
    QCOMPARE(session.Messages.size(), size_t(1));
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Error"));
    QVERIFY(session.Messages[0].Text.contains(QStringLiteral("Mars/Olympus is unknown")));
    QVERIFY(dialog.isVisible());
    dialog.CityEdit->setText(QStringLiteral("Atlantis"));
    dialog.OKBtn->click();
    QCOMPARE(session.Messages.size(), size_t(2));
    QVERIFY(session.Messages[1].Text.contains(QStringLiteral("\"Atlantis\"")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(session.File(), before);
  }

  void fileThatCannotBeWrittenIsSaidAndKept() {
    Session session;
    TPlaceDlg& dialog = session.OpenShown();
    // Another program writes the file while the dialog is open: writing over it would
    // lose its change.
    const std::string other = FileOf(BaseFile + QStringList{"04071=\"Independence Day\""});
    session.WriteFile(other);
    ChooseCountry(dialog, QStringLiteral("Germany"));
    dialog.OKBtn->click();
    QCOMPARE(session.Messages.size(), size_t(1));
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Error"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(session.File(), other);
  }

  // The configuration is removed before opening. After the fatal message, OK must not create a new
  // file.
  void missingConfigurationIsSaidAndOkWritesNothing() {
    Session session;
    std::filesystem::remove(ExeDir + ConfigFileName);
    TPlaceDlg& dialog = session.Open();
    QCOMPARE(session.Messages.size(), size_t(1));
    QCOMPARE(session.Messages[0].Caption, QStringLiteral("Fatal Error"));
    ChooseCountry(dialog, QStringLiteral("Germany"));
    dialog.OKBtn->click();
    QVERIFY(!std::filesystem::exists(ExeDir + ConfigFileName));
  }

  void keyboardAndScreenReader() {
    Session session;
    TPlaceDlg& dialog = session.OpenShown();
    // Every control must carry a name of its own for screen readers; the list of those that do not
    // is printed on failure.
    const QStringList unnamed = ControlsWithoutOwnName(&dialog);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.CityEdit));
    // The tab order goes city, country, OK, Cancel, and then wraps back to the city.
    const QList<QWidget*> order = {dialog.CountryList, dialog.OKBtn, dialog.CancelBtn,
                                   dialog.CityEdit};
    for (QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    // Alt and the underlined letter reach the fields.
    QTest::keyClick(&dialog, Qt::Key_H, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.CountryList));
    const std::string before = session.File();
    // Escape rejects the dialog, hides it and writes nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(session.File(), before);
  }
};

// Creates the application and runs each private slot. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(PlaceDialogTest)
#include "place_dialog_test.moc"
