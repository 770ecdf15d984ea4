// The main window after its start, for tools/measure_forms.sh: UpdateDisplay, a click on a
// day and a click on "Forward one month" through the event queue until the grid has
// painted again, and the resident memory while browsing 1,000 months forward. Prints one
// "name value unit" line per figure. The window is built as the program builds it.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "controls.h"
#include "engine.h"
#include "main_form.h"
#include "pictures.h"
#include "sound_player.h"

namespace {

double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0)
      return std::stol(line.substr(std::string(field).size())) / 1024.0;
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
  std::fflush(stdout);
}

// A left click at a point of the widget, posted as the window system would post it; the
// time runs until the counted widget has painted again.
double ClickToRepaint(QWidget* target, QPointF at, const PaintCounter& counter) {
  const QPointF global = target->mapToGlobal(at);
  const int paints = counter.Paints;
  QElapsedTimer timer;
  timer.start();
  QApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  while (counter.Paints == paints) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Almaquin"));
  QApplication::setStyle(StyleWithDrawnIcons());
  QApplication::setWindowIcon(ProgramIcon());
  const std::unique_ptr<SoundPlayer> player = CreateSystemSoundPlayer();
  TForm1 form(SystemEnvironment(player.get()));
  PaintCounter counter;
  form.PaintBox1->installEventFilter(&counter);
  form.show();
  while (counter.Paints == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();

  // UpdateDisplay on every day of a month in turn.
  std::vector<double> update;
  for (int i = 0; i < 600; ++i) {
    SelectDate(i % Selection.MonthDays + 1, Selection.SelMonth, Selection.SelYear);
    QElapsedTimer timer;
    timer.start();
    form.UpdateDisplay();
    update.push_back(timer.nsecsElapsed() / 1e6);
  }
  Report("update_display", update);

  std::vector<double> click;
  for (int i = 0; i < 200; ++i) {
    const int day = i % 21;  // cells of the second to fourth rows: days of every month
    click.push_back(ClickToRepaint(form.PaintBox1,
                                   QPointF(22 * (day % 7) + 5, 63 + 21 * (day / 7) + 5), counter));
  }
  Report("click_day_to_repaint", click);

  // Forward one month at a time, 1,000 times: about 83 years, each with its notes file.
  const QPointF centre = QRectF(form.ToolButton5->rect()).center();
  std::vector<double> next;
  double residentAfter10 = 0;
  double residentAfter100 = 0;
  for (int month = 1; month <= 1000; ++month) {
    next.push_back(ClickToRepaint(form.ToolButton5, centre, counter));
    if (month == 10) residentAfter10 = StatusMegabytes("VmRSS:");
    if (month == 100) residentAfter100 = StatusMegabytes("VmRSS:");
  }
  Report("click_next_month_to_repaint", next);
  std::printf("resident_after_10_months %.1f MB\n", residentAfter10);
  std::printf("resident_after_100_months %.1f MB\n", residentAfter100);
  std::printf("resident_after_1000_months %.1f MB\n", StatusMegabytes("VmRSS:"));
  std::printf("probe_peak_memory %.1f MB\n", StatusMegabytes("VmHWM:"));
  std::fflush(stdout);
  return 0;
}
