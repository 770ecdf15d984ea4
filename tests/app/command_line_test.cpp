// --help and --version: what they print and where, with no display and with a copy of the
// calendar running, and that the help and the manual page name the same options.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "single_instance.h"
#include "temp_folder.h"

class CommandLineTest : public QObject {
  Q_OBJECT

  TempFolder runtime_;

  struct Result {
    int Status = -1;
    QString Out, Err;
  };

  // The program as a terminal without a display runs it.
  Result Run(const QString& option) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.Dir()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ALMAQUIN_EXE), {option});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }

  // The options of the manual page's OPTIONS section, as the page sets them in bold.
  static QStringList ManPageOptions() {
    QFile page(QStringLiteral(ALMAQUIN_MAN_PAGE));
    if (!page.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(page.readAll());
    const QString options = text.section(QStringLiteral(".SH OPTIONS"), 1).section(".SH ", 0, 0);
    QStringList found;
    static const QRegularExpression bold(QStringLiteral(R"(^\.BI? (\\-\\-[a-z\\-]+))"),
                                         QRegularExpression::MultilineOption);
    for (auto it = bold.globalMatch(options); it.hasNext();)
      found << it.next().captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    found.removeDuplicates();
    return found;
  }

 private slots:
  void answersOnStandardOutput_data() {
    QTest::addColumn<bool>("copyRuns");
    QTest::newRow("alone") << false;
    // The running copy holds the name but never answers: asking it would hang or fail.
    QTest::newRow("while a copy runs") << true;
  }
  void answersOnStandardOutput() {
    QFETCH(bool, copyRuns);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.Dir()));
    std::optional<SingleInstance> running;
    if (copyRuns) {
      running.emplace(QStringLiteral("YourMutexName"));
      QVERIFY(running->IsFirst());
    }

    const Result version = Run(QStringLiteral("--version"));
    QCOMPARE(version.Status, 0);
    QCOMPARE(version.Out, QStringLiteral("Almaquin 1.20\n"));
    QCOMPARE(version.Err, QString());

    const Result help = Run(QStringLiteral("--help"));
    QCOMPARE(help.Status, 0);
    QVERIFY2(help.Out.startsWith(QStringLiteral("Usage: almaquin")), qPrintable(help.Out));
    QCOMPARE(help.Err, QString());
  }

  // Both ways: an option the page documents is in the help, and the help offers nothing
  // that the page does not explain.
  void helpAndManualPageNameTheSameOptions() {
    const QStringList page = ManPageOptions();
    QVERIFY(page.contains(QStringLiteral("--help")));
    QVERIFY(page.contains(QStringLiteral("--version")));
    const QString help = Run(QStringLiteral("--help")).Out;
    QStringList offered;
    static const QRegularExpression option(QStringLiteral(R"(^  (--[a-z-]+))"),
                                           QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(help); it.hasNext();) offered << it.next().captured(1);
    offered.sort();
    QStringList documented = page;
    documented.sort();
    QCOMPARE(offered, documented);
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
