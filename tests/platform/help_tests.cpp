/*
 * Tests the single help window shown by ShowHelpContext, which opens one topic, and by
 * ShowHelpContents, which shows the contents tree. kHelp is an HTML help file whose topics begin
 * with "<!-- topic N -->" comments, and kContents is a contents file of ":" header lines and
 * "level title=topic" entries. init writes both into a fresh folder before each test and cleanup
 * deletes the window, so each test opens its window afresh. HelpWindowContext reports what the
 * window shows: a topic number, 0 for the contents and -1 when no window is open.
 */
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <cstdio>

#include "help.h"
#include "temp_folder.h"

namespace {

// Three topics, 1, 3 and 9; topic 3 links to topic 1 through a "topic:" URL.
const char kHelp[] =
    "<html><body>\n"
    "<!-- topic 1 -->\n<h2>Main</h2><p>The grid and the day.</p>\n"
    "<!-- topic 3 -->\n<h2>Sounds</h2><p>Four sounds. See <a href=\"topic:1\">Main</a>.</p>\n"
    "<!-- topic 9 -->\n<h2>About</h2><p>Version text.</p>\n"
    "</body></html>\n";
// Lines end in CRLF; ":Title" gives the window title, and "Using" has no "=topic", so it leads to
// no topic.
const char kContents[] =
    ":Base Test.hlp\r\n:Title Test Help\r\n1 Using\r\n2 Main window=1\r\n2 Sounds=3\r\n"
    "1 About=9\r\n";

QString ShownText() {
  // Reads the text of the window's first QTextBrowser, so it is called only after a Show call.
  return HelpWindow()->findChild<QTextBrowser*>()->toPlainText();
}

QStringList TreeTitles() {
  QStringList titles;
  // The iterator visits every item in display order, so child titles follow their parent.
  for (QTreeWidgetItemIterator it(HelpWindow()->findChild<QTreeWidget*>()); *it != nullptr; ++it) {
    titles << (*it)->text(0);
  }
  return titles;
}

QString ReadFile(const QString& path) {
  QFile file(path);
  // Gives an empty string when the file cannot be opened, which the completeness test catches.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class HelpTests : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    folder_ = std::make_unique<TempFolder>();
    folder_->Write("Test.hlp", kHelp);
    folder_->Write("Test.cnt", kContents);
    helpFile_ = QString::fromStdString(folder_->File("Test.hlp"));
  }
  void cleanup() {
    // The window goes before the folder, so no open window outlives its files.
    delete HelpWindow();
    folder_.reset();
  }

  void NoWindowBeforeTheFirstRequest() {
    QVERIFY(HelpWindow() == nullptr);
    QCOMPARE(HelpWindowContext(), -1);
  }

  void ContextShowsOnlyItsTopic() {
    ShowHelpContext(nullptr, helpFile_, 3);
    QVERIFY(HelpWindow() != nullptr && HelpWindow()->isVisible());
    QCOMPARE(HelpWindowContext(), 3);
    QVERIFY(ShownText().contains("Four sounds."));
    // Only the part of topic 3 is shown, not the whole file.
    QVERIFY(!ShownText().contains("The grid and the day."));
    QVERIFY(!ShownText().contains("Version text."));
    QCOMPARE(HelpWindow()->windowTitle(), QString("Test Help"));
  }

  void ContentsListsTheContentsFile() {
    ShowHelpContents(nullptr, helpFile_);
    QCOMPARE(HelpWindowContext(), 0);
    QCOMPARE(TreeTitles(), QStringList({"Using", "Main window", "Sounds", "About"}));
    QVERIFY(ShownText().contains("Main window"));
  }

  void LinkLeadsToItsTopic() {
    ShowHelpContext(nullptr, helpFile_, 3);
    // Emitting the signal does what a click on the link would.
    emit HelpWindow()->findChild<QTextBrowser*>()->anchorClicked(QUrl("topic:1"));
    QCOMPARE(HelpWindowContext(), 1);
    QVERIFY(ShownText().contains("The grid and the day."));
  }

  void OneWindowServesEveryRequest() {
    ShowHelpContents(nullptr, helpFile_);
    QWidget* first = HelpWindow();
    ShowHelpContext(nullptr, helpFile_, 9);
    // The second request reuses the same window.
    QCOMPARE(HelpWindow(), first);
    QCOMPARE(HelpWindowContext(), 9);
  }

  void ProblemsAreSaidInTheWindow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown context")
        << "Test.hlp" << 42 << "There is no help topic for context 42.";
    QTest::newRow("missing help file") << "Gone.hlp" << 1 << "Cannot open the help file";
  }
  void ProblemsAreSaidInTheWindow() {
    QFETCH(QString, file);
    QFETCH(int, context);
    QFETCH(QString, says);
    ShowHelpContext(nullptr, QString::fromStdString(folder_->File(file.toStdString())), context);
    QVERIFY2(ShownText().contains(says), qPrintable(ShownText()));
  }

  // Found by fuzz/help_contents: the window indents each entry by its level, and this
  // level asked for a line of four gigabytes.
  void DeepLevelIsShownAtTheDeepestLevel() {
    // A level of 500 million under level 1 must be shown as the deepest level the window has.
    folder_->Write("Test.cnt", "1 Using\r\n500000000 Sounds=3\r\n");
    ShowHelpContents(nullptr, helpFile_);
    QCOMPARE(TreeTitles(), QStringList({"Using", "Sounds"}));
    QVERIFY(ShownText().contains("Sounds"));
  }

  void WithoutContentsFileTheTopicsAreListed() {
    std::remove(folder_->File("Test.cnt").c_str());
    ShowHelpContents(nullptr, helpFile_);
    // Without a .cnt file the <h2> headings of the topics are listed in file order.
    QCOMPARE(TreeTitles(), QStringList({"Main", "Sounds", "About"}));
  }

  // Help asked for while a modal dialog is open must be usable: it belongs to the dialog.
  void BelongsToTheOpenModalDialog() {
    QWidget main;
    main.show();
    QDialog dialog(&main);
    dialog.setModal(true);
    dialog.show();
    // Precondition: the dialog really is the active modal widget.
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    ShowHelpContext(&main, helpFile_, 1);
    // The help window becomes the dialog's child yet stays a window of its own; once the dialog is
    // hidden it belongs to main again.
    QCOMPARE(HelpWindow()->parentWidget(), &dialog);
    QVERIFY(HelpWindow()->isWindow());
    dialog.hide();
    ShowHelpContext(&main, helpFile_, 1);
    QCOMPARE(HelpWindow()->parentWidget(), &main);
  }

  // Over the window that asked, kept on its screen; once up it stays where it was moved.
  void OpensCentredOverItsOwner_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<bool>("atCorner");  // pushed back onto the screen at its top-left
    QTest::newRow("in the middle") << QRect(250, 200, 300, 200) << false;
    QTest::newRow("off centre") << QRect(200, 260, 320, 180) << false;
    // Centred over a 100 by 100 owner at the screen's corner, the window would stick out, so it is
    // pushed back to the screen's top-left.
    QTest::newRow("at the screen's corner") << QRect(0, 0, 100, 100) << true;
  }
  void OpensCentredOverItsOwner() {
    QFETCH(QRect, owner);
    QFETCH(bool, atCorner);
    QWidget main;
    main.setGeometry(owner);
    main.show();
    ShowHelpContext(&main, helpFile_, 1);
    QWidget* help = HelpWindow();
    const QRect screen = main.screen()->availableGeometry();
    // The whole frame, borders included, lies inside the screen's available area.
    QVERIFY(screen.contains(help->frameGeometry()));
    if (atCorner)
      QCOMPARE(help->frameGeometry().topLeft(), screen.topLeft());
    else
      QCOMPARE(help->frameGeometry().center(), main.frameGeometry().center());

    // After a move of 7 by 9 pixels, a further request must not centre the window again.
    help->move(help->pos() + QPoint(7, 9));
    const QPoint moved = help->pos();
    ShowHelpContents(&main, helpFile_);
    QCOMPARE(help->pos(), moved);
  }

  // The distributed help: every context the program asks for has a topic, and every
  // contents line and link leads to one.
  void DistributedHelpIsComplete() {
    const QString dir = QStringLiteral(ALMAQUIN_DATA_DIR);
    const QString html = ReadFile(dir + "/Almaquin.hlp");
    QVERIFY(!html.isEmpty());
    QSet<int> topics;
    // Collects every topic number from the markers; they must be exactly 1 to 12.
    for (auto it = QRegularExpression("<!--\\s*topic\\s+(\\d+)\\s*-->").globalMatch(html);
         it.hasNext();) {
      topics.insert(it.next().captured(1).toInt());
    }
    QCOMPARE(topics, QSet<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    for (auto it = QRegularExpression("href=\"topic:(\\d+)\"").globalMatch(html); it.hasNext();) {
      const int target = it.next().captured(1).toInt();
      QVERIFY2(topics.contains(target), qPrintable(QString("link to %1").arg(target)));
    }
    const QString contents = ReadFile(dir + "/Almaquin.cnt");
    QSet<int> listed;
    // "\r?$" with the multiline option takes the number after "=" at the end of each CRLF line.
    for (auto it = QRegularExpression("=(\\d+)\r?$", QRegularExpression::MultilineOption)
                       .globalMatch(contents);
         it.hasNext();) {
      listed.insert(it.next().captured(1).toInt());
    }
    // Equal sets mean each topic has a contents line and each contents line leads to a topic.
    QCOMPARE(listed, topics);
    for (int context = 1; context <= 12; ++context) {
      ShowHelpContext(nullptr, dir + "/Almaquin.hlp", context);
      QVERIFY2(!ShownText().contains("no help topic"), qPrintable(QString::number(context)));
      // More than 100 characters shows the topic has real text, not just a heading.
      QVERIFY(ShownText().size() > 100);
    }
  }

 private:
  // Held by pointer, so init can make a new folder for each test and cleanup can remove it.
  std::unique_ptr<TempFolder> folder_;
  QString helpFile_;
};

QTEST_MAIN(HelpTests)
#include "help_tests.moc"
