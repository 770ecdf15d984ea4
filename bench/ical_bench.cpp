// The iCalendar export of fifty years of the United States base configuration: collecting
// the events from the engine, and the whole export into a file (budget: 2 s).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
