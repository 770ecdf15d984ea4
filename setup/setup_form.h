// The Setup wizard: three pages (welcome, country, details) behind Back, Next and Cancel;
// on the last page Next becomes Install, which writes the calendar's first configuration
// and the installer script, starts the installer on them and ends Setup.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "command_line.h"
#include "setup_logic.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// What the wizard takes from the system. The program passes the real ones
// (SystemSetupEnvironment); tests pass their own folders and starter.
struct SetupEnvironment {
  std::string ExeDir;     // Setup's own folder, ending in '/'
  std::string SystemDir;  // the folder of the installer libraries
  std::string DriveRoot;  // the Windows drive, where an earlier installation is looked for
  // Starts the program with its arguments, detached and without a shell; false with the
  // reason when it cannot be started.
  std::function<bool(const ProgramCall& call, QString* error)> StartDetached;
};

SetupEnvironment SystemSetupEnvironment();

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(SetupEnvironment environment, QWidget* parent = nullptr);

  const WizardPages& Pages() const { return pages_; }

  // Controls, by the names the code knows them by (also their object names).
  QStackedWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3;
  QLabel* Image1;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
  QGroupBox *GroupBox1, *GroupBox2;
  QComboBox* ComboBox1;
  QCheckBox* CheckBox2;
  QPushButton *Button1, *Button2, *Button3;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void FormCreate();
  void FormShow();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void InstallStep();
  void ShowPages();
  void ShowError(const QString& text);

  SetupEnvironment environment_;
  WizardPages pages_;
  bool shown_ = false;
};
