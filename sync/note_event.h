// A day's note as an all-day event of a calendar collection, and back. Written and read
// with libical; texts converted by the calendar's one rule (byte_text.h): the notes' bytes
// become UTF-8, and UTF-8 from the server is kept as UTF-8 in the notes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "sync_state.h"

// The event of a day carries a UID that depends only on the day, so every device
// updates the one event of that day instead of adding its own. When another client made
// that event into something that is no note (timed, longer, repeating), it is left to
// that client, and the day's note goes on under the next generation (2, 3, ...): a UID
// and file name of their own that every device picks alike.
std::string NoteEventUid(DayKey day, int generation = 1);
// Its file name inside the collection.
std::string NoteEventFileName(DayKey day, int generation = 1);
// The day a UID of NoteEventUid names; none for any other UID.
std::optional<DayKey> DayOfNoteEventUid(const std::string& uid);
// The generation of a note event's address (its file name); 1 for any other.
int NoteEventGeneration(const std::string& href);

// The calendar object of a day's note: one VEVENT, DTSTART;VALUE=DATE the day, DTEND the
// next, TRANSP:TRANSPARENT, SUMMARY the first line with text, DESCRIPTION the whole note.
std::string NoteEventText(DayKey day, const std::string& note, std::time_t stamp,
                          int generation = 1);

// What a server's calendar object says, as far as the notes care.
struct CalendarEvent {
  // One event that lasts exactly one whole day and does not repeat: the only kind that
  // can be a note. Anything else (timed, several days, recurring, a task) is left alone.
  bool AllDay = false;
  std::string Uid;
  DayKey Day = 0;
  std::string Summary;      // UTF-8, one line
  std::string Description;  // UTF-8, lines ended by "\n"
};

// Reads calendar data; text that is no calendar gives an event that is not AllDay.
CalendarEvent ReadCalendarEvent(const std::string& data);

// The note an all-day event stands for, in the notes' form (CR LF, no trailing blanks):
// - no description: the title;
// - the description's first line is the title (as this program writes them): the
//   description;
// - only the title was edited elsewhere (the description still hashes to the note last
//   synced, lastSynced): the description with its first line replaced by the title;
// - otherwise the title, then the description on the lines below it.
std::string NoteOfEvent(const CalendarEvent& event, std::optional<std::uint64_t> lastSynced);

// An event's text as a note, the way back from CalendarTextOfBytes: "\n" (and CR LF, a
// lone CR) become CR LF, control characters other than TAB go, trailing blanks go.
std::string NoteOfEventText(const std::string& text);
