#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <cstring>
#include <memory>

#include "single_instance.h"

namespace {

// A name of its own for each test, so that no test meets a running calendar or another
// test's copy.
QString UniqueName(const char* test) {
  return QString("AlmaquinTest-%1-%2").arg(QCoreApplication::applicationPid()).arg(test);
}

std::unique_ptr<QProcess> StartHelper(const QString& name) {
  auto process = std::make_unique<QProcess>();
  process->start(QStringLiteral(SINGLE_INSTANCE_HELPER), {name});
  return process;
}

QByteArray FinishedOutput(QProcess& process) {
  if (!process.waitForFinished(60000)) process.kill();
  return process.readAllStandardOutput().trimmed();
}

// A client of the first copy's socket that is not a copy of the program.
class RawClient {
 public:
  explicit RawClient(const QString& name) {
    const QByteArray path =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + '/' +
                          name + '-' + QString::number(::getuid()) + ".socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size());
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(socket_); }
  bool Connected() const { return connected_; }
  void Send(const QByteArray& bytes) { ::send(socket_, bytes.constData(), bytes.size(), 0); }
  // True once the first copy has closed the connection; what it sent is appended.
  bool ClosedByPeer(QByteArray* received) {
    char buffer[64];
    const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
    if (n > 0) received->append(buffer, n);
    return n == 0;
  }

 private:
  int socket_ = -1;
  bool connected_ = false;
};

}  // namespace

class SingleInstanceTests : public QObject {
  Q_OBJECT
 private slots:
  // The lock files stay by design (see single_instance.cpp); the tests' own are removed.
  void cleanupTestCase() {
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    const QString mine = UniqueName("") + "*";
    for (const QString& file : folder.entryList({mine}, QDir::Files | QDir::System)) {
      folder.remove(file);
    }
  }

  // The first copy receives the request; the later copy shows nothing and ends with 0.
  void LaterCopyRaisesTheFirstAndEnds() {
    SingleInstance first(UniqueName("raise"));
    QVERIFY(first.IsFirst());
    QSignalSpy raised(&first, &SingleInstance::RaiseRequested);
    auto later = StartHelper(UniqueName("raise"));
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 60000);
    QCOMPARE(FinishedOutput(*later), QByteArray("asked"));
    QCOMPARE(later->exitStatus(), QProcess::NormalExit);
    QCOMPARE(later->exitCode(), 0);
  }

  // Whatever else reaches the socket is dropped without an answer and raises nothing;
  // a client that never finishes its line is dropped after a while. The first copy
  // still answers the next real request.
  void ForeignClientsAreDroppedWithoutAnswer_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("another request") << QByteArray("open\n");
    QTest::newRow("request without its line end") << QByteArray("raise");
    QTest::newRow("endless line") << QByteArray(200, 'r');
    QTest::newRow("silent") << QByteArray();
  }
  void ForeignClientsAreDroppedWithoutAnswer() {
    QFETCH(QByteArray, bytes);
    const QString name = UniqueName("foreign") + QTest::currentDataTag();
    SingleInstance first(name);
    QVERIFY(first.IsFirst());
    QSignalSpy raised(&first, &SingleInstance::RaiseRequested);
    RawClient client(name);
    QVERIFY(client.Connected());
    client.Send(bytes);
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT(client.ClosedByPeer(&answer), 60000);
    QCOMPARE(answer, QByteArray());
    QCOMPARE(raised.count(), 0);

    auto later = StartHelper(name);
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 60000);
    QCOMPARE(FinishedOutput(*later), QByteArray("asked"));
  }

  void SecondHolderInOneProcessIsNotFirst() {
    SingleInstance first(UniqueName("same"));
    SingleInstance second(UniqueName("same"));
    QVERIFY(first.IsFirst());
    QVERIFY(!second.IsFirst());
    QVERIFY(!first.AskFirstCopyToRaise());  // the first copy never asks
  }

  // Two copies started at the same moment: exactly one becomes first and the other
  // reaches it, even when it asks before the first one listens.
  void CopiesStartedTogetherAgreeOnOneFirst() {
    for (int round = 0; round < 5; ++round) {
      const QString name = UniqueName("together") + QString::number(round);
      auto a = StartHelper(name);
      auto b = StartHelper(name);
      const QByteArray outA = FinishedOutput(*a), outB = FinishedOutput(*b);
      const QByteArrayList outputs = {outA, outB};
      QVERIFY2(outputs.contains("first\nraised") && outputs.contains("asked"),
               qPrintable(QString("%1 | %2").arg(outA, outB)));
      QCOMPARE(a->exitCode(), 0);
      QCOMPARE(b->exitCode(), 0);
    }
  }

  // A copy that was killed leaves its lock and socket behind; the next copy is first.
  void KilledFirstCopyDoesNotBlockTheNext() {
    const QString name = UniqueName("killed");
    auto dead = StartHelper(name);
    QVERIFY(dead->waitForReadyRead(60000));
    QCOMPARE(dead->readLine().trimmed(), QByteArray("first"));
    dead->kill();
    QVERIFY(dead->waitForFinished(60000));

    SingleInstance next(name);
    QVERIFY(next.IsFirst());
    QSignalSpy raised(&next, &SingleInstance::RaiseRequested);
    auto later = StartHelper(name);
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 60000);
    QCOMPARE(FinishedOutput(*later), QByteArray("asked"));
  }

  void BringToFrontRestoresAMinimisedWindow() {
    QWidget window;
    window.showMaximized();
    window.showMinimized();
    QVERIFY(window.isMinimized());
    BringToFront(&window);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isMaximized());  // back as it was before minimising
    QVERIFY(window.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &window);
  }

  void BringToFrontActivatesTheOpenModalDialog() {
    QWidget window;
    window.show();
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    window.showMinimized();
    BringToFront(&window);
    QVERIFY(!window.isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
  }

  void BringToFrontLeavesAWindowInItsStartUpChecksHidden() {
    QWidget window;
    QDialog box;
    box.setModal(true);
    box.show();
    BringToFront(&window);
    QVERIFY(window.isHidden());
    QTRY_COMPARE(QApplication::activeWindow(), &box);
  }
};

QTEST_MAIN(SingleInstanceTests)
#include "single_instance_tests.moc"
