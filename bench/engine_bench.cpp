// Selecting dates and reading the configuration.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine.h"
#include "file_io.h"

namespace {

// The setup program's first configuration with the holidays of the United States.
const char* const UsaBaseFile =
    "DSTBegin=5103\r\nDSTEnd=5110\r\nTBarSnd=tbar.wav\r\nCalSnd=cal.wav\r\nNotesSnd=note.wav\r\n"
    "ToDoSnd=remind.wav\r\n01011=\"New Year's Day\"\r\n25121=Christmas\r\nEasterRec=4095\r\n"
    "EasterHol=0\r\n04071=\"Independence Day\"\r\n11111=\"Veterans' Day\"\r\n"
    "62011=\"Martin Luther King Jr Day\"\r\n62021=\"Presidents' Day\"\r\n"
    "82051=\"Memorial Day\"\r\n42091=\"Labor Day\"\r\n52101=\"Columbus Day\"\r\n"
    "75111=Thanksgiving\r\n";

// A folder holding the base file, removed at the end of the run.
struct BenchFolder {
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "almaquin-bench-XXXXXX").string();
    dir = std::string(::mkdtemp(pattern.data())) + "/";
    std::ofstream(dir + "Almaquin.ini", std::ios::binary) << UsaBaseFile;
  }
  ~BenchFolder() { std::filesystem::remove_all(dir); }
  std::string dir;
};

const BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

void StartEngine() {
  ResetEngine();
  LoadConfigurationFrom(Folder().dir);
  Settings.Latitude = 41.9;
  Settings.Longitude = 12.5;
  Settings.HoursToGmt = -1;
  SelectDate(1, 1, 2000);
}

void BM_SelectDateNewDay(benchmark::State& state) {
  StartEngine();
  int day = 1;
  for (auto _ : state) {
    day = day % 28 + 1;
    SelectDate(day, 1, 2000);
  }
}
BENCHMARK(BM_SelectDateNewDay);

void BM_SelectDateNewMonth(benchmark::State& state) {
  StartEngine();
  int month = 1;
  for (auto _ : state) {
    month = month % 12 + 1;
    SelectDate(1, month, 2000);
  }
}
BENCHMARK(BM_SelectDateNewMonth);

void BM_SelectDateNewYear(benchmark::State& state) {
  StartEngine();
  int year = 2000;
  for (auto _ : state) {
    year = year == 2100 ? 2000 : year + 1;
    SelectDate(1, 1, year);
  }
}
BENCHMARK(BM_SelectDateNewYear);

void BM_LoadConfigurationUsaBase(benchmark::State& state) {
  for (auto _ : state) {
    ResetEngine();
    LoadConfigurationFrom(Folder().dir);
    benchmark::DoNotOptimize(MoveableList.data());
  }
}
BENCHMARK(BM_LoadConfigurationUsaBase);

}  // namespace
