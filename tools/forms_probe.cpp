// Times the main window the way the program starts it, for tools/measure_forms.sh: from the
// process start (the launcher's clock, passed as the first argument in nanoseconds since
// the epoch) to the first painted window, UpdateDisplay, a grid click to its repaint, and
// the peak memory. Prints one "name value unit" line per figure.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "controls.h"
#include "engine.h"
#include "main_form.h"
#include "pictures.h"
#include "single_instance.h"
#include "sound_player.h"

namespace {

double MillisecondsSinceEpochNs(long long startNs) {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return static_cast<double>(now - startNs) / 1e6;
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

void Report(const char* name, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (double s : samples) sum += s;
  std::printf("%s_mean %.3f ms\n%s_median %.3f ms\n%s_max %.3f ms\n", name, sum / samples.size(),
              name, samples[samples.size() / 2], name, samples.back());
}

}  // namespace

int main(int argc, char* argv[]) {
  const long long startNs = argc > 1 ? std::stoll(argv[1]) : 0;
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  SingleInstance instance(QStringLiteral("YourMutexName"));
  if (!instance.IsFirst()) return 1;
  QApplication::setApplicationName(QStringLiteral("Almaquin"));
  QApplication::setWindowIcon(ProgramIcon());
  const std::unique_ptr<SoundPlayer> player = CreateSystemSoundPlayer();
  TForm1 form(SystemEnvironment(player.get()));
  PaintCounter counter;
  form.PaintBox1->installEventFilter(&counter);
  form.show();
  while (counter.Paints == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();  // the paint's flush to the screen
  if (startNs != 0)
    std::printf("start_to_first_paint %.1f ms\n", MillisecondsSinceEpochNs(startNs));
  std::fflush(stdout);

  // UpdateDisplay on every day of a month in turn.
  std::vector<double> update;
  for (int i = 0; i < 600; ++i) {
    SelectDate(i % MonthDays + 1, SelMonth, SelYear);
    QElapsedTimer timer;
    timer.start();
    form.UpdateDisplay();
    update.push_back(timer.nsecsElapsed() / 1e6);
  }
  Report("update_display", update);
  std::fflush(stdout);

  // A click on a day, through the event queue, until the grid has painted again.
  std::vector<double> click;
  for (int i = 0; i < 200; ++i) {
    const int day = i % 21;  // cells of the second to fourth rows: days of every month
    const QPointF at(22 * (day % 7) + 5, 63 + 21 * (day / 7) + 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, form.PaintBox1->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    const int paints = counter.Paints;
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(form.PaintBox1, &press);
    while (counter.Paints == paints) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    click.push_back(timer.nsecsElapsed() / 1e6);
  }
  Report("click_to_repaint", click);
  std::printf("probe_peak_memory %.1f MB\n", PeakKilobytes() / 1024.0);
  std::fflush(stdout);
  return 0;
}
