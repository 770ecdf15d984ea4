// The find window over 100 years with a note on every day (36,500 notes): the time from
// the last key typed to the full list of the days found, painted, with the search on the
// window's own thread as in the program. Runs on the offscreen platform unless another
// is asked for. The memory the kept notes take is measured by almaquin_bench
// (BM_Find*: heap_growth_MB), where the search runs on the thread whose heap is counted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include "engine.h"
#include "find_notes_dialog.h"
#include "notes_century.h"

namespace {

const NotesCentury& Century() {
  static NotesCentury century;
  return century;
}

// Types all but the last character and lets that search end untimed; then times the
// last key until the list shows its result.
void LastKey(benchmark::State& state, const QString& text) {
  ResetEngine();
  LoadConfigurationFrom(Century().Dir());
  SelectDate(1, 1, 2050);  // a held year among the files, as in the window
  TFindDlg dialog(nullptr);
  dialog.show();
  QSignalSpy shown(&dialog, &TFindDlg::ResultsShown);
  dialog.Search();  // as the window opens: the files are read ahead
  shown.wait();
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dialog.Edit1->setText(text.chopped(1));
    shown.wait();
    shown.clear();
    state.ResumeTiming();
    QTest::keyClick(dialog.Edit1, text.back().toLatin1());
    shown.wait();
    dialog.ListBox1->viewport()->repaint();
    found = dialog.Found->rowCount();
  }
  state.counters["notes"] = Century().Notes();
  state.counters["found"] = found;
  ResetEngine();
}

void BM_LastKeyEveryDay(benchmark::State& state) {
  LastKey(state, QStringLiteral("note #"));
}
void BM_LastKeyATenth(benchmark::State& state) {
  LastKey(state, QStringLiteral("m\u00FCller"));
}
void BM_LastKeyOneDay(benchmark::State& state) {
  LastKey(state, QStringLiteral("#20570714"));
}

BENCHMARK(BM_LastKeyEveryDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LastKeyATenth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LastKeyOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
