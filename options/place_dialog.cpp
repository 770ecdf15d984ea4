/*
 * Lets the user pick a city from the system's time-zone table and a country with holiday tables.
 * It then writes the city's place, its whole-hour offset, its daylight-saving rule and the
 * country's holidays into the configuration in one save. The constructor reads the zone table
 * first, moves the system's own zone to the front of Cities and proposes it in CityEdit, then
 * reads the configuration file into values_ and reports what failed. Each edit of CityEdit runs
 * CityEditChange, which reads the zone through ReadZone for year_ and shows a summary. OKBtnClick
 * reads the zone again, checks it, builds a draft from values_ and saves it.
 */
#include "place_dialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "ansi_text.h"
#include "file_io.h"
#include "form_support.h"
#include "holiday_tables.h"
#include "place_settings.h"
#include "zone_rule.h"

namespace {

// Serves both as the window title and as the caption of the dialog's warnings.
const QString Caption = QStringLiteral("Place and Holidays");

// Sets the object name and hands back the same pointer, so a control is made, named and stored in
// one expression.
template <class Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

// The one text a city is known by: the completer lists it and ChosenCity matches typed text
// against it, so both must go through here for a picked entry to be found again.
QString LabelOf(const ZoneCity& city) {
  return TextOfBytes(CityLabel(city));
}

// 52°30' N, 13°22' E
QString PlaceText(double latitude, double longitude) {
  auto part = [](double value, char positive, char negative) {
    // Rounds the whole value to minutes before splitting it, so 52.9999 gives 3180 minutes and
    // shows 53°00', not 52°60'; 13.3667 gives 802 minutes, 13°22'. Zero takes the positive letter,
    // N or E.
    const int minutes = static_cast<int>(std::lround(std::fabs(value) * 60));
    return QStringLiteral("%1°%2' %3")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(value < 0 ? negative : positive));
  };
  return part(latitude, 'N', 'S') + QStringLiteral(", ") + part(longitude, 'E', 'W');
}

}  // namespace

TPlaceDlg::TPlaceDlg(QWidget* parent, DialogHooks hooks, PlaceSources sources)
    : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("PlaceDlg"));
  setWindowTitle(Caption);
  // The title bar carries only the title, without the usual window buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(FormFont());
  // A year of 0 in the sources means the current year; year_ is the year whose clock changes
  // ReadZone examines.
  year_ = sources.Year != 0 ? sources.Year : QDate::currentDate().year();

  CityLabel = Named(new QLabel(QStringLiteral("&City:"), this), "CityLabel");
  CityEdit = Named(new QLineEdit(this), "CityEdit");
  CityEdit->setPlaceholderText(QStringLiteral("Type the name of a city or a country"));
  CityEdit->setAccessibleName(QStringLiteral("City"));
  CityLabel->setBuddy(CityEdit);
  ZoneLabel = Named(new QLabel(this), "ZoneLabel");
  ZoneLabel->setWordWrap(true);
  // Keeps room for three lines of summary while the summary is empty or short.
  ZoneLabel->setMinimumHeight(3 * fontMetrics().height());
  ZoneLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  CountryLabel = Named(new QLabel(QStringLiteral("&Holidays of:"), this), "CountryLabel");
  // The shared pick list tells a screen reader its name, not only its value.
  CountryList = Named(PickList(this, {QStringLiteral("None")}, {}), "CountryList");
  CountryList->setAccessibleName(QStringLiteral("Add the public holidays of"));
  CountryLabel->setBuddy(CountryList);
  // Each country shows its name and carries its code as item data; CityEditChange finds a country
  // by that code, and OKBtnClick turns the current item's data back into a table with
  // HolidayCountryOf. Index 0 is the "None" item.
  for (const HolidayCountry& country : HolidayCountries())
    CountryList->addItem(QString::fromLatin1(country.Name), QString::fromLatin1(country.Code));
  FootLabel =
      Named(new QLabel(QStringLiteral("Restart Almaquin to see the changes"), this), "FootLabel");
  OKBtn = Named(new QPushButton(QStringLiteral("Ok"), this), "OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &TPlaceDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(CityLabel, 0, 0);
  grid->addWidget(CityEdit, 0, 1);
  grid->addWidget(ZoneLabel, 1, 1);
  grid->addWidget(CountryLabel, 2, 0);
  grid->addWidget(CountryList, 2, 1);
  auto* foot = new QHBoxLayout;
  foot->addWidget(FootLabel, 1);
  foot->addWidget(OKBtn);
  foot->addWidget(CancelBtn);
  grid->addLayout(foot, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  setMinimumWidth(440);
  setTabOrder(CityEdit, CountryList);
  setTabOrder(CountryList, OKBtn);
  setTabOrder(OKBtn, CancelBtn);

  // The zone table first: its faults do not touch the configuration.
  QString tableProblem;
  // A FileError leaves Cities empty and disables CityEdit, so only a country can be chosen;
  // damaged lines still leave the readable cities, and each damaged line is listed in the warning.
  try {
    ZoneTable table =
        ReadZoneTable(sources.ZoneFolder.empty() ? SystemZoneFolder() : sources.ZoneFolder);
    Cities = std::move(table.Cities);
    if (!table.Damaged.empty()) {
      tableProblem = QStringLiteral(
          "These lines of the system's time-zone table are damaged; "
          "their cities are not offered:");
      for (const std::string& line : table.Damaged)
        tableProblem += QLatin1Char('\n') + TextOfBytes(line);
    }
  } catch (const FileError& error) {
    tableProblem = TextOfBytes(error.what()) +
                   QStringLiteral(
                       "\n\nNo city can be chosen; the place, the time zone and the "
                       "daylight saving stay as they are. The table comes with the "
                       "package tzdata.");
    CityEdit->setEnabled(false);
  }
  const QByteArray systemZone =
      sources.SystemZone.isEmpty() ? QTimeZone::systemTimeZoneId() : sources.SystemZone;
  // When several cities share the system's zone, the first in table order is taken.
  const auto system = std::find_if(Cities.begin(), Cities.end(), [&](const ZoneCity& city) {
    return QByteArray::fromStdString(city.Zone) == systemZone;
  });
  const bool systemFound = system != Cities.end();
  // Rotating [begin, system + 1) brings the system city to the front and keeps the rest in order:
  // A, B, C, D with the system at C becomes C, A, B, D. labels.front() then names it.
  if (systemFound) std::rotate(Cities.begin(), system, system + 1);

  QStringList labels;
  for (const ZoneCity& city : Cities) labels << LabelOf(city);
  CityFinder = new QCompleter(new QStringListModel(labels, this), this);
  CityFinder->setObjectName(QStringLiteral("CityFinder"));
  CityFinder->setCaseSensitivity(Qt::CaseInsensitive);
  // Typing any part of a label, in any letter case, offers it, not only labels that start with the
  // typed text.
  CityFinder->setFilterMode(Qt::MatchContains);
  CityFinder->setCompletionMode(QCompleter::PopupCompletion);
  CityFinder->setMaxVisibleItems(12);
  CityEdit->setCompleter(CityFinder);
  // Connected before the proposal is written, so setText already runs CityEditChange and may
  // propose the city's country.
  connect(CityEdit, &QLineEdit::textChanged, this, &TPlaceDlg::CityEditChange);
  if (systemFound) {
    CityEdit->setText(labels.front());
    CityEdit->selectAll();  // typing replaces the proposal
  }
  // Runs the update once more so the summary is set even when nothing was proposed and textChanged
  // never fired.
  CityEditChange();

  std::vector<std::string> lines;
  // Read after the zone table, so a table fault and a file fault are both reported. A file that is
  // absent or throws leaves lines empty and sets FileMissing.
  try {
    auto file = ReadConfigurationFile(ExeDir);
    FileMissing = !file;
    if (file) lines = std::move(*file);
  } catch (const FileError&) {
    FileMissing = true;  // writing over a file that cannot be read would lose it
  }
  values_ = ConfigValuesOf(lines);

  // These messages come before the dialog is visible, so Message parents them to the parent
  // widget.
  if (FileMissing)
    Message(QMessageBox::Critical, QStringLiteral("Fatal Error"),
            QStringLiteral("Configuration file not found or corrupted\nPlease reinstall Almaquin"));
  if (!tableProblem.isEmpty()) Message(QMessageBox::Warning, Caption, tableProblem);
}

// Compares the trimmed text with each label, ignoring case, and takes the first whole match; empty
// or partial text gives nullptr.
const ZoneCity* TPlaceDlg::ChosenCity() const {
  const QString text = CityEdit->text().trimmed();
  for (const ZoneCity& city : Cities)
    if (LabelOf(city).compare(text, Qt::CaseInsensitive) == 0) return &city;
  return nullptr;
}

void TPlaceDlg::CityEditChange() {
  const ZoneCity* city = ChosenCity();
  QString text;
  if (city != nullptr) {
    const ZoneReading zone = ReadZone(QByteArray::fromStdString(city->Zone), year_);
    text = PlaceText(city->Latitude, city->Longitude) + QStringLiteral("; ") + zone.Summary;
    // Propose the city's country for its holidays, unless one is chosen already.
    const int country = CountryList->findData(QString::fromStdString(city->CountryCode));
    // findData gives -1 for a code with no table, and the test for more than 0 also skips the None
    // item; the proposal is made only while None is selected, so a country the user chose stays.
    if (country > 0 && CountryList->currentIndex() == 0) CountryList->setCurrentIndex(country);
  }
  ZoneLabel->setText(text);
  CityEdit->setAccessibleDescription(text);
}

// Each warning or error leaves the dialog open to correct or cancel; it closes without writing
// when the file could not be read or when neither a city nor a country is chosen.
void TPlaceDlg::OKBtnClick() {
  if (FileMissing) {
    accept();
    return;
  }
  const ZoneCity* city = ChosenCity();
  // Text that names no city blocks Ok, but an empty field is allowed and keeps the stored place.
  if (city == nullptr && !CityEdit->text().trimmed().isEmpty()) {
    Message(QMessageBox::Warning, Caption,
            QStringLiteral("No city of the system's time-zone table is called \"%1\".\nChoose "
                           "one of those the list offers as you type, or leave the field empty "
                           "to keep the place as it is.")
                .arg(CityEdit->text().trimmed()));
    CityEdit->setFocus();
    return;
  }
  const HolidayCountry* country =
      HolidayCountryOf(BytesOfText(CountryList->currentData().toString()));
  if (city == nullptr && country == nullptr) {
    accept();  // nothing chosen, nothing to write
    return;
  }

  // The draft starts from the values read at construction; only what is set below changes.
  ConfigDraft draft = DraftOfConfiguration(values_);
  if (city != nullptr) {
    const ZoneReading zone = ReadZone(QByteArray::fromStdString(city->Zone), year_);
    // The zone is read again here rather than kept from CityEditChange; a zone the system does not
    // know writes nothing.
    if (!zone.Known) {
      Message(QMessageBox::Critical, QStringLiteral("Error"),
              zone.Summary + QStringLiteral("\nNothing is written; choose another city."));
      return;
    }
    SetPlace(draft, city->Latitude, city->Longitude);
    // Set only when the standard offset is a whole number of hours within the configuration's
    // range; -5 is stored as the text "-5".
    if (zone.OffsetHours) draft.TZoneText = std::to_string(*zone.OffsetHours);
    // Daylight saving is touched only when the zone's changes fit the configuration; a zone
    // without changes has RuleHeld set and no Begin or End, so saving is turned off.
    if (zone.RuleHeld) {
      draft.DstEnabled = zone.Begin && zone.End;
      if (draft.DstEnabled) {
        draft.DSTBegin = *zone.Begin;
        draft.DSTEnd = *zone.End;
      }
    }
  }
  if (country != nullptr) AddHolidays(draft, *country);

  try {
    // On failure the message is shown and the dialog stays open, so Ok can be tried again.
    SaveConfiguration(draft);
  } catch (const FileError& error) {
    Message(QMessageBox::Critical, QStringLiteral("Error"), TextOfBytes(error.what()));
    return;
  }
  accept();
}

void TPlaceDlg::setVisible(bool visible) {
  // Sizes and centres the dialog only when it goes from hidden to shown, not on repeated show
  // calls.
  if (visible && !isVisible()) {
    adjustSize();
    CenterOnScreen(this);
  }
  QDialog::setVisible(visible);
}

QMessageBox::StandardButton TPlaceDlg::Message(QMessageBox::Icon icon, const QString& caption,
                                               const QString& text) {
  // While hidden, as during the constructor, the message is parented to the parent widget rather
  // than to the unshown dialog.
  return ShowMessage(hooks_, isVisible() ? this : parentWidget(), icon, caption, text);
}
