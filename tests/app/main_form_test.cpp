// The main window: start-up and end, layout, tool bar and menus, sounds, help contexts,
// the missing font and the faults met during start-up.
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>
#include <future>

#include "about_dialog.h"
#include "form_fixture.h"
#include "help.h"
#include "options_dialog.h"
#include "select_year_dialog.h"

// This registration lets `std::vector<std::string>` be a QTest data column read back by QFETCH.
Q_DECLARE_METATYPE(std::vector<std::string>)

class MainFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormFixture> fx;

  // Each sound key names the file played for one kind of event. The 2025 notes fall on 29 and 31
  // December, and the 2026 note falls on 2 January.
  void WriteFixture() {
    fx->folder.Write("Almaquin.ini",
                     FormFixture::CrLf({"TBarSnd=tbar.wav", "CalSnd=cal.wav", "NotesSnd=notes.wav",
                                        "ToDoSnd=todo.wav", "25121=Christmas"}));
    fx->folder.Write("Aq2025.dat", FormFixture::CrLf({"[2912]", "\ttoday's note", "[3112]",
                                                      "\tNew Year's Eve", "\tparty"}));
    fx->folder.Write("Aq2026.dat", FormFixture::CrLf({"[0201]", "\tback to work"}));
  }

 private slots:
  void init() { fx = std::make_unique<FormFixture>(); }
  // The help window opened by F1 is deleted so it does not carry over into the next test.
  void cleanup() {
    if (QWidget* help = HelpWindow()) delete help;
    fx.reset();
  }

  void startUpSequence() {
    WriteFixture();
    TForm1& form = fx->Start(QDate(2025, 12, 29));
    // Before the window is shown: today selected, reminders listed and announced.
    QCOMPARE(QDate(Selection.TodayYear, Selection.TodayMonth, Selection.TodayDay),
             QDate(2025, 12, 29));
    QCOMPARE(Selection.TodayIndex, 364);
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2025, 12, 29));
    QCOMPARE(form.windowTitle(), QStringLiteral("Almaquin - Monday 29 December 2025"));
    QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("today's note"));
    QVERIFY(form.NoteClean);
    // Reminders come from both 2025 and next year's file: the 31st is two days ahead and 2 January
    // is four. Each is listed under a bullet with its note lines, and Christmas, already past, is
    // left out.
    QCOMPARE(form.RichEdit1->toPlainText(),
             QStringLiteral(u"\u2022 IN 2 DAYS' TIME:\nNew Year's Eve\nparty\n"
                            u"\u2022 IN 4 DAYS' TIME:\nback to work"));
    // Only the reminder sound is played during start-up.
    QCOMPARE(fx->player.Played, std::vector<std::string>{"todo.wav"});
    QVERIFY(!form.MonthBitmap().isNull());

    // Showing the window after start-up brings up no modal window.
    ModalWatcher watcher;
    form.show();
    RunQueuedEvents();
    QVERIFY(form.isVisible());
    QVERIFY(watcher.Seen.empty());
  }

  void notesAreWrittenAtTheEnd() {
    WriteFixture();
    fx->Start(QDate(2025, 12, 29));
    // The note for 1 December is written in the file under the section [0112].
    DayNotes[DayIndexOf(1, 12)] = NoteStct{1, "added"};
    // Destroying the form writes the year's notes, ordered by date, so [0112] comes before [2912].
    fx->form.reset();
    QCOMPARE(fx->folder.Read("Aq2025.dat"),
             FormFixture::CrLf({"[0112]", "\tadded", "[2912]", "\ttoday's note", "[3112]",
                                "\tNew Year's Eve", "\tparty"}));
  }

  void window() {
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    form.show();
    QCOMPARE(form.centralWidget()->size(), QSize(478, 323));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.windowTitle(), QStringLiteral("Almaquin - Saturday 21 August 1999"));
    QCOMPARE(form.property("HelpContext").toInt(), 1);
    QCOMPARE(form.menuBar(), form.MainMenu1);
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // in the parent's coordinates
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("visible");
    QTest::newRow("CoolBar1") << "CoolBar1" << QRect(0, 0, 478, 30) << "" << true;
    QTest::newRow("Panel6") << "Panel6" << QRect(4, 32, 158, 172) << "" << true;
    QTest::newRow("PaintBox1") << "PaintBox1" << QRect(2, 2, 154, 168) << "" << true;
    QTest::newRow("Memo3") << "Memo3" << QRect(4, 210, 158, 87) << "" << true;
    QTest::newRow("Panel5") << "Panel5" << QRect(168, 32, 305, 265) << "" << true;
    QTest::newRow("RichEdit1") << "RichEdit1" << QRect(0, 0, 305, 172) << "" << true;
    QTest::newRow("Splitter1") << "Splitter1" << QRect(0, 172, 305, 6) << "" << true;
    QTest::newRow("Memo2") << "Memo2" << QRect(0, 178, 305, 87) << "" << true;
    QTest::newRow("Panel1") << "Panel1" << QRect(4, 302, 158, 20) << "Sunrise: when and where"
                            << true;
    QTest::newRow("Image1") << "Image1" << QRect(2, 2, 16, 16) << "" << true;
    QTest::newRow("Label1") << "Label1" << QRect(24, 2, 129, 16) << "" << true;
    QTest::newRow("Panel2") << "Panel2" << QRect(168, 302, 159, 20) << "Sunset: when and where"
                            << true;
    QTest::newRow("Image2") << "Image2" << QRect(2, 2, 16, 16) << "" << true;
    QTest::newRow("Label2") << "Label2" << QRect(24, 2, 129, 16) << "" << true;
    QTest::newRow("Panel3") << "Panel3" << QRect(330, 302, 20, 20) << "Daylight Saving: Off"
                            << true;
    QTest::newRow("Image3") << "Image3" << QRect(2, 2, 16, 16) << "" << true;
    QTest::newRow("Panel4") << "Panel4" << QRect(352, 302, 20, 20) << "Moon phase" << true;
    QTest::newRow("Image4") << "Image4" << QRect(2, 2, 16, 16) << "" << true;
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(400, 302, 25, 20)
                                  << "Save note changes" << false;
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(432, 302, 25, 20)
                                  << "Discard note changes" << false;
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, hint);
    QFETCH(bool, visible);
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    form.show();
    // findChild searches all descendants by objectName, so nested controls are found too.
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->toolTip(), hint);
    // The save and discard buttons are hidden while the note has no unsaved change.
    QCOMPARE(control->isVisible(), visible);
  }

  void controlSettings() {
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    QVERIFY(form.Memo3->isReadOnly());
    QVERIFY(form.RichEdit1->isReadOnly());
    QCOMPARE(form.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!form.Memo2->isReadOnly());
    QCOMPARE(form.Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.ToolBar1->size(), QSize(461, 26));
    QCOMPARE(form.Splitter1->cursor().shape(), Qt::SizeVerCursor);
  }

  void toolBar() {
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    form.show();
    // The list is in left-to-right order, which does not follow the numbers in the names.
    const QStringList order = {"ToolButton1",  "ToolButton2",  "ToolButton4", "ToolButton5",
                               "ToolButton3",  "ToolButton6",  "ToolButton7", "ToolButton8",
                               "ToolButton12", "ToolButton10", "ToolButton9", "ToolButton13",
                               "ToolButton11"};
    const QStringList hints = {"Back one year",
                               "Back one month",
                               "Today",
                               "Forward one month",
                               "Forward one year",
                               "",
                               "Select year...",
                               "",
                               "Export HTML",
                               "",
                               "Options...",
                               "",
                               "Help"};
    // Each entry indexes both ImageList1 and ImageList2. The value -1 marks a separator, which has
    // an empty hint and is 8 pixels wide.
    const QList<int> pictures = {0, 1, 2, 3, 4, -1, 5, -1, 8, -1, 6, -1, 7};
    int right = 0;
    for (int i = 0; i < order.size(); ++i) {
      auto* item = form.ToolBar1->findChild<QWidget*>(order[i]);
      QVERIFY2(item != nullptr, qPrintable(order[i]));
      // Each item must start at or after the right edge of the previous one, which proves the
      // order.
      QVERIFY2(item->x() >= right, qPrintable(order[i] + " out of order"));
      right = item->x() + item->width();
      QVERIFY2(item->geometry().right() < form.ToolBar1->width(), qPrintable(order[i]));
      QCOMPARE(item->toolTip(), hints[i]);
      QCOMPARE(item->width(), hints[i].isEmpty() ? 8 : 30);
      if (pictures[i] < 0) continue;
      const QIcon icon = static_cast<QToolButton*>(item)->icon();
      // The Normal icon comes from ImageList1 and the Active one from ImageList2.
      QCOMPARE(icon.pixmap(16, QIcon::Normal).toImage(), form.ImageList1[pictures[i]].toImage());
      QCOMPARE(icon.pixmap(16, QIcon::Active).toImage(), form.ImageList2[pictures[i]].toImage());
    }
  }

  // Pictures drawn ahead on another thread, marked here: the window takes them at its own
  // pixel ratio and draws its own at any other.
  void picturesDrawnAheadAreTakenAtTheWindowsRatioOnly_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("the window's ratio") << qreal(1);
    QTest::newRow("another ratio") << qreal(2);
  }
  void picturesDrawnAheadAreTakenAtTheWindowsRatioOnly() {
    QFETCH(qreal, scale);
    // A scale of 1 gives the screen's own ratio, and 2 gives a ratio the window does not use.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio() * scale;
    FormPictures marked = DrawFormPictures(ratio);
    // Magenta marks tell the pictures handed in apart from the ones the window draws itself.
    marked.ToolBar[0].fill(Qt::magenta);
    marked.Moon[3].fill(Qt::magenta);
    marked.Sunset.fill(Qt::magenta);
    // The promise is fulfilled before the form is built, so the shared future is already ready
    // when the form reads it.
    std::promise<FormPictures> drawn;
    drawn.set_value(marked);
    FormEnvironment env = fx->Environment(QDate(1999, 8, 21));
    env.Pictures = drawn.get_future().share();
    fx->form = std::make_unique<TForm1>(env);
    TForm1& form = *fx->form;

    const auto magenta = [](const QPixmap& picture) {
      return picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2) ==
             QColor(Qt::magenta);
    };
    // The marked pictures are used only at the window's ratio. Either way, the lists end up at the
    // window's ratio.
    const bool taken = scale == 1;
    QCOMPARE(magenta(form.ImageList1[0]), taken);
    QCOMPARE(magenta(form.ImageList3[3]), taken);
    QCOMPARE(magenta(form.Image2->pixmap()), taken);
    QCOMPARE(form.ImageList1[0].devicePixelRatio(), form.devicePixelRatioF());
    QCOMPARE(form.ImageList3[3].devicePixelRatio(), form.devicePixelRatioF());
  }

  void menus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");  // name=caption, separators as name=-
    QTest::newRow("date") << "date"
                          << "&Date"
                          << QStringList{"by=Bac&k one Year",
                                         "bm=&Back one Month",
                                         "now=&Now",
                                         "fm=&Forward one Month",
                                         "fy=Forwar&d one Year",
                                         "N1=-",
                                         "sy=Select &Year...",
                                         "N4=-",
                                         "quit=&Quit"};
    QTest::newRow("tools") << "tools"
                           << "&Tools"
                           << QStringList{"exhtml=&Export HTML", "exical=Export &iCalendar...",
                                          "N3=-", "opt=&Options...", "findnotes=&Find in Notes...",
                                          "syncnotes=S&ynchronise Notes...",
                                          "recovernotes=&Recover Notes...",
                                          "placeholidays=&Place and Holidays..."};
    QTest::newRow("help") << "help"
                          << "&Help" << QStringList{"cont=&Contents", "N2=-", "about=&About..."};
  }
  void menus() {
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    auto* m = form.MainMenu1->findChild<QMenu*>(menu);
    QVERIFY(m != nullptr);
    QCOMPARE(m->title(), title);
    QCOMPARE(m->property("HelpContext").toInt(), 7);
    QStringList seen;
    for (QAction* action : m->actions()) {
      // Each action is recorded as objectName=caption, with separators recorded as name=-.
      seen << action->objectName() + '=' + (action->isSeparator() ? "-" : action->text());
      // Only the items added after the designed ones have a shortcut.
      const QString name = action->objectName();
      QCOMPARE(action->shortcut(), name == QLatin1String("quit")        ? QKeySequence(Qt::CTRL | Qt::Key_Q)
                                   : name == QLatin1String("findnotes") ? QKeySequence(Qt::CTRL | Qt::Key_F)
                                   : name == QLatin1String("placeholidays")
                                       ? QKeySequence(Qt::CTRL | Qt::Key_L)
                                       : QKeySequence());
    }
    QCOMPARE(seen, items);
    // The menu bar holds exactly three top-level menus.
    QCOMPARE(form.MainMenu1->actions().size(), 3);
  }

  void commandSounds_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<std::vector<std::string>>("played");
    // Each listed tool button plays the tool bar sound. The help button and every menu item play
    // nothing.
    const std::vector<std::string> bar{"tbar.wav"};
    const std::vector<std::string> none;
    for (const char* button : {"ToolButton1", "ToolButton2", "ToolButton4", "ToolButton5",
                               "ToolButton3", "ToolButton7", "ToolButton12", "ToolButton9"}) {
      QTest::newRow(button) << button << bar;
    }
    QTest::newRow("help button plays nothing") << "ToolButton11" << none;
    for (const char* item :
         {"by", "bm", "now", "fm", "fy", "sy", "exhtml", "opt", "cont", "about"}) {
      QTest::newRow(item) << item << none;
    }
  }
  void commandSounds() {
    QFETCH(QString, control);
    QFETCH(std::vector<std::string>, played);
    WriteFixture();
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    form.show();
    // Whatever start-up played is cleared, so only the command's own sound is compared.
    fx->player.Played.clear();
    ModalWatcher watcher;  // closes the dialogs the commands open
    // The control is either a tool button or a menu action, looked up by name.
    if (auto* button = form.findChild<QToolButton*>(control))
      button->click();
    else
      form.findChild<QAction*>(control)->trigger();
    QCOMPARE(fx->player.Played, played);
  }

  // The menu item and the tool button open the Options dialog on the program's file.
  void optionsCommandOpensTheDialog_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("menu item") << "opt";
    QTest::newRow("tool button") << "ToolButton9";
  }
  void optionsCommandOpensTheDialog() {
    QFETCH(QString, control);
    WriteFixture();
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    form.show();
    ModalWatcher watcher;
    QWidget* owner = nullptr;
    QString sound;
    watcher.Then([&](QWidget* modal) {
      // Every modal is rejected, but only the Options dialog records its owner and sound field.
      if (auto* dialog = qobject_cast<TPagesDlg*>(modal)) {
        owner = dialog->parentWidget();
        sound = dialog->Edit4->text();
      }
      static_cast<QDialog*>(modal)->reject();
    });
    if (auto* button = form.findChild<QToolButton*>(control))
      button->click();
    else
      form.findChild<QAction*>(control)->trigger();
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Options"));
    QCOMPARE(owner, &form);
    QCOMPARE(sound, QStringLiteral("tbar.wav"));  // read from the program's file
  }

  // A place never set (no Latitude or Longitude line, as Setup writes the file) is asked
  // for in the status row instead of times for 0° N 0° E; one key opens the dialog. A
  // place set, even 0 and 0, shows the times; the engine's texts are the same in both.
  void statusRowAsksForAPlaceNeverSet_data() {
    QTest::addColumn<QStringList>("place");
    QTest::addColumn<bool>("asked");
    QTest::newRow("no lines") << QStringList{} << true;
    QTest::newRow("empty values") << QStringList{"Latitude=", "Longitude="} << true;
    QTest::newRow("latitude only") << QStringList{"Latitude=45"} << false;
    QTest::newRow("zero is a place") << QStringList{"Latitude=0", "Longitude=0"} << false;
  }
  void statusRowAsksForAPlaceNeverSet() {
    QFETCH(QStringList, place);
    QFETCH(bool, asked);
    std::string file;
    // Each row's place lines come first, followed by the Christmas line, all ending in CR LF.
    for (const QString& line : place + QStringList{"25121=Christmas"})
      file += line.toStdString() + "\r\n";
    fx->folder.Write("Almaquin.ini", file);
    TForm1& form = fx->Start(QDate(2000, 3, 21));
    form.show();
    // The window must be active before the key click at the end reaches it.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The sunrise text is computed whether or not the place was asked for.
    QVERIFY(!Selection.SunriseText.empty());
    if (asked) {
      QCOMPARE(form.Label1->text(), QStringLiteral("Set your place:"));
      QCOMPARE(form.Label2->text(), QStringLiteral("Tools > Place and Holidays"));
    } else {
      QCOMPARE(form.Label1->text(), QString::fromStdString(Selection.SunriseText));
      QCOMPARE(form.Label2->text(), QString::fromStdString(Selection.SunsetText));
    }
    ModalWatcher watcher;
    QWidget* owner = nullptr;
    watcher.Then([&](QWidget* modal) {
      owner = modal->parentWidget();
      static_cast<QDialog*>(modal)->reject();
    });
    // Ctrl+L, the shortcut of the Place and Holidays item, opens that dialog with the form as its
    // owner.
    QTest::keyClick(form.PaintBox1, Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Place and Holidays"));
    QCOMPARE(owner, &form);
  }

  void noSoundWithoutDevice() {
    WriteFixture();
    // With no sound device, neither a tool button nor a click on the calendar plays anything.
    fx->player.Devices = 0;
    TForm1& form = fx->Start(QDate(2025, 12, 29));  // reminders listed
    form.show();
    QVERIFY(!form.SoundAvailable);
    form.ToolButton1->click();
    QTest::mouseClick(form.PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(30, 50));
    QVERIFY(fx->player.Played.empty());
  }

  void aboutBox() {
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    ModalWatcher watcher;
    bool checked = false;
    watcher.Then([&](QWidget* modal) {
      auto* box = qobject_cast<TADlg*>(modal);
      QVERIFY(box != nullptr);
      QCOMPARE(box->windowTitle(), QStringLiteral("About"));
      QCOMPARE(box->size(), QSize(359, 232));
      QCOMPARE(box->Label1->text(), QStringLiteral("Version 1.20"));
      QCOMPARE(box->PageControl1->tabText(0), QStringLiteral("Almaquin"));
      QCOMPARE(box->PageControl1->geometry(), QRect(8, 8, 257, 217));
      QCOMPARE(box->OKBtn->geometry(), QRect(276, 202, 75, 21));
      QCOMPARE(box->Image1->geometry(), QRect(276, 30, 75, 164));
      QVERIFY(box->OKBtn->isDefault());
      // While the About box is open, help context 9 is active.
      QCOMPARE(ActiveHelpContext(), 9);
      checked = true;
      box->OKBtn->click();
    });
    form.about->trigger();
    QVERIFY(checked);
  }

  void helpContexts() {
    TForm1& form = fx->Start(QDate(1999, 8, 21));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Memo2->setFocus();
    // The main window's help context is 1, and the Date menu's, while open, is 7.
    QCOMPARE(ActiveHelpContext(), 1);

    form.date->popup(form.mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(QApplication::activePopupWidget() == form.date);
    QCOMPARE(ActiveHelpContext(), 7);
    form.date->close();

    ModalWatcher watcher;
    int inDialog = -1;
    watcher.Then([&](QWidget* modal) {
      inDialog = ActiveHelpContext();
      static_cast<QDialog*>(modal)->reject();
    });
    form.sy->trigger();
    // Inside the Select year dialog, the active context is 1.
    QCOMPARE(inDialog, 1);

    // F1 opens the help window on the topic of the window in use.
    QTest::keyClick(form.Memo2, Qt::Key_F1);
    // F1 opens the help window on the active context.
    QCOMPARE(HelpWindowContext(), 1);
  }

  void missingFontEndsTheProgramAndWritesTheNotes() {
    WriteFixture();
    // The font list has "tahoma" only in lower case, and that does not count as Tahoma being
    // present.
    fx->form = std::make_unique<TForm1>(fx->Environment(QDate(2025, 12, 29), {"Arial", "tahoma"}));
    QVERIFY(fx->form->FontMissing);
    DayNotes[DayIndexOf(1, 12)] = NoteStct{1, "added"};
    ModalWatcher watcher;
    // Showing the window brings up the fatal message instead, and the window stays hidden.
    fx->form->show();
    QVERIFY(!fx->form->isVisible());
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Fatal Error"));
    QCOMPARE(watcher.Seen[0].Text, QStringLiteral("Required font not found: Tahoma"));
    fx->form.reset();
    // Even after the fatal error, destroying the form writes the notes.
    QVERIFY(fx->folder.Read("Aq2025.dat").starts_with("[0112]\r\n\tadded\r\n"));
  }

  void storageFaultsWhenTheYearChanges() {
    TForm1& form = fx->Start(QDate(1999, 8, 10));
    form.show();
    ModalWatcher watcher;

    // The notes of 1999 cannot be written: 1999 stays selected, the note stays in memory.
    DayNotes[DayIndexOf(12, 8)] = NoteStct{1, "kept"};
    const std::string folder = ExeDir;
    // A failed check must not leave the end of the form facing a missing folder.
    const std::shared_ptr<void> restore(nullptr, [folder](void*) { ExeDir = folder; });
    // A folder that does not exist makes writing Aq1999.dat fail.
    ExeDir = folder + "gone/";
    form.NextYear();
    QCOMPARE(watcher.Seen.size(), size_t{1});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Error"));
    QVERIFY2(watcher.Seen[0].Text.contains("Aq1999.dat"), qPrintable(watcher.Seen[0].Text));
    QVERIFY2(watcher.Seen[0].Text.contains("stays in 1999 until its notes can be written"),
             qPrintable(watcher.Seen[0].Text));
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(1999, 8, 10));
    QCOMPARE(DayNotes[DayIndexOf(12, 8)].Text, "kept");
    QCOMPARE(form.windowTitle(), QStringLiteral("Almaquin - Tuesday 10 August 1999"));

    // The notes of 2000 cannot be read: 2000 is shown without notes, after the message.
    ExeDir = folder;
    // A directory named Aq2000.dat makes reading 2000's notes fail.
    std::filesystem::create_directory(fx->folder.File("Aq2000.dat"));
    form.NextYear();
    QCOMPARE(watcher.Seen.size(), size_t{2});
    QVERIFY2(watcher.Seen[1].Text.contains("Aq2000.dat"), qPrintable(watcher.Seen[1].Text));
    // Moving from 10 August 1999 lands on 1 August 2000.
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2000, 8, 1));
    QCOMPARE(form.windowTitle(), QStringLiteral("Almaquin - Tuesday 1 August 2000"));
    QVERIFY(!watcher.Seen[1].Text.contains("stays in"));
    // The notes could not be read, so the editor accepts no edits.
    QVERIFY(form.Memo2->isReadOnly());
    // With the folder back, 1999's notes are written when the year is left.
    QCOMPARE(fx->folder.Read("Aq1999.dat"), FormFixture::CrLf({"[1208]", "\tkept"}));

    // At the end the notes of 2001 cannot be written: they go to a recovery file, and the
    // message says where.
    form.NextYear();
    // This 2001 note exists only in memory and is never written to Aq2001.dat.
    DayNotes[DayIndexOf(2, 8)] = NoteStct{1, "unsaved"};
    ExeDir = folder + "gone/";
    // Destroying the form tries to write 2001 into the missing folder, so the notes go to a
    // recovery file instead.
    fx->form.reset();
    QCOMPARE(watcher.Seen.size(), size_t{3});
    QVERIFY2(watcher.Seen[2].Text.contains("Aq2001.dat"), qPrintable(watcher.Seen[2].Text));
    const std::vector<std::string> kept = RecoveredNotesFiles();
    QCOMPARE(kept.size(), size_t{1});
    QVERIFY2(watcher.Seen[2].Text.contains(QString::fromStdString(
                 "The unsaved notes of 2001 are kept in \"" + kept[0] + "\"")),
             qPrintable(watcher.Seen[2].Text));
    QCOMPARE(fx->folder.Read(kept[0]), FormFixture::CrLf({"[0208]", "\tunsaved"}));

    // The next start says where they are.
    ExeDir = folder;
    // Once the folder is restored, a fresh start reports the recovery file after the window is
    // shown.
    fx->Start(QDate(2001, 8, 1)).show();
    QTRY_COMPARE(watcher.Seen.size(), size_t{4});
    QVERIFY2(watcher.Seen[3].Text.contains(QString::fromStdString(kept[0])),
             qPrintable(watcher.Seen[3].Text));
  }

  void leftoversOfKilledSavesGoAtStart() {
    // These are leftovers of interrupted saves. The three belonging to the program's own files are
    // removed at start, and the leftover of Notes.txt stays.
    for (const char* name : {"Aq2025.dat.aqsave-Ab3dE6fG7hJ9", "Almaquin.ini.aqsave-000000000000",
                             "June2025.htm.aqsave-zzzzzzzzzzzz", "Notes.txt.aqsave-Ab3dE6fG7hJ9"})
      fx->folder.Write(name, "part of a save");
    fx->Start(QDate(2025, 6, 15));
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(fx->folder.Dir()))
      names << QString::fromStdString(entry.path().filename().string());
    QCOMPARE(names, QStringList{"Notes.txt.aqsave-Ab3dE6fG7hJ9"});
  }

  void startUpFaultsAreShownOnceTheWindowIsUp() {
    // Something that exists under each name but cannot be read as a file.
    std::filesystem::create_directory(fx->folder.File("Almaquin.ini"));
    std::filesystem::create_directory(fx->folder.File("Aq2025.dat"));
    ModalWatcher watcher;
    TForm1& form = fx->Start(QDate(2025, 6, 15));
    RunQueuedEvents();
    // No message is shown before the window is up.
    QVERIFY(watcher.Seen.empty());
    form.show();
    // Both faults are shown in start-up order: the ini file first, then the notes.
    QTRY_COMPARE(watcher.Seen.size(), size_t{2});
    QCOMPARE(watcher.Seen[0].Title, QStringLiteral("Error"));
    QVERIFY2(watcher.Seen[0].Text.contains("Almaquin.ini"), qPrintable(watcher.Seen[0].Text));
    QVERIFY2(watcher.Seen[1].Text.contains("Aq2025.dat"), qPrintable(watcher.Seen[1].Text));
    // The start-up went on: today is selected and drawn, the window is up.
    QCOMPARE(QDate(Selection.SelYear, Selection.SelMonth, Selection.SelDay), QDate(2025, 6, 15));
    QVERIFY(form.isVisible());
    // A year whose notes could not be read takes no edits that would be lost, and the
    // editor shows why: greyed, with the file and the reason where the note would be.
    QVERIFY(form.Memo2->isReadOnly());
    // The editor is greyed by giving its base colour the window colour.
    QCOMPARE(form.Memo2->palette().color(QPalette::Base), form.palette().color(QPalette::Window));
    for (const QString& hint : {form.Memo2->placeholderText(), form.Memo2->toolTip()}) {
      QVERIFY2(hint.contains(fx->folder.File("Aq2025.dat").c_str()), qPrintable(hint));
      // The hint carries the system's reason for the failed read.
      QVERIFY2(hint.contains("Is a directory"), qPrintable(hint));
    }
    form.NextYear();
    // 2026's notes were read, so the editor is editable and white again, with no hint.
    QVERIFY(!form.Memo2->isReadOnly());
    QCOMPARE(form.Memo2->palette().color(QPalette::Base), QColor(Qt::white));
    QVERIFY(form.Memo2->placeholderText().isEmpty());
    form.PreviousYear();
    // Going back reads 2025 again, which fails and brings up a third message.
    QTRY_COMPARE(watcher.Seen.size(), size_t{3});
    QVERIFY(form.Memo2->isReadOnly());
    form.hide();
    form.show();
    // Hiding and showing the window again does not repeat the start-up messages.
    RunQueuedEvents();
    QCOMPARE(watcher.Seen.size(), size_t{3});
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
