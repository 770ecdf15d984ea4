// Finding a note in 100 years with a note on every day (36,500 notes): the search a key
// press starts in the find window, with the notes already kept from an earlier key and
// for the first key after the window opens, for a text on every day, on a tenth of the
// days and on one day.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "engine.h"
#include "note_search.h"
#include "notes_century.h"

namespace {

const NotesCentury& Century() {
  static NotesCentury century;
  return century;
}

void Search(benchmark::State& state, const char* query, bool kept) {
  ResetEngine();
  ExeDir = Century().Dir();
  // The heap in use, not the resident size: the pages the folder's making left free in
  // the allocator would hide the growth.
  const std::size_t before = ::mallinfo2().uordblks;
  NoteFinder finder;
  std::size_t found = finder.Find(query, {})->Found.size();
  const std::size_t after = ::mallinfo2().uordblks;
  for (auto _ : state) {
    if (!kept) finder = NoteFinder();
    found = finder.Find(query, {})->Found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["notes"] = Century().Notes();
  state.counters["found"] = static_cast<double>(found);
  state.counters["kept_MB"] = static_cast<double>(finder.KeptBytes()) / 1e6;
  state.counters["heap_growth_MB"] =
      (static_cast<double>(after) - static_cast<double>(before)) / 1e6;
  ResetEngine();
}

void BM_FindEveryDayKept(benchmark::State& state) {
  Search(state, "note #", true);
}
void BM_FindATenthKept(benchmark::State& state) {
  Search(state, "MULLER", true);
}
void BM_FindOneDayKept(benchmark::State& state) {
  Search(state, "#20570714", true);
}
void BM_FindOneDayFirstKey(benchmark::State& state) {
  Search(state, "#20570714", false);
}
void BM_FindEveryDayFirstKey(benchmark::State& state) {
  Search(state, "note #", false);
}

BENCHMARK(BM_FindEveryDayKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindATenthKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindOneDayKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindOneDayFirstKey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindEveryDayFirstKey)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
