// Costs of the astronomy behind one selection, and of selecting every day of the range.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine.h"
#include "usa_configuration.h"

namespace {

constexpr double RomeLatitude = 41.9;
constexpr double RomeLongitude = 12.5;
constexpr int RomeHoursToGmt = -1;

// One sun computation, walking through the days of 1999 so no two calls are alike.
void BM_ComputeSunriseSunset(benchmark::State& state) {
  int month = 1, day = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ComputeSunriseSunset(RomeLatitude, RomeLongitude, RomeHoursToGmt, day, month, 1999));
    if (++day > 28) {
      day = 1;
      month = month == 12 ? 1 : month + 1;
    }
  }
}
BENCHMARK(BM_ComputeSunriseSunset);

// One month's Moon table, walking through the months from 1583 on.
void BM_ComputeMoonPhases(benchmark::State& state) {
  int year = 1583, month = 1;
  for (auto _ : state) {
    ComputeMoonPhases(year, month);
    benchmark::DoNotOptimize(Selection.MoonPhaseTable.data());
    if (++month > 12) {
      month = 1;
      year = year == 9999 ? 1583 : year + 1;
    }
  }
}
BENCHMARK(BM_ComputeMoonPhases);

// The first configuration Setup writes for the U.S.A., with the place set to Rome.
const std::string UsaBaseConfiguration =
    "Latitude=41.9\r\nLongitude=12.5\r\nTZone=1\r\n" + UsaBaseFile;

// Selects every day from 1 January 1583 to 31 December 9999 in order, as a user paging
// through the whole range would: each new year is built, each new month gets its Moon
// table, each day its sun texts and caption.
void BM_SelectEveryDayOfTheRange(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "almaquin-bench-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  std::ofstream(folder / "Almaquin.ini", std::ios::binary) << UsaBaseConfiguration;

  long days = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetEngine();
    LoadConfigurationFrom(folder.string() + "/");
    state.ResumeTiming();
    days = 0;
    for (int year = 1583; year <= 9999; ++year) {
      for (int month = 1; month <= 12; ++month) {
        const int monthDays = month == 2 ? (IsLeapYear(year) ? 29 : 28) : MonthLength[month];
        for (int day = 1; day <= monthDays; ++day) {
          SelectDate(day, month, year);
          benchmark::DoNotOptimize(Selection.SunriseText.data());
          ++days;
        }
      }
    }
  }
  state.counters["days"] = static_cast<double>(days);
  state.counters["per_day"] =
      benchmark::Counter(static_cast<double>(days), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  ResetEngine();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SelectEveryDayOfTheRange)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
