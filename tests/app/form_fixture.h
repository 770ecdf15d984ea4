// What the form tests share: a fixture folder, a sound recorder, a desktop opener that
// only records, and a watcher that answers the modal boxes and dialogs a test opens.
#pragma once

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "engine.h"
#include "main_form.h"
#include "sound_player.h"
#include "temp_folder.h"

class RecordingPlayer : public SoundPlayer {
 public:
  int Devices = 1;
  std::vector<std::string> Played;

  int OutputDeviceCount() override { return Devices; }
  void PlayAsync(const std::string& fileName) override { Played.push_back(fileName); }
};

// One modal window seen by the watcher.
// Runs everything the window has queued so far (deferred messages included) and returns:
// "nothing was shown" is then a fact, not a guess after a pause. A message box shown
// meanwhile runs its own loop, in which a ModalWatcher sees and closes it.
inline void RunQueuedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct SeenModal {
  QString Title;
  QString Text;  // the message of a message box, else empty
};

// Polls for modal windows while a test runs. Each one is recorded and handed to the next
// queued action; without one it is closed with reject, so no test ever hangs on a box.
class ModalWatcher : public QObject {
 public:
  ModalWatcher() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Poll);
    timer_.start();
  }

  std::vector<SeenModal> Seen;

  void Then(std::function<void(QWidget*)> action) { actions_.push_back(std::move(action)); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_) return;
    last_ = modal;
    SeenModal seen{modal->windowTitle(), {}};
    if (auto* box = qobject_cast<QMessageBox*>(modal)) seen.Text = box->text();
    Seen.push_back(seen);
    if (actions_.empty()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      return;
    }
    auto action = std::move(actions_.front());
    actions_.pop_front();
    action(modal);
  }

  QTimer timer_;
  QPointer<QWidget> last_;
  std::deque<std::function<void(QWidget*)>> actions_;
};

class FormFixture {
 public:
  // The notes that an end could not save go to a state folder of the test's own, so that
  // no test sees another's.
  FormFixture() {
    ResetEngine();
    ::setenv("XDG_STATE_HOME", state.Dir().c_str(), 1);
  }
  ~FormFixture() { form.reset(); }

  TempFolder state;
  TempFolder folder;
  RecordingPlayer player;
  std::vector<QString> opened;
  std::unique_ptr<TForm1> form;

  FormEnvironment Environment(QDate today, QStringList fonts = {QStringLiteral("Arial"),
                                                                QStringLiteral("Tahoma")}) {
    FormEnvironment env;
    env.ProgramFolder = folder.Dir();
    env.Today = today;
    env.FontFamilies = fonts;
    env.Player = &player;
    env.OpenFile = [this](const QString& path) {
      opened.push_back(path);
      return true;
    };
    return env;
  }

  TForm1& Start(QDate today) {
    form = std::make_unique<TForm1>(Environment(today));
    return *form;
  }

  // The engine's file lines joined with CR LF, as the program's files hold them.
  static std::string CrLf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
  }
};

// A picture drawn at any device pixel ratio, read in logical pixels.
class LogicalImage {
 public:
  explicit LogicalImage(const QPixmap& pixmap)
      : image_(pixmap.toImage()), ratio_(pixmap.devicePixelRatio()) {}

  // The colour in the middle of the logical pixel (x, y).
  QColor At(int x, int y) const {
    return image_.pixelColor(static_cast<int>(x * ratio_ + ratio_ / 2),
                             static_cast<int>(y * ratio_ + ratio_ / 2));
  }
  // How many logical pixels of the rectangle pass the test.
  int Count(QRect area, const std::function<bool(QColor)>& test) const {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
  const QImage& Device() const { return image_; }
  qreal Ratio() const { return ratio_; }

 private:
  QImage image_;
  qreal ratio_;
};

inline bool IsRed(QColor c) {
  return c.red() > 190 && c.green() < 90 && c.blue() < 90;
}
inline bool IsDark(QColor c) {
  return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}
