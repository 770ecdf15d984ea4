#include "day_notes.h"

#include "config_file.h"
#include "year_tables.h"

std::array<NoteStct, NoteSlots> DayNotes;
std::array<NoteStct, 8> UpcomingNotes;

std::string NotesFileName(int year) { return ExeDir + "Aq" + std::to_string(year) + ".dat"; }

void LoadYearNotes(int) {}
void LoadNextYearFirstWeek(int) {}
void SaveYearNotes(int) {}

void ShutdownEngine() {
  SaveYearNotes(SelYear);
  MoveableList.clear();
}

void FillUpcomingNotes() {}

void ResetDayNotes() {
  DayNotes.fill({});
  UpcomingNotes.fill({});
}
