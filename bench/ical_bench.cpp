// The iCalendar export of fifty years of the United States base configuration: collecting
// the events from the engine, and the whole export into a file (budget: 2 s).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine.h"
#include "ical_export.h"

namespace {

// The setup program's first configuration with the holidays of the United States.
const char* const UsaBaseFile =
    "DSTBegin=5103\r\nDSTEnd=5110\r\nTBarSnd=tbar.wav\r\nCalSnd=cal.wav\r\nNotesSnd=note.wav\r\n"
    "ToDoSnd=remind.wav\r\n01011=\"New Year's Day\"\r\n25121=Christmas\r\nEasterRec=4095\r\n"
    "EasterHol=0\r\n04071=\"Independence Day\"\r\n11111=\"Veterans' Day\"\r\n"
    "62011=\"Martin Luther King Jr Day\"\r\n62021=\"Presidents' Day\"\r\n"
    "82051=\"Memorial Day\"\r\n42091=\"Labor Day\"\r\n52101=\"Columbus Day\"\r\n"
    "75111=Thanksgiving\r\n";

// A folder with the base file and a year of notes, removed at the end of the run.
struct ExportFolder {
  ExportFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "almaquin-ical-bench-XXXXXX").string();
    dir = std::string(::mkdtemp(pattern.data())) + "/";
    std::ofstream(dir + "Almaquin.ini", std::ios::binary) << UsaBaseFile;
    std::ofstream notes(dir + "Aq2030.dat", std::ios::binary);
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 28; ++day)
        notes << "[" << (day < 10 ? "0" : "") << day << (month < 10 ? "0" : "") << month
              << "]\r\n\tA note of a few words for the day\r\n";
  }
  ~ExportFolder() { std::filesystem::remove_all(dir); }
  std::string dir;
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
