// The Options dialog: place, time zone, daylight saving, sounds, fixed, moveable and
// Easter-related recurrences. It reads Almaquin.ini from ExeDir when it is created and
// writes the whole file on "Ok"; the running program keeps what it loaded at start.
//
//   TPagesDlg dlg(mainWindow);
//   dlg.exec();
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <vector>

#include "config_file.h"
#include "dialog_support.h"
#include "year_tables.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class UpDown;

// Help context numbers of the dialog and its pages.
inline constexpr int OptionsHelpContext = 8;
inline constexpr int LocationHelpContext = 2;
inline constexpr int SoundsHelpContext = 3;
inline constexpr int FixedHelpContext = 4;
inline constexpr int MoveableHelpContext = 5;

// "1st Monday of September": the label of a moveable recurrence held as list positions.
QString MoveableLabel(const MRec& entry);

class TPagesDlg : public QDialog {
  Q_OBJECT
 public:
  // Reads the configuration file at once (FormCreate); a missing or unreadable file is
  // reported with a message box before the dialog is shown.
  explicit TPagesDlg(QWidget* parent = nullptr, DialogHooks hooks = {});

  // Working copy of the recurrences. Moveables hold list positions and are kept in
  // CompareMRec order; the rows of ListBox2 follow them one to one.
  std::array<FRec, DaySlots> FixedDays;
  std::vector<MRec> Moveables;
  // The file could not be read when the dialog opened: "Ok" then writes nothing.
  bool FileMissing = false;

  // Controls, by the names the code knows them by (also their object names). The pages keep the
  // designer's numbering, which has no TabSheet4: the fourth page is TabSheet5.
  // Panel1 holds the page control; Panel2 the foot line Label16 with "Ok" and "Cancel".
  QFrame *Panel1, *Panel2;
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet5;
  QLabel* Label16;
  QPushButton *OKBtn, *CancelBtn;

  // Location page. Latitude: Edit1 degrees without sign, ComboBox1 "N" or "S", Label1 the
  // degree sign. Longitude: Edit2, ComboBox2 "E" or "W", Label2. Time zone: Edit3 the
  // offset from GMT in hours as written to the file, stepped by UpDown1; Label3 and
  // Label4 around it. Daylight saving: CheckBox14 "Enabled"; ComboBox3, ComboBox4,
  // ComboBox5 the ordinal, weekday and month of the begin (Label5 "Begin:", Label6 "of");
  // ComboBox6, ComboBox7, ComboBox8 those of the end (Label7 "End:", Label8 "of").
  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
  QLineEdit *Edit1, *Edit2, *Edit3;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
  QComboBox *ComboBox1, *ComboBox2;
  UpDown* UpDown1;
  QCheckBox* CheckBox14;
  QComboBox *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7, *ComboBox8;

  // Sounds page: the file names of the toolbar, calendar, notes and to-do sounds in Edit4,
  // Edit5, Edit6 and Edit7 (GroupBox5..GroupBox8); SpeedButton1..SpeedButton4 beside them
  // choose a file with OpenDialog1.
  QGroupBox *GroupBox5, *GroupBox6, *GroupBox7, *GroupBox8;
  QLineEdit *Edit4, *Edit5, *Edit6, *Edit7;
  QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
  QFileDialog* OpenDialog1 = nullptr;  // made when a sound is first chosen

  // Fixed-recurrence page: ComboBox9 the month, ListBox1 its days; GroupBox9, captioned
  // with the shown day, holds that day's names in Memo1 (one per line, under Label9) and
  // its holiday flag in CheckBox1.
  QComboBox* ComboBox9;
  QListWidget* ListBox1;
  QGroupBox* GroupBox9;
  QLabel* Label9;
  QPlainTextEdit* Memo1;
  QCheckBox* CheckBox1;

  // Moveable-recurrence page: ListBox2 one row per entry of Moveables; Button1 "New...",
  // Button2 "Remove", Button3 "Edit...". GroupBox10 holds the Easter-related days in two
  // columns headed by Label10 and Label11 (left), Label12 and Label13 (right), split by
  // Bevel1.
  QListWidget* ListBox2;
  QPushButton *Button1, *Button2, *Button3;
  QGroupBox* GroupBox10;
  QLabel *Label10, *Label11, *Label12, *Label13;
  QFrame* Bevel1;
  // Easter-related days by bit of the masks; the three Sundays have no holiday box. The
  // recurrence boxes are CheckBox2..CheckBox13 for bits 0..11, the holiday boxes
  // CheckBox15..CheckBox23 for bits 0, 1, 3, 4, 5, 7, 8, 10 and 11.
  std::array<QCheckBox*, 12> EasterBoxes{};
  std::array<QCheckBox*, 12> EasterHolidayBoxes{};
  QCheckBox *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7;
  QCheckBox *CheckBox8, *CheckBox9, *CheckBox10, *CheckBox11, *CheckBox12, *CheckBox13;
  QCheckBox *CheckBox15, *CheckBox16, *CheckBox17, *CheckBox18, *CheckBox19;
  QCheckBox *CheckBox20, *CheckBox21, *CheckBox22, *CheckBox23;

  void FormCreate();
  void FormClose();
  void OKBtnClick();
  void CancelBtnClick();
  void CheckBox14Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void ComboBox9Change();
  void ListBox1Click();
  void Memo1Exit();
  void CheckBox1Exit();
  void Button1Click();
  void Button2Click();
  void Button3Click();

  void RebuildMoveableList();

  void done(int result) override;
  void setVisible(bool visible) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateLocationPage();
  void CreateSoundsPage();
  void CreateFixedPage();
  void CreateMoveablePage();
  void NameControlsForScreenReaders();
  void ReadConfiguration(const ConfigValues& values);
  void ReadRecurrenceLines(const std::vector<RecurrenceLine>& lines);
  void ShowFixedDay();
  void StoreFocusedDayEditor();
  void ChooseSound(QLineEdit* edit);
  QFileDialog* SoundDialog();
  // The shown latitude or longitude as signed degrees, or none after a message.
  std::optional<double> PlaceValue(QLineEdit* edit, QComboBox* side, double limit,
                                   const QString& rangeMessage);
  int SelectedMoveableRow() const;
  bool RunEditor(MRec& values);
  QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& caption,
                                      const QString& text,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok);

  DialogHooks hooks_;
  // DayIndex of the day whose entry Memo1 and CheckBox1 show; 0 while no month is chosen.
  int shownIndex_ = 0;
};
