// The day notes: one free-text note per day, one file Aq<year>.dat per year.
#pragma once

#include <array>
#include <string>

struct NoteStct {
  int HasNote = 0;   // 1 exactly when Text is not empty
  std::string Text;  // lines joined by CR LF, no trailing white space
};

// 1..366: the selected year by DayIndex; 367..373: 1 to 7 January of the year after
// the start-up year, loaded at start in December for the reminders.
inline constexpr int NoteSlots = 374;
extern std::array<NoteStct, NoteSlots> DayNotes;
// 1..7: copies of the notes of the seven days after today.
extern std::array<NoteStct, 8> UpcomingNotes;

// ExeDir + "Aq" + year + ".dat".
std::string NotesFileName(int year);

void LoadYearNotes(int year);
void LoadNextYearFirstWeek(int year);
void SaveYearNotes(int year);
void ShutdownEngine();
void FillUpcomingNotes();

// Notes back to their start state (for tests).
void ResetDayNotes();
