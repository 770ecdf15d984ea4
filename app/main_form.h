// The calendar's main window: the month grid, the panels of the selected day, the note
// editor, the reminders of the coming week, the tool bar and the menus.
#pragma once

#include <QDate>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "date_steps.h"
#include "form_support.h"
#include "pictures.h"

class Memo;
class PaintBox;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;
class QPlainTextEdit;
class QTextEdit;
class QToolBar;
class QTimer;
class QToolButton;
class SoundPlayer;
class TFindDlg;
class SyncController;
class TopSplitter;

// What the main window takes from the system. The program passes the real ones
// (SystemEnvironment); tests pass their own folder, date, fonts, player and opener.
struct FormEnvironment {
  // The folder of the configuration, the notes and the exported pages, ending in '/';
  // empty for the running program's own folder.
  std::string ProgramFolder;
  QDate Today;  // the date taken as today for the whole run
  QStringList FontFamilies;
  SoundPlayer* Player = nullptr;                 // not owned; none means no sound device
  std::function<bool(const QString&)> OpenFile;  // the desktop's "open" of a file
  // The window's pictures, drawn ahead on another thread; used when their pixel ratio is
  // the window's. Without them the window draws its own.
  std::shared_future<FormPictures> Pictures;
};

FormEnvironment SystemEnvironment(SoundPlayer* player);

// Headings of the reminder slots 1..7 (slot 0 holds none).
extern const std::array<QString, 8> ReminderHeadings;

// Help context numbers of the help file.
inline constexpr int MainHelpContext = 1;
inline constexpr int MenuHelpContext = 7;
inline constexpr int AboutHelpContext = 9;
// The help topic of the iCalendar export (10 and 11 are the keyboard and screen readers).
inline constexpr int ICalendarHelpContext = 12;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(FormEnvironment environment, QWidget* parent = nullptr);
  ~TForm1() override;

  void setVisible(bool visible) override;

  // Logical size of the month bitmap: seven columns of 22, a title and a letter band of
  // 21 each over six rows of 21.
  static constexpr int GridWidth = 154;
  static constexpr int GridHeight = 168;

  // Controls, by the names the code knows them by (also their object names).
  QMenuBar* MainMenu1;
  QMenu *date, *tools, *help;
  QAction *by, *bm, *now, *fm, *fy, *N1, *sy;
  QAction *N4, *quit;  // Date > "Quit" (Ctrl+Q), after the other Date items
  QAction *exhtml, *N3, *opt;
  QAction* exical;         // Tools > "Export iCalendar...", after "Export HTML"
  QAction* findnotes;      // Tools > "Find in Notes...", Ctrl+F, after "Options..."
  QAction* syncnotes;      // Tools > "Synchronise Notes...", after "Find in Notes..."
  QAction* recovernotes;   // Tools > "Recover Notes...", after the items above
  QAction* placeholidays;  // Tools > "Place and Holidays...", Ctrl+L, after them
  QAction *cont, *N2, *about;
  QFrame* CoolBar1;
  QToolBar* ToolBar1;
  QToolButton *ToolButton1, *ToolButton2, *ToolButton4, *ToolButton5, *ToolButton3;
  QToolButton *ToolButton7, *ToolButton12, *ToolButton9, *ToolButton11;
  QWidget *ToolButton6, *ToolButton8, *ToolButton10, *ToolButton13;
  QFrame* Panel6;
  PaintBox* PaintBox1;
  QPlainTextEdit* Memo3;
  QWidget* Panel5;
  QTextEdit* RichEdit1;
  TopSplitter* Splitter1;
  Memo* Memo2;
  QFrame *Panel1, *Panel2, *Panel3, *Panel4;
  QLabel *Image1, *Image2, *Image3, *Image4;
  QLabel *Label1, *Label2;
  QToolButton *SpeedButton1, *SpeedButton2;
  // The sync's state in the status row, shown only while a server is set up.
  QLabel* SyncIndicator;
  SyncController* Sync = nullptr;

  // Pictures: tool bar normal and hot, Moon phases 0..7, grid quarter markers, daylight
  // saving off and on.
  std::array<QPixmap, 9> ImageList1, ImageList2;
  std::array<QPixmap, 8> ImageList3;
  std::array<QPixmap, 4> ImageList4;
  std::array<QPixmap, 2> ImageList5;

  // The month grid as last drawn; the paint box only copies it.
  const QPixmap& MonthBitmap() const { return monthBitmap_; }

  bool NoteClean = false;
  // The day's stored note when the edit under way began: a save finds it changed when
  // another writer (the sync, another copy, another program) changed the day meanwhile.
  std::string NoteEditBase;
  bool SoundAvailable = false;
  bool FontMissing = false;

  // Start-up and end.
  void FormCreate();
  bool FormShow();  // false when a fatal check closed the window
  void FormDestroy();

  // Month grid and navigation.
  void UpdateDisplay();
  void PaintBox1Paint(QPainter& canvas);
  void PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
  void GoToday();
  void NextMonth();
  void PreviousMonth();
  void NextYear();
  void PreviousYear();
  void ChooseYear();
  // The keyboard in the grid: arrows, Page Up/Down (with Ctrl a year), Home, Enter.
  bool PaintBox1KeyDown(int key, Qt::KeyboardModifiers shift);
  // What a screen reader says of the grid: the selected date and its facts.
  QString SelectedDayText() const;
  // The cell of a day of the shown month, in the grid's logical pixels.
  QRect DayCell(int day) const;
  // Gives the selected day the screen reader's focus while the grid has the focus.
  void AnnounceFocusedDay();
  // Tells the screen reader that a step found the end of the calendar: before 1583 when
  // `later` is false, after 9999 when it is true.
  void TellCalendarEnd(bool later);

  // Day panel and notes.
  void Memo2Change();
  void Memo2DblClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void MarkNoteModified();
  void MarkNoteClean();
  // Saved: the note reached its file. Waiting: the notes folder is busy (another copy holds
  // its lock, another program is still writing the file); the save is tried again from a
  // timer while the window goes on, and told when it ends. Failed: the note stays in
  // memory (the user is told) and is written by the next save, change of year or exit.
  enum class NoteSaveOutcome { Saved, Waiting, Failed };
  NoteSaveOutcome StoreNote();
  // True while a save waits for a busy notes folder.
  bool NoteSavePending() const { return pendingSave_.has_value(); }
  void ShowReminders();

  // Export.
  void ExportMonthHtml();
  void WriteMonthHtml();
  // Asks for a span of years and a file, and writes the span as an iCalendar file.
  void ExportICalendar();

  // Commands.
  void ToolButton1Click();
  void ToolButton2Click();
  void ToolButton3Click();
  void ToolButton4Click();
  void ToolButton5Click();
  void ToolButton7Click();
  void ToolButton9Click();
  void ToolButton11Click();
  void ToolButton12Click();
  void byClick();
  void bmClick();
  void nowClick();
  void fmClick();
  void fyClick();
  void syClick();
  void exhtmlClick();
  void optClick();
  void contClick();
  void aboutClick();
  void exicalClick();
  void quitClick();
  void findnotesClick();
  void syncnotesClick();
  void recovernotesClick();

  // The texts that left the notes, and the putting back of one into its day of the
  // selected year as a save of the user's, added below the day's note. False when it
  // was not saved (the user is told why).
  void OpenRecoverDialog();
  bool PutBackNote(int slot, const std::string& text);
  void placeholidaysClick();

  // The window that finds a note in any year; it stays open beside the calendar.
  void FindInNotes();
  TFindDlg* FindDlg() const { return findDlg_; }
  // A day chosen in that window: selected as a click on a day selects it.
  void SelectFoundDay(int day, int month, int year);

  void OpenSyncDialog();
  // A sync brought notes: the selected year is read again and shown, unless an edit is
  // under way; days that now hold two texts are named once.
  void SyncNotesReceived(const std::set<int>& conflicts);
  void ShowSyncStatus(const QString& text);

  void OpenOptionsDialog();
  void OpenPlaceDialog();
  void ShowHelpFinder();
  void ShowAboutBox();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A new palette (the desktop's colour scheme) redraws the month and recolours the texts.
  void changeEvent(QEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreatePanels();
  // Focus, tab order, keys and accessible names of the window's controls.
  void SetUpKeyboardAndAccessibility();
  void AnnounceSelectedDay();
  // The image lists and the pictures of the controls, drawn at the screen's pixel ratio.
  void CreatePictures(qreal ratio);
  void CreateMonthBitmap(qreal ratio);
  // The month's panel and the texts in the palette's colours, or the design's.
  void FollowPalette();
  void DrawMonth();
  void RefreshDayPanels();
  void ChangeDate(int day, int month, int year);
  // Plays the sound stored under a configuration key, when there is a device to play it.
  void PlaySound(const std::string& fileName);
  // The text of a storage fault, in a message box captioned "Error".
  void ShowError(const QString& text);
  // Tells, once, that a save merged the notes file with another program's changes.
  void TellMergedNotes();
  void ShowPendingErrors();
  void ShowNoteText(const std::string& text);
  void KeepNoteBeingTyped();
  void FollowScreenRatio();
  // The wait of a save that met a busy folder: queued, tried again, and ended (saved, or
  // failed with the error's text), told to the user unless a save of theirs tells it.
  void QueueNoteSave();
  void RetryPendingSave();
  void EndPendingSave(const std::optional<QString>& error, bool tell = true);

  FormEnvironment env_;
  QPixmap monthBitmap_;
  qreal bitmapRatio_ = 1;
  std::vector<QString> pendingErrors_;  // faults of the start-up, shown once the window is up
  bool destroyed_ = false;
  // The day names a screen reader was last told of, by day - 1, and the day it was told
  // is selected.
  std::vector<QString> announcedDays_;
  int announcedDay_ = 0;
  // The month (year * 100 + month) whose days the screen reader holds: each month has
  // days of its own, so that the 1st of the next month is a new item a reader speaks.
  int announcedMonth_ = 0;
  TFindDlg* findDlg_ = nullptr;  // made at its first use
  // The days whose saves wait for the notes folder, all of one year: each is told to the
  // sync once written. The wait ends at the deadline, which a further save moves on.
  struct PendingNoteSave {
    int Year = 0;
    std::vector<std::pair<int, int>> Days;  // month, day
    std::chrono::steady_clock::time_point Deadline;
  };
  std::optional<PendingNoteSave> pendingSave_;
  // A change of year waiting for the notes folder, and the date it goes to.
  bool dateChangeWaiting_ = false;
  CalendarDate wantedDate_;
  QTimer* saveRetryTimer_ = nullptr;
};

// The selected month's day as a screen reader says it: weekday, date, recurring days,
// "holiday", "note" and the Moon's phase; empty for a day the month does not have.
QString DayFactsText(int day);
// A date as the windows say it: "Saturday 25 December 1999".
QString SpokenDate(int day, int month, int year);
