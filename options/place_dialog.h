// Place and Holidays: a city of the system's time-zone table, with its place, the zone's
// offset and daylight saving, and the public holidays of a country, written into
// Almaquin.ini in one step through the configuration code the Options dialog uses.
//
//   TPlaceDlg dlg(mainWindow);
//   dlg.exec();
#pragma once

#include <QByteArray>
#include <QDialog>
#include <optional>
#include <vector>

#include "config_file.h"
#include "dialog_support.h"
#include "zone_table.h"

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;

// What the dialog takes from the system; tests give their own.
struct PlaceSources {
  std::string ZoneFolder;  // empty: SystemZoneFolder()
  QByteArray SystemZone;   // empty: QTimeZone::systemTimeZoneId()
  int Year = 0;            // of the daylight-saving rule; 0: this year
};

class TPlaceDlg : public QDialog {
  Q_OBJECT
 public:
  // Reads the zone table and the configuration file at once; what cannot be read is
  // reported with a message box before the dialog is shown.
  explicit TPlaceDlg(QWidget* parent = nullptr, DialogHooks hooks = {}, PlaceSources sources = {});

  QLabel *CityLabel, *ZoneLabel, *CountryLabel, *FootLabel;
  QLineEdit* CityEdit;  // finds a city as one types
  QCompleter* CityFinder;
  QComboBox* CountryList;  // "None", then the countries with holiday tables
  QPushButton *OKBtn, *CancelBtn;

  // The cities offered, the system's own first.
  std::vector<ZoneCity> Cities;
  bool FileMissing = false;

  void OKBtnClick();
  void CityEditChange();

  void setVisible(bool visible) override;

 private:
  const ZoneCity* ChosenCity() const;
  QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& caption,
                                      const QString& text);

  DialogHooks hooks_;
  int year_ = 0;
  ConfigValues values_;
};
