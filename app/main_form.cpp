/*
 * Builds and runs the calendar's main window: the constructor lays out a fixed-size client of
 * absolute-positioned menus, tool bar, panels and pictures, then FormCreate loads the
 * configuration, selects today, fills the reminders and starts the sync. Faults met before the
 * window is up are kept as texts in pendingErrors_ and shown once the first show has gone through
 * FormShow. Each tool button and its menu item call one shared operation. At the end, the
 * destructor removes the application-wide F1 filter and FormDestroy stops the save retries and the
 * sync, keeps a note being typed, does the last save and reports any merge with another program's
 * changes.
 */
#include "main_form.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <exception>
#include <optional>

#include "about_dialog.h"
#include "ansi_text.h"
#include "controls.h"
#include "engine.h"
#include "file_io.h"
#include "help.h"
#include "leftover_files.h"
#include "note_versions.h"
#include "notes_journal.h"
#include "recover_notes_dialog.h"
#include "options_dialog.h"
#include "place_dialog.h"
#include "orderly_end.h"
#include "pictures.h"
#include "save_retry.h"
#include "shell_open.h"
#include "sound_player.h"
#include "sync_controller.h"
#include "sync_dialog.h"

namespace {

// The client has a fixed size, and every control below is placed on it in absolute pixels, so a
// change here means moving their geometries too.
constexpr int ClientWidth = 478;
constexpr int ClientHeight = 323;
// Every tool button is 30 by 22, and a gap or divider is 8 wide at the same height, so the bar's
// row keeps one height.
constexpr int ToolButtonWidth = 30;
constexpr int ToolButtonHeight = 22;
constexpr int ToolSeparatorWidth = 8;

// A sunken, one-pixel panel for the status row. An empty hint, as Panel3 gets, gives it no
// tooltip.
QFrame* LoweredPanel(QWidget* parent, const char* name, QRect geometry, const QString& hint) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setGeometry(geometry);
  panel->setToolTip(hint);
  return panel;
}

// A 16 by 16 picture placed 2 pixels inside the panel's border.
QLabel* PanelImage(QFrame* panel, const char* name) {
  auto* image = new QLabel(panel);
  image->setObjectName(QLatin1String(name));
  image->setGeometry(2, 2, 16, 16);
  return image;
}

// The label starts at x 24, right of the 16-pixel picture and a gap. Its right edge is at 24 + 129
// = 153, inside a 158-wide panel.
QLabel* PanelLabel(QFrame* panel, const char* name) {
  auto* label = new QLabel(panel);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(24, 2, 129, 16);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

// ProgramFolder and Pictures are left empty here. FormCreate then reads the configuration from the
// program's own folder, and CreatePictures draws its own pictures.
FormEnvironment SystemEnvironment(SoundPlayer* player) {
  FormEnvironment env;
  env.Today = QDate::currentDate();
  env.FontFamilies = QFontDatabase::families();
  env.Player = player;
  env.OpenFile = OpenWithDesktop;
  return env;
}

// The order matters: CreatePictures sets icons on the tool buttons, images and speed buttons, so
// those must exist first. FormCreate comes last because it fills and draws into the finished
// controls.
TForm1::TForm1(FormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), env_(std::move(environment)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Almaquin - "));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Tahoma is asked for whether or not it is installed. FormShow is where a missing Tahoma stops
  // the program.
  setFont(TahomaOfPoints(8));
  SetHelpContext(this, MainHelpContext);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Client"));
  client->setFixedSize(ClientWidth, ClientHeight);
  setCentralWidget(client);
  CreateMenus();
  CreateToolBar();
  CreatePanels();
  CreatePictures(devicePixelRatioF());
  SetUpKeyboardAndAccessibility();
  // With the client fixed, this makes the window exactly the client plus the menu bar, and the
  // user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The filter is installed on the application, not the window, so an F1 pressed in any widget
  // reaches eventFilter. The destructor removes it before FormDestroy runs.
  qApp->installEventFilter(this);

  FormCreate();
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  FormDestroy();
}

// Builds the image lists and control icons for a pixel ratio, preferring pictures drawn ahead on
// another thread.
void TForm1::CreatePictures(qreal ratio) {
  std::optional<FormPictures> pictures;
  // The future is used at most once, because it is cleared below. Later calls, made on a change of
  // screen, always draw.
  if (env_.Pictures.valid()) {
    try {
      // get() rethrows any exception from the drawing thread. Pictures drawn at a different ratio,
      // such as 1.0 ready for a window at 2.0, are passed over and drawn here.
      if (env_.Pictures.get().Ratio == ratio) pictures = env_.Pictures.get();
    } catch (const std::exception&) {
      // The other thread could not draw them: they are drawn here.
    }
    env_.Pictures = {};  // a later change of screen draws at the new ratio
  }
  if (!pictures) pictures = DrawFormPictures(ratio);

  // Nine tool-bar pictures, indexed by the "Picture" property that CreateToolBar gives each button
  // (0 to 8).
  for (int i = 0; i < 9; ++i) {
    ImageList1[i] = QPixmap::fromImage(pictures->ToolBar[i]);
    ImageList2[i] = QPixmap::fromImage(pictures->ToolBarHot[i]);
  }
  for (int code = 0; code < 8; ++code) ImageList3[code] = QPixmap::fromImage(pictures->Moon[code]);
  for (int quarter = 0; quarter < 4; ++quarter)
    ImageList4[quarter] = QPixmap::fromImage(pictures->Quarter[quarter]);
  for (int on = 0; on < 2; ++on) ImageList5[on] = QPixmap::fromImage(pictures->DaylightSaving[on]);

  // The gaps and dividers are plain widgets or frames, not tool buttons, so only the nine real
  // buttons get icons. The hot picture is the Active mode, which is shown while the pointer is
  // over the button.
  for (QToolButton* button : ToolBar1->findChildren<QToolButton*>()) {
    const int picture = button->property("Picture").toInt();
    QIcon icon;
    icon.addPixmap(ImageList1[picture], QIcon::Normal);
    icon.addPixmap(ImageList2[picture], QIcon::Active);
    button->setIcon(icon);
  }
  Image1->setPixmap(QPixmap::fromImage(pictures->Sunrise));
  Image2->setPixmap(QPixmap::fromImage(pictures->Sunset));
  SpeedButton1->setIcon(QIcon(QPixmap::fromImage(pictures->SaveNote)));
  SpeedButton2->setIcon(QIcon(QPixmap::fromImage(pictures->DiscardNote)));
}

// Builds the three menus. The order of the item calls is the order on screen.
void TForm1::CreateMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(MainMenu1);

  // Every menu gets MenuHelpContext, so F1 pressed in an open menu finds the menu topic through
  // ActiveHelpContext.
  auto menu = [this](const char* name, const QString& caption) {
    QMenu* m = MainMenu1->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    SetHelpContext(m, MenuHelpContext);
    return m;
  };
  // Each item connects its triggered signal straight to a member of this window.
  auto item = [this](QMenu* m, const char* name, const QString& caption, void (TForm1::*click)()) {
    QAction* action = m->addAction(caption);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, click);
    return action;
  };
  auto separator = [](QMenu* m, const char* name) {
    QAction* action = m->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
  };

  date = menu("date", QStringLiteral("&Date"));
  by = item(date, "by", QStringLiteral("Bac&k one Year"), &TForm1::byClick);
  bm = item(date, "bm", QStringLiteral("&Back one Month"), &TForm1::bmClick);
  now = item(date, "now", QStringLiteral("&Now"), &TForm1::nowClick);
  fm = item(date, "fm", QStringLiteral("&Forward one Month"), &TForm1::fmClick);
  fy = item(date, "fy", QStringLiteral("Forwar&d one Year"), &TForm1::fyClick);
  N1 = separator(date, "N1");
  sy = item(date, "sy", QStringLiteral("Select &Year..."), &TForm1::syClick);
  // Added after the designed items: the window can be closed without the window manager.
  N4 = separator(date, "N4");
  quit = item(date, "quit", QStringLiteral("&Quit"), &TForm1::quitClick);
  // Ctrl+Q reaches quitClick, which asks about an unsaved note before closing.
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  tools = menu("tools", QStringLiteral("&Tools"));
  exhtml = item(tools, "exhtml", QStringLiteral("&Export HTML"), &TForm1::exhtmlClick);
  exical = item(tools, "exical", QStringLiteral("Export &iCalendar..."), &TForm1::exicalClick);
  N3 = separator(tools, "N3");
  opt = item(tools, "opt", QStringLiteral("&Options..."), &TForm1::optClick);
  findnotes =
      item(tools, "findnotes", QStringLiteral("&Find in Notes..."), &TForm1::findnotesClick);
  findnotes->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  syncnotes = item(tools, "syncnotes", QStringLiteral("S&ynchronise Notes..."),
                   &TForm1::syncnotesClick);
  recovernotes = item(tools, "recovernotes", QStringLiteral("&Recover Notes..."),
                      &TForm1::recovernotesClick);
  placeholidays = item(tools, "placeholidays", QStringLiteral("&Place and Holidays..."),
                       &TForm1::placeholidaysClick);
  placeholidays->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

  help = menu("help", QStringLiteral("&Help"));
  cont = item(help, "cont", QStringLiteral("&Contents"), &TForm1::contClick);
  N2 = separator(help, "N2");
  about = item(help, "about", QStringLiteral("&About..."), &TForm1::aboutClick);
}

// The tool bar sits inside a plain frame at absolute geometry, not in the main window's tool-bar
// area, so it cannot move or float.
void TForm1::CreateToolBar() {
  CoolBar1 = new QFrame(centralWidget());
  CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
  CoolBar1->setGeometry(0, 0, ClientWidth, 30);

  // The cool bar's one band is 474 wide from x = 2; the tool bar fills its right part.
  ToolBar1 = new QToolBar(CoolBar1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // x 15 plus width 461 ends at 476, the right end of the band that runs 474 wide from x 2.
  ToolBar1->setGeometry(15, 2, 461, 26);
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  ToolBar1->layout()->setContentsMargins(2, 2, 2, 2);
  ToolBar1->layout()->setSpacing(0);

  // Only the picture index is stored here. The icon comes later from CreatePictures, which reads
  // the "Picture" property back.
  auto button = [this](const char* name, const QString& hint, int picture,
                       void (TForm1::*click)()) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(ToolButtonWidth, ToolButtonHeight);
    b->setProperty("Picture", picture);
    connect(b, &QToolButton::clicked, this, click);
    ToolBar1->addWidget(b);
    return b;
  };
  // A gap is either a sunken vertical line or a blank widget. Both are 8 by 22, so swapping one
  // for the other keeps the buttons' positions.
  auto gap = [this](const char* name, bool divider) {
    QWidget* w;
    if (divider) {
      auto* line = new QFrame(ToolBar1);
      line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
      w = line;
    } else {
      w = new QWidget(ToolBar1);
    }
    w->setObjectName(QLatin1String(name));
    w->setFixedSize(ToolSeparatorWidth, ToolButtonHeight);
    ToolBar1->addWidget(w);
    return w;
  };

  // The order of the calls sets the left-to-right order, not the names' numbers: Today
  // (ToolButton4) sits between ToolButton2 and ToolButton5, and ToolButton3 comes after
  // ToolButton5.
  ToolButton1 =
      button("ToolButton1", QStringLiteral("Back one year"), 0, &TForm1::ToolButton1Click);
  ToolButton2 =
      button("ToolButton2", QStringLiteral("Back one month"), 1, &TForm1::ToolButton2Click);
  ToolButton4 = button("ToolButton4", QStringLiteral("Today"), 2, &TForm1::ToolButton4Click);
  ToolButton5 =
      button("ToolButton5", QStringLiteral("Forward one month"), 3, &TForm1::ToolButton5Click);
  ToolButton3 =
      button("ToolButton3", QStringLiteral("Forward one year"), 4, &TForm1::ToolButton3Click);
  ToolButton6 = gap("ToolButton6", false);
  ToolButton7 =
      button("ToolButton7", QStringLiteral("Select year..."), 5, &TForm1::ToolButton7Click);
  ToolButton8 = gap("ToolButton8", true);
  ToolButton12 =
      button("ToolButton12", QStringLiteral("Export HTML"), 8, &TForm1::ToolButton12Click);
  ToolButton10 = gap("ToolButton10", true);
  ToolButton9 = button("ToolButton9", QStringLiteral("Options..."), 6, &TForm1::ToolButton9Click);
  ToolButton13 = gap("ToolButton13", false);
  ToolButton11 = button("ToolButton11", QStringLiteral("Help"), 7, &TForm1::ToolButton11Click);
}

// Places the month grid, the reminders, the day text, the note editor and the status row on the
// client.
void TForm1::CreatePanels() {
  QWidget* client = centralWidget();

  Panel6 = new QFrame(client);
  Panel6->setObjectName(QStringLiteral("Panel6"));
  Panel6->setGeometry(4, 32, 158, 172);
  Panel6->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel6->setLineWidth(1);
  Panel6->setAutoFillBackground(true);
  FollowPalette();

  PaintBox1 = new PaintBox(Panel6);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  // At the origin of the panel's client area, inside its border and border width.
  const int inset = Panel6->frameWidth() + 1;
  PaintBox1->setGeometry(inset, inset, GridWidth, GridHeight);
  // The paint box does no drawing of its own: painting and clicks are passed back to the window's
  // methods.
  PaintBox1->OnPaint = [this](QPainter& canvas) { PaintBox1Paint(canvas); };
  PaintBox1->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                  int y) { PaintBox1MouseDown(button, shift, x, y); };

  Memo3 = new QPlainTextEdit(client);
  Memo3->setObjectName(QStringLiteral("Memo3"));
  Memo3->setGeometry(4, 210, 158, 87);
  Memo3->setReadOnly(true);

  Panel5 = new QWidget(client);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  Panel5->setGeometry(168, 32, 305, 265);
  auto* column = new QVBoxLayout(Panel5);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Panel5's column holds RichEdit1 at a fixed 172, a 6-pixel splitter, and Memo2 with stretch 1,
  // which takes the rest: 265 - 172 - 6 = 87 pixels.
  RichEdit1 = new QTextEdit(Panel5);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setFixedHeight(172);
  column->addWidget(RichEdit1);

  Splitter1 = new TopSplitter(Panel5, RichEdit1);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setFixedHeight(6);
  column->addWidget(Splitter1);

  Memo2 = new Memo(Panel5);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  column->addWidget(Memo2, 1);
  // QPlainTextEdit emits textChanged for text set by code as well as for typing, so Memo2Change
  // also runs when a note is shown.
  connect(Memo2, &QPlainTextEdit::textChanged, this, &TForm1::Memo2Change);
  connect(Memo2, &Memo::DoubleClicked, this, &TForm1::Memo2DblClick);

  Panel1 =
      LoweredPanel(client, "Panel1", {4, 302, 158, 20}, QStringLiteral("Sunrise: when and where"));
  Image1 = PanelImage(Panel1, "Image1");
  Label1 = PanelLabel(Panel1, "Label1");

  Panel2 =
      LoweredPanel(client, "Panel2", {168, 302, 159, 20}, QStringLiteral("Sunset: when and where"));
  Image2 = PanelImage(Panel2, "Image2");
  Label2 = PanelLabel(Panel2, "Label2");

  // No hint is given to this panel here.
  Panel3 = LoweredPanel(client, "Panel3", {330, 302, 20, 20}, QString());
  Image3 = PanelImage(Panel3, "Image3");
  Panel4 = LoweredPanel(client, "Panel4", {352, 302, 20, 20}, QStringLiteral("Moon phase"));
  Image4 = PanelImage(Panel4, "Image4");

  // The save and discard buttons are made hidden, and their icons come later from CreatePictures.
  auto speedButton = [client](const char* name, QRect geometry, const QString& hint) {
    auto* b = new QToolButton(client);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    b->hide();
    return b;
  };
  SpeedButton1 =
      speedButton("SpeedButton1", {400, 302, 25, 20}, QStringLiteral("Save note changes"));
  SpeedButton2 =
      speedButton("SpeedButton2", {432, 302, 25, 20}, QStringLiteral("Discard note changes"));
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);

  // In the free space between the Moon and the note's buttons.
  SyncIndicator = new QLabel(client);
  SyncIndicator->setObjectName(QStringLiteral("SyncIndicator"));
  SyncIndicator->setGeometry(376, 302, 20, 20);
  SyncIndicator->setAlignment(Qt::AlignCenter);
  SyncIndicator->setAccessibleName(QStringLiteral("Notes sync"));
  // Hidden until ShowSyncStatus finds the sync enabled.
  SyncIndicator->hide();
}

// Loads everything the window shows. Each storage fault is kept for later instead of ending the
// start-up.
void TForm1::FormCreate() {
  // Sound needs a player and at least one output device. PlaySound checks only this flag, so a
  // null Player is never reached.
  SoundAvailable = env_.Player != nullptr && env_.Player->OutputDeviceCount() != 0;
  // Only an exact family name "Tahoma" counts. An empty family list leaves the font missing, and
  // FormShow then closes the window.
  FontMissing = true;
  for (const QString& family : env_.FontFamilies) {
    if (family == QLatin1String("Tahoma")) FontMissing = false;
  }
  // An empty ProgramFolder means the running program's own folder. A FileError is turned into text
  // and waits in pendingErrors_ until the window is shown.
  try {
    if (env_.ProgramFolder.empty())
      LoadConfiguration();
    else
      LoadConfigurationFrom(env_.ProgramFolder);
  } catch (const FileError& error) {
    pendingErrors_.push_back(TextOfBytes(error.what()));
  }
  RemoveLeftoverSaves();  // of earlier runs that were killed in the middle of a save
  for (const std::string& file : RecoveredNotesFiles())
    pendingErrors_.push_back(
        QStringLiteral("Notes that Almaquin could not save when it last ended are in \"%1\". "
                       "It is a notes file: copy the notes you want from it with a text editor, "
                       "then move or delete it.")
            .arg(TextOfBytes(file)));
  // Today comes from the environment, so a test can fix the date for the whole run.
  Selection.TodayDay = env_.Today.day();
  Selection.TodayMonth = env_.Today.month();
  Selection.TodayYear = env_.Today.year();
  Selection.TodayIndex = DayIndexOf(Selection.TodayDay, Selection.TodayMonth);
  // Only in December is next year's first week loaded, since the week ahead from a late December
  // day runs into January of the next year.
  if (Selection.TodayMonth == 12) {
    try {
      LoadNextYearFirstWeek(Selection.TodayYear);
    } catch (const FileError& error) {
      pendingErrors_.push_back(TextOfBytes(error.what()));
    }
  }
  try {
    SelectDate(Selection.TodayDay, Selection.TodayMonth, Selection.TodayYear);
  } catch (const FileError& error) {
    pendingErrors_.push_back(TextOfBytes(error.what()));
  }
  // Upcoming notes and reminders are filled after the selected date is loaded. The month bitmap is
  // made at the window's current ratio, which FollowScreenRatio later compares against.
  FillUpcomingNotes();
  ShowReminders();
  CreateMonthBitmap(devicePixelRatioF());
  UpdateDisplay();
  // The sync starts last, after the selected year's notes are in memory, so its signals find a
  // ready window. FormDestroy deletes it explicitly, before the last save.
  Sync = new SyncController(this);
  connect(Sync, &SyncController::StatusChanged, this, &TForm1::ShowSyncStatus);
  connect(Sync, &SyncController::NotesReceived, this, &TForm1::SyncNotesReceived);
  Sync->Start();
}

// The isHidden check runs the start-up checks only on a show from hidden. If FormShow fails, the
// window is never shown, because FormShow has already called close().
void TForm1::setVisible(bool visible) {
  if (visible && isHidden()) {
    adjustSize();
    CenterOnScreen(this);
    if (!FormShow()) return;
  }
  QMainWindow::setVisible(visible);
  // Runs after the show, when a native window handle can exist. FollowScreenRatio itself returns
  // if there is none.
  if (visible) FollowScreenRatio();
}

// Returns false after closing the window when Tahoma is missing. Otherwise it schedules the
// start-up errors.
bool TForm1::FormShow() {
  if (FontMissing) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fatal Error"),
                    QStringLiteral("Required font not found: Tahoma"), QMessageBox::Ok);
    FitTitle(box);
    box.exec();
    close();
    return false;
  }
  // A zero-delay timer runs after the event loop has shown the window, so ShowError finds it
  // visible and parents each box to it.
  if (!pendingErrors_.empty()) QTimer::singleShot(0, this, &TForm1::ShowPendingErrors);
  return true;
}

// An end that nobody asked for here (a signal, the session's end) finds a note being
// typed: nobody said save, so it does not go into the notes file, but it is not lost
// either: it goes to a recovery file with the year's other notes.
void TForm1::KeepNoteBeingTyped() {
  // Nothing is kept when there is no unsaved edit, when the user asked for the end (quitClick has
  // already dealt with the note), or when the selected year's notes are unreadable.
  if (NoteClean || !EndingWithoutUser() || Selection.SelYear == UnreadableNotesYear) return;
  const std::string typed = TrimTrailingBlanks(BytesOfText(Memo2->LinesText()));
  NoteStct& slot = DayNotes[Selection.SelIndex];
  // Text that matches the stored note, after trailing blanks are trimmed, has nothing new to keep.
  if (typed == slot.Text) return;
  // The typed text goes into the slot only while the recovery file is written, with flag 0 for
  // empty text and 1 otherwise. The stored note is put back afterwards, so the last save does not
  // write unsaved text into the notes file.
  const NoteStct stored = slot;
  slot = {typed.empty() ? 0 : 1, typed};
  try {
    const std::string kept = WriteRecoveryNotes(Selection.SelYear);
    // Written to stderr, as no user may be there to see a box.
    std::fprintf(stderr, "Almaquin: the note being typed for %d-%02d-%02d is kept, unsaved, in \"%s\".\n",
                 Selection.SelYear, Selection.SelMonth, Selection.SelDay, kept.c_str());
  } catch (const FileError& error) {
    std::fprintf(stderr, "Almaquin: %s\nThe note being typed is lost.\n", error.what());
  }
  slot = stored;
}

// Stops the save retries and the sync, then does the last save, before the window's controls go
// away.
void TForm1::FormDestroy() {
  // The days whose save waits are in memory: the last save below writes them.
  if (saveRetryTimer_ != nullptr) saveRetryTimer_->stop();
  // A sync in flight ends before the notes are written for the last time.
  delete Sync;
  Sync = nullptr;
  // The month bitmap is released before the last save.
  monthBitmap_ = QPixmap();
  KeepNoteBeingTyped();
  try {
    // The shutdown save is tried again while the folder is busy. A FileError that still comes out
    // means the notes did not reach their file.
    SaveRetryingWhileBusy([] { ShutdownEngine(); });
  } catch (const FileError& error) {
    // The notes go to a recovery file whether or not anyone is there to be told.
    const std::string kept = KeepUnsavedNotes(Selection.SelYear, error.what());
    if (!EndingWithoutUser()) {
      // The window is going away: the box stands on its own.
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                      TextOfBytes(error.what()) + QStringLiteral("\n\n") + TextOfBytes(kept),
                      QMessageBox::Ok);
      FitTitle(box);
      box.exec();
    }
  }
  // Comes after the last save, which may itself be the one that merged the file with another
  // program's changes.
  TellMergedNotes();
}

// Swapping empties pendingErrors_ before any box opens, so the loop runs over a list that nothing
// else can change.
void TForm1::ShowPendingErrors() {
  std::vector<QString> errors;
  errors.swap(pendingErrors_);
  for (const QString& text : errors) ShowError(text);
}

// The box is parented to the window only while it is visible. At start-up or at the end it stands
// alone.
void TForm1::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                  isVisible() ? this : nullptr);
  FitTitle(box);
  box.exec();
}

// An empty file name means no save merged anything. According to the header, this message is given
// once.
void TForm1::TellMergedNotes() {
  const MergedNotes merge = TakeMergedNotes();
  if (merge.File.empty()) return;
  QString text = QStringLiteral("The notes file \"%1\" was changed by another program while "
                                "Almaquin had it open. Its notes and those saved here are "
                                "merged; a day changed on both sides keeps both texts, the one saved here "
                                "first.")
                     .arg(TextOfBytes(merge.File));
  if (!merge.RemovedDays.empty()) {
    QStringList days;
    // Each removed day index becomes "day month". Two days, for example, read "2 days removed by
    // the other program: 3 March, 9 May." Exactly one day takes the singular wording.
    for (const int k : merge.RemovedDays) {
      int day = 0, month = 0;
      DateOfDayIndex(k, day, month);
      days << QStringLiteral("%1 %2").arg(day).arg(QLatin1String(MonthNames[month]));
    }
    text += (days.size() == 1 ? QStringLiteral("\n\n1 day removed by the other program: ")
                              : QStringLiteral("\n\n%1 days removed by the other program: ")
                                    .arg(days.size())) +
            days.join(QStringLiteral(", ")) +
            QStringLiteral(".\nTheir notes are kept in the journal \"%1\" and can be put back "
                           "with Tools > Recover Notes...")
                .arg(TextOfBytes(JournalFileOf(FollowLinks(merge.File))));
  }
  // Nobody may be there at an end that the system asked for.
  if (EndingWithoutUser()) {
    std::fprintf(stderr, "Almaquin: %s\n", text.toLocal8Bit().constData());
    return;
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("Almaquin"), text, QMessageBox::Ok,
                  isVisible() ? this : nullptr);
  box.exec();
}

// An empty file name is a sound that is not set, and it plays nothing.
void TForm1::PlaySound(const std::string& fileName) {
  if (SoundAvailable && !fileName.empty()) env_.Player->PlayAsync(fileName);
}

void TForm1::FollowScreenRatio() {
  QWindow* window = windowHandle();
  // The "FollowsRatio" property on the QWindow keeps each later show from connecting a second
  // handler.
  if (window == nullptr || window->property("FollowsRatio").toBool()) return;
  window->setProperty("FollowsRatio", true);
  connect(window, &QWindow::screenChanged, this, [this] {
    // A move to a screen with the same ratio does nothing. A move from 1.0 to 2.0 redraws the
    // pictures and the month, then repaints the grid.
    if (devicePixelRatioF() == bitmapRatio_) return;
    CreatePictures(devicePixelRatioF());
    CreateMonthBitmap(devicePixelRatioF());
    UpdateDisplay();
    PaintBox1->update();
  });
}

// F1 in any widget of the application opens help at that widget's context, or the contents when
// the context is 0. The key is consumed, so F1 goes no further.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    const int context = ActiveHelpContext(qobject_cast<QWidget*>(watched));
    if (context != 0)
      ::ShowHelpContext(this, TextOfBytes(HelpFile), context);
    else
      ::ShowHelpContents(this, TextOfBytes(HelpFile));
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Commands: a tool button and its menu item share one operation; only the tool buttons
// play the tool-bar sound, before the operation.

void TForm1::ToolButton1Click() {
  // The sound is started before the operation runs.
  PlaySound(Settings.TBarSnd);
  PreviousYear();
}
void TForm1::ToolButton2Click() {
  PlaySound(Settings.TBarSnd);
  PreviousMonth();
}
void TForm1::ToolButton4Click() {
  PlaySound(Settings.TBarSnd);
  GoToday();
}
void TForm1::ToolButton5Click() {
  PlaySound(Settings.TBarSnd);
  NextMonth();
}
void TForm1::ToolButton3Click() {
  PlaySound(Settings.TBarSnd);
  NextYear();
}
void TForm1::ToolButton7Click() {
  PlaySound(Settings.TBarSnd);
  ChooseYear();
}
void TForm1::ToolButton12Click() {
  PlaySound(Settings.TBarSnd);
  ExportMonthHtml();
}
void TForm1::ToolButton9Click() {
  PlaySound(Settings.TBarSnd);
  OpenOptionsDialog();
}
// Help is the one tool button without a sound.
void TForm1::ToolButton11Click() {
  ShowHelpFinder();
}

void TForm1::byClick() {
  PreviousYear();
}
void TForm1::bmClick() {
  PreviousMonth();
}
void TForm1::nowClick() {
  GoToday();
}
void TForm1::fmClick() {
  NextMonth();
}
void TForm1::fyClick() {
  NextYear();
}
void TForm1::syClick() {
  ChooseYear();
}
void TForm1::exhtmlClick() {
  ExportMonthHtml();
}
void TForm1::optClick() {
  OpenOptionsDialog();
}
void TForm1::contClick() {
  ShowHelpFinder();
}
void TForm1::aboutClick() {
  ShowAboutBox();
}
// Closing ends the program as the close box does: FormDestroy writes the notes.
void TForm1::quitClick() {
  // A note being typed is not dropped by a keystroke meant for the window.
  if (!NoteClean) {
    // Save is the default button. Cancel keeps the window open. Save and Discard run the same code
    // as the note's two status-row buttons before the close.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Almaquin"),
                    QStringLiteral("Save the note being typed before Almaquin ends?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Save)
      SpeedButton1Click();
    else
      SpeedButton2Click();
  }
  // close() leads to the destructor, whose FormDestroy does the last save.
  close();
}

// The dialog works on its own copy of the file: nothing of the main window changes until
// the next start.
void TForm1::OpenOptionsDialog() {
  // Modal: the main window waits until the dialog is closed.
  TPagesDlg dialog(this);
  dialog.exec();
}

void TForm1::recovernotesClick() {
  OpenRecoverDialog();
}

void TForm1::OpenRecoverDialog() {
  // The dialog calls back for each text the user puts back, and the return value tells it whether
  // that put-back was saved.
  TRecoverDlg dialog(this, Selection.SelYear,
                     [this](int slot, const std::string& text) { return PutBackNote(slot, text); });
  dialog.exec();
}

// Refuses in three cases, each with a box: 29 February in a common year, an unsaved edit, and a
// change of year still waiting for the folder. Otherwise it selects the day, appends the text and
// saves.
bool TForm1::PutBackNote(int slot, const std::string& text) {
  int day = 0, month = 0;
  DateOfDayIndex(slot, day, month);
  // The day index has a slot for 29 February in every year. Putting one back into 2023, for
  // example, is refused.
  if (month == 2 && day == 29 && !IsLeapYear(Selection.SelYear)) {
    ShowError(QStringLiteral("%1 has no 29 February: the note cannot be put back there.")
                  .arg(Selection.SelYear));
    return false;
  }
  if (!NoteClean) {
    ShowError(QStringLiteral("A note is being typed: save it or discard it first."));
    return false;
  }
  // The window would still show the year it is leaving: the text would go to a day of it.
  if (dateChangeWaiting_) {
    ShowError(QStringLiteral("Almaquin is waiting to change the year: try again in a moment."));
    return false;
  }
  // Selects the day in the selected year, so DayNotes[Selection.SelIndex] below is that day's
  // note.
  ChangeDate(day, month, Selection.SelYear);
  // The day's note stays; the text comes back below it.
  const std::string& current = DayNotes[Selection.SelIndex].Text;
  // The texts are joined by "\r\n". A note "A" with "B" put back becomes "A\r\nB", and a day
  // without a note takes "B" alone.
  ShowNoteText(current.empty() ? text : current + "\r\n" + text);
  // A save that waits for a busy folder is told when it ends, failed or done.
  const bool saved = StoreNote() != NoteSaveOutcome::Failed;
  UpdateDisplay();
  PaintBox1->update();
  return saved;
}

void TForm1::placeholidaysClick() {
  OpenPlaceDialog();
}

// Like the Options dialog, it writes only the file: the next start shows the place.
void TForm1::OpenPlaceDialog() {
  TPlaceDlg dialog(this);
  dialog.exec();
}

void TForm1::syncnotesClick() {
  OpenSyncDialog();
}

void TForm1::OpenSyncDialog() {
  TSyncDlg dialog(this, Sync);
  dialog.exec();
}

void TForm1::ShowSyncStatus(const QString& text) {
  // Shown only while a sync controller exists and is enabled. Otherwise only the tooltip and the
  // accessible text change.
  SyncIndicator->setVisible(Sync != nullptr && Sync->Enabled());
  SyncIndicator->setToolTip(text);
  SyncIndicator->setAccessibleDescription(text);
  // A dot: green synced, blue busy, amber waiting or offline, red an error.
  QColor colour(0, 160, 0);
  // The tests run in order, so "Synchronising" is checked first. Any text other than these and
  // "Synced" is red, for example "Offline" is amber and "Conflict" is red.
  if (text.startsWith(QLatin1String("Synchronising")))
    colour = QColor(0, 0, 255);
  else if (text.startsWith(QLatin1String("Offline")) || text.endsWith(QLatin1String("waiting")))
    colour = QColor(224, 144, 0);
  else if (text != QLatin1String("Synced"))
    colour = QColor(255, 0, 0);
  // colour.name() gives "#rrggbb", which goes into the rich-text span that draws the dot.
  SyncIndicator->setText(QStringLiteral("<span style=\"color:%1\">\u25CF</span>").arg(colour.name()));
}

void TForm1::SyncNotesReceived(const std::set<int>& conflicts) {
  try {
    SaveYearNotes(Selection.SelYear);  // takes the file's new days; this copy's own changes win
  } catch (const FileError& error) {
    ShowError(TextOfBytes(error.what()));
  }
  // With no edit under way the whole display follows the new notes. During an edit only the grid
  // is redrawn.
  if (NoteClean) {
    UpdateDisplay();
  } else {
    DrawMonth();  // the grid follows; the note being edited stays as typed
  }
  PaintBox1->update();
  if (conflicts.empty()) return;
  QStringList days;
  for (const int day : conflicts)
    days << QLocale().toString(QDate(day / 10000, day / 100 % 100, day % 100), QLocale::ShortFormat);
  QMessageBox box(QMessageBox::Information, QStringLiteral("Almaquin"),
                  QStringLiteral("These notes were changed here and on another device at the same "
                                 "time; each now holds both texts, this device's first: %1")
                      .arg(days.join(QStringLiteral(", "))),
                  QMessageBox::Ok, isVisible() ? this : nullptr);
  box.exec();
}

void TForm1::ShowHelpFinder() {
  ::ShowHelpContents(this, TextOfBytes(HelpFile));
}

void TForm1::ShowAboutBox() {
  // Modal, parented to the main window.
  TADlg dialog(this);
  dialog.exec();
}
