// Selecting dates and reading the configuration.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_folder.h"
#include "engine.h"
#include "file_io.h"

namespace {

// The folder and its Almaquin.ini are made on first use and removed when the program exits.
const BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

// Each benchmark starts from the shared configuration, with the place set to Rome and 1 January
// 2000 selected, so its timed calls change only the day, month or year.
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
    // The day runs 2, 3, …, 28, then back to 1, always a new day within January 2000.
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
    // The year runs from 2001 up to 2100, then back to 2000.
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
