/*
 * Builds the Setup wizard's window and wires it to the wizard logic. CreateControls lays out three
 * stacked pages and the Back, Next and Cancel buttons at fixed pixel places. FormCreate takes the
 * starting page state and the installer library from the environment, and ShowPages copies pages_
 * into the stack and buttons after every click. BackClicked and NextClicked decide the page moves;
 * when Next reports Install, InstallStep gets the command from PrepareInstallation, starts it
 * through the environment's starter and closes the window. SystemSetupEnvironment supplies the
 * real folders and a QProcess starter.
 */
#include "setup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include "file_io.h"
#include "welcome_picture.h"
#include "windows_drive.h"

namespace {

// The page stack at 8,8 with size 425 by 353 fits inside these bounds, and so does the button row
// at y 320.
constexpr int ClientWidth = 442;
constexpr int ClientHeight = 373;

// The size is set in pixels, not points, to match the fixed pixel layout.
QFont ArialOfHeight(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QLabel* WrappedLabel(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(geometry);
  return label;
}

// Every button sits on the same row at y 320; the left edges 184, 264 and 344 are 80 apart.
QPushButton* Button(QWidget* parent, const QString& caption, int left) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(left, 320, 75, 25);
  button->setAutoDefault(false);
  return button;
}

// This is the counterpart of the encodeName call in SystemSetupEnvironment: path bytes in the
// local 8-bit encoding become a QString.
QString TextOfPath(const std::string& path) {
  return QFile::decodeName(path.c_str());
}

}  // namespace

SetupEnvironment SystemSetupEnvironment() {
  SetupEnvironment environment;
  // The trailing '/' is the form SetupEnvironment::ExeDir requires.
  environment.ExeDir =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
  environment.SystemDir = SystemDirectoryOf(environment.ExeDir);
  environment.DriveRoot = DriveRoot().string();
  environment.StartDetached = [](const ProgramCall& call, QString* error) {
    QProcess process;
    process.setProgram(TextOfPath(call.Program));
    QStringList arguments;
    for (const auto& argument : call.Arguments) arguments << QString::fromLocal8Bit(argument);
    process.setArguments(arguments);
    // The program is started without a shell and the call returns at once; on failure, QProcess's
    // own message becomes the reason.
    if (process.startDetached()) return true;
    *error = process.errorString();
    return false;
  };
  return environment;
}

// CustomizeWindowHint leaves only the listed title, system menu and close button. The controls are
// created before FormCreate because it uses ComboBox1 and the buttons.
TForm1::TForm1(SetupEnvironment environment, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      environment_(std::move(environment)) {
  CreateControls();
  FormCreate();
}

void TForm1::CreateControls() {
  setWindowTitle(QStringLiteral("Almaquin Setup Wizard"));
  setFixedSize(ClientWidth, ClientHeight);
  setFont(ArialOfHeight(11));

  PageControl1 = new QStackedWidget(this);
  PageControl1->setGeometry(8, 8, 425, 353);
  PageControl1->setFrameShape(QFrame::StyledPanel);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  // The stack index follows this order: 0 is welcome, 1 is country, 2 is details.
  // WizardPages::ShownPage selects pages by these indexes.
  for (QWidget* sheet : {TabSheet1, TabSheet2, TabSheet3}) PageControl1->addWidget(sheet);

  Image1 = new QLabel(TabSheet1);
  Image1->setGeometry(8, 0, 400, 300);
  Image1->setPixmap(WelcomePicture(devicePixelRatioF()));
  Label3 = new QLabel(QStringLiteral("   WELCOME TO ALMAQUIN SETUP   "), TabSheet1);
  Label3->setFont(ArialOfHeight(12, true));
  Label3->setAutoFillBackground(true);
  QPalette red = Label3->palette();
  red.setColor(QPalette::Window, Qt::red);
  red.setColor(QPalette::WindowText, Qt::white);
  Label3->setPalette(red);
  Label3->move(192, 208);
  // The size is set after the text, so the red band spans the text and its padding spaces.
  Label3->adjustSize();
  Label1 =
      WrappedLabel(TabSheet1,
                   QStringLiteral("This program installs Almaquin and creates an icon in Start "
                                  "Menu. Please read License information contained in "
                                  "Readme.1st before using the software."),
                   QRect(192, 232, 201, 65));

  GroupBox1 = new QGroupBox(QStringLiteral("Select Your Country"), TabSheet2);
  GroupBox1->setGeometry(136, 16, 265, 73);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setGeometry(24, 32, 217, ComboBox1->sizeHint().height());
  // Index 0 is the one InstallStep reads as the U.S.A. choice.
  ComboBox1->addItems({QStringLiteral("U.S.A."), QStringLiteral("Other")});
  Label2 = WrappedLabel(
      TabSheet2,
      QStringLiteral("Selecting U.S.A. a base configuration file containing  United States public "
                     "holidays will be created. Otherwise select \"Other\" and setup holidays "
                     "later in Options menu of the application."),
      QRect(136, 120, 265, 73));
  Label5 = WrappedLabel(TabSheet2,
                        QStringLiteral("Almaquin is able to show you fixed recurrences (like 25 "
                                       "December), moveable recurrences (like first Sunday of "
                                       "May) and Easter related recurrences."),
                        QRect(136, 200, 265, 65));

  GroupBox2 = new QGroupBox(QStringLiteral("Installation Details"), TabSheet3);
  GroupBox2->setGeometry(136, 16, 265, 113);
  CheckBox2 = new QCheckBox(QStringLiteral("Run automatically at Windows Startup"), GroupBox2);
  CheckBox2->setGeometry(24, 48, 225, 17);
  Label4 = WrappedLabel(TabSheet3,
                        QStringLiteral("Select options above and press \"Install\" button to "
                                       "install Almaquin. "),
                        QRect(136, 152, 265, 49));
  Label6 = WrappedLabel(
      TabSheet3,
      QStringLiteral("A menu item named \"Almaquin\" will be created in Start Menu. To uninstall "
                     "Almaquin select the item \"Almaquin\" in the section Add/Remove of the "
                     "Control Panel. "),
      QRect(136, 208, 265, 57));

  // The buttons are created after the page stack, so as later siblings they are drawn above it
  // where they overlap.
  Button1 = Button(this, QStringLiteral("&Back"), 184);
  Button2 = Button(this, QStringLiteral("&Next"), 264);
  Button3 = Button(this, QStringLiteral("&Cancel"), 344);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
}

void TForm1::FormCreate() {
  pages_ = WizardPages();
  ComboBox1->setCurrentIndex(0);
  ExeDir = environment_.ExeDir;
  // A value of 0 means no installer library was found; FormShow reports it.
  InstallerDll = InstallerDllIn(environment_.SystemDir);
  ShowPages();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // showEvent runs on every show, so centring the window and the library check happen only the
  // first time.
  if (shown_) return;
  shown_ = true;
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  // After the window is up, as the message belongs in front of it.
  QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
  // When a library was found, nothing is shown. Otherwise the error comes first and the wizard
  // then closes.
  if (InstallerDll != 0) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Windows Dll not found"),
                  QStringLiteral("Setup requires setupx.dll or setupapi.dll"), QMessageBox::Ok,
                  this);
  box.exec();
  close();
}

void TForm1::ShowPages() {
  PageControl1->setCurrentIndex(pages_.ShownPage);
  Button1->setVisible(pages_.BackVisible);
  Button2->setText(QString::fromStdString(pages_.NextCaption));
}

void TForm1::Button1Click() {
  BackClicked(pages_);
  ShowPages();
}

void TForm1::Button2Click() {
  const NextOutcome outcome = NextClicked(pages_);
  ShowPages();
  // The page state left by NextClicked is shown before installing, so it stays visible even when
  // installing fails.
  if (outcome == NextOutcome::InstallPressed) InstallStep();
}

void TForm1::Button3Click() {
  close();
}

void TForm1::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Almaquin Setup"), text, QMessageBox::Ok,
                  this);
  box.exec();
}

void TForm1::InstallStep() {
  std::string command;
  try {
    // A failed preparation is shown and the wizard stays open for another try.
    command = PrepareInstallation(ComboBox1->currentIndex() == 0, CheckBox2->isChecked(),
                                  environment_.DriveRoot);
  } catch (const std::exception& fault) {
    ShowError(QString::fromLocal8Bit(fault.what()));
    return;
  }
  // A start that fails is told rather than taken for an installation.
  std::string why;
  // When no call can be made, why holds the reason. Passing reason to StartDetached lets a failed
  // start replace it with its own.
  const auto call = ProgramCallOf(command, environment_.SystemDir, environment_.DriveRoot, &why);
  QString reason = QString::fromLocal8Bit(why);
  if (!call || !environment_.StartDetached(*call, &reason)) {
    ShowError(QStringLiteral("The installer could not be started: %1").arg(reason));
    return;
  }
  // The wizard closes only after the installer has actually started.
  close();
}
