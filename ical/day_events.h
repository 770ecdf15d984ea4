// The events of a span of years as the calendar shows them: the names of the recurring
// days, the principal Moon phases and the notes, taken from the engine exactly as the
// month grid and the day panel take them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "date_steps.h"

enum class EventKind { RecurringDay, MoonPhase, Note };

struct DayEvent {
  EventKind Kind = EventKind::RecurringDay;
  int Year = 0, Month = 0, Day = 0;  // the day the grid shows it on
  std::string Text;      // bytes as the engine holds them: one name, a phase name, a note
  bool Holiday = false;  // a recurring day's name on a day the grid shows red
  // A Moon phase's Julian Date in Universal Time. The grid's day is that of the series'
  // dynamical time; Universal Time runs behind it by Delta T (a minute today, some 60
  // hours near 9999), so the instant may fall on an earlier day than Day.
  double Instant = 0;
  int PhaseCode = 0;  // a Moon phase's code 0, 2, 4 or 6
};

struct ExportContent {
  bool RecurringDays = true;
  bool MoonPhases = true;
  bool Notes = true;
};

// Names of the principal phases by code / 2.
inline constexpr const char* PhaseNames[4] = {"New Moon", "First Quarter", "Full Moon",
                                              "Last Quarter"};

// Empty when the span can be exported, else the message that says why not.
std::string SpanProblem(int fromYear, int toYear);

// The events of the years fromYear..toYear, day by day; a span SpanProblem refuses gives
// none. A name listed more than once on a day (the same characters, whatever their bytes)
// is one event: the listings say one thing, and a calendar keeps one event per UID. The
// notes of the selected year are those of DayNotes (notes saved in the window and not yet
// written count); other years' notes are read from their files, which stay untouched. The
// engine's selection is the same afterwards. Throws FileError, the selection restored,
// when a notes file in the span exists but cannot be read.
std::vector<DayEvent> CollectDayEvents(int fromYear, int toYear, const ExportContent& content);

// The same events handed to `take` one at a time, in the same order, holding no more than
// a year's notes: the memory an export needs does not grow with its span. An exception
// from `take` ends the walk, the selection restored.
// `yearDone`, when given, is called after each year with the selection put back as the
// window had it, so that a window can repaint and show progress while a long span is
// walked; what it changes of the selection stays, and an exception from it ends the walk.
void ForEachDayEvent(int fromYear, int toYear, const ExportContent& content,
                     const std::function<void(const DayEvent&)>& take,
                     const std::function<void(int year)>& yearDone = {});
