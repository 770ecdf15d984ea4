// The iCalendar export of fifty years of the United States base configuration: collecting
// the events from the engine, and the whole export into a file (budget: 2 s); and the
// export's peak memory for the whole range against ten years (budget: the same).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_folder.h"
#include "engine.h"
#include "ical_export.h"

namespace {

// A folder with the base file and a year of notes, removed at the end of the run.
struct ExportFolder : BenchFolder {
  ExportFolder() {
    std::ofstream notes(dir + "Aq2030.dat", std::ios::binary);
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 28; ++day)
        notes << "[" << (day < 10 ? "0" : "") << day << (month < 10 ? "0" : "") << month
              << "]\r\n\tA note of a few words for the day\r\n";
  }
};

const ExportFolder& Folder() {
  static ExportFolder folder;
  return folder;
}

void StartEngine() {
  ResetEngine();
  LoadConfigurationFrom(Folder().dir);
  SelectDate(1, 1, 2026);
}

void BM_CollectDayEvents50Years(benchmark::State& state) {
  StartEngine();
  for (auto _ : state) benchmark::DoNotOptimize(CollectDayEvents(2026, 2075, ExportContent{}));
}
BENCHMARK(BM_CollectDayEvents50Years)->Unit(benchmark::kMillisecond);

void BM_ExportICalendar50Years(benchmark::State& state) {
  StartEngine();
  const std::string path = Folder().dir + "Almaquin2026-2075.ics";
  for (auto _ : state) ExportICalendar(2026, 2075, ExportContent{}, path);
}
BENCHMARK(BM_ExportICalendar50Years)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The process's peak resident memory while `work` runs, in MB: the kernel's high-water
// mark is first set back to the memory resident now ("5" into clear_refs).
double PeakMegabytesDuring(const std::function<void()>& work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  work();
  return StatusKiB("VmHWM") / 1024.0;
}

// An export whose memory grows with its span shows as a ratio above 1; the whole range
// is 601,590 events and over 100 MB of text.
void BM_ExportPeakMemoryWholeRangeAgainstTenYears(benchmark::State& state) {
  StartEngine();
  const std::string path = Folder().dir + "Almaquin.ics";
  for (auto _ : state) {
    const double tenYears =
        PeakMegabytesDuring([&] { ExportICalendar(2026, 2035, ExportContent{}, path); });
    const double wholeRange =
        PeakMegabytesDuring([&] { ExportICalendar(1583, 9999, ExportContent{}, path); });
    state.counters["peak_10y_MB"] = tenYears;
    state.counters["peak_1583_9999_MB"] = wholeRange;
    state.counters["file_MB"] = std::filesystem::file_size(path) / 1048576.0;
    state.counters["ratio"] = wholeRange / tenYears;
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ExportPeakMemoryWholeRangeAgainstTenYears)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
