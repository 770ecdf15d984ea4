// Changing the year with full notes files: every day of both years has a 10-line note.
// Wall time counts here: the save flushes the file to disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine.h"

namespace {

class NotesFolder {
 public:
  NotesFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "almaquin-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~NotesFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

std::string TenLineNote(int k) {
  std::string text;
  for (int line = 1; line <= 10; ++line) {
    if (line > 1) text += "\r\n";
    text += "Day " + std::to_string(k) + ", line " + std::to_string(line) +
            ": call the dentist about the appointment";
  }
  return text;
}

// Both years' files full; the engine has selected the first of them.
void SetUpFullYears(const NotesFolder& folder, int first, int second) {
  ResetEngine();
  ExeDir = folder.Dir();
  for (int k = 1; k <= 366; ++k) DayNotes[k] = {1, TenLineNote(k)};
  SaveYearNotes(first);
  SaveYearNotes(second);
  SelectDate(1, 1, first);
}

void BM_ChangeYearWithFullNotes(benchmark::State& state) {
  NotesFolder folder;
  SetUpFullYears(folder, 2001, 2002);
  int year = 2001;
  for (auto _ : state) {
    year = year == 2001 ? 2002 : 2001;
    SelectDate(1, 1, year);  // saves the year left, builds and loads the other
  }
  benchmark::DoNotOptimize(DayNotes[366].Text.data());
  ResetEngine();
}
BENCHMARK(BM_ChangeYearWithFullNotes)->Unit(benchmark::kMillisecond);

// The same after one note of the year left was edited: its file is written and flushed.
void BM_ChangeYearAfterAnEdit(benchmark::State& state) {
  NotesFolder folder;
  SetUpFullYears(folder, 2001, 2002);
  int year = 2001;
  long edit = 0;
  for (auto _ : state) {
    DayNotes[1] = {1, "Edited " + std::to_string(++edit)};
    year = year == 2001 ? 2002 : 2001;
    SelectDate(1, 1, year);
  }
  benchmark::DoNotOptimize(DayNotes[366].Text.data());
  ResetEngine();
}
BENCHMARK(BM_ChangeYearAfterAnEdit)->Unit(benchmark::kMillisecond);

void BM_LoadFullYear(benchmark::State& state) {
  NotesFolder folder;
  SetUpFullYears(folder, 2001, 2002);
  for (auto _ : state) {
    for (int k = 0; k <= 366; ++k) DayNotes[k] = NoteStct{};
    LoadYearNotes(2001);
  }
  benchmark::DoNotOptimize(DayNotes[366].Text.data());
  ResetEngine();
}
BENCHMARK(BM_LoadFullYear)->Unit(benchmark::kMicrosecond);

void BM_SaveFullYear(benchmark::State& state) {
  NotesFolder folder;
  SetUpFullYears(folder, 2001, 2002);
  long edit = 0;
  for (auto _ : state) {
    DayNotes[1] = {1, "Edited " + std::to_string(++edit)};
    SaveYearNotes(2001);
  }
  ResetEngine();
}
BENCHMARK(BM_SaveFullYear)->Unit(benchmark::kMillisecond);

}  // namespace
