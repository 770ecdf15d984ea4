// Server answers of the notes sync: the multistatus XML (sync-collection, multiget,
// PROPFIND) and the calendar data inside it, read as the sync reads them. Property: a
// note made of any event is in the notes' form (CR LF only, no control characters but
// TAB, no trailing blanks), an event read as a note's day names a real day, and any note
// comes back from its event unchanged.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dav_xml.h"
#include "note_event.h"
#include "sync_core.h"

namespace {

void CheckNote(const std::string& note) {
  for (std::size_t i = 0; i < note.size(); ++i) {
    const auto c = static_cast<unsigned char>(note[i]);
    if (c == '\r') {
      if (i + 1 >= note.size() || note[i + 1] != '\n') std::abort();
      ++i;
    } else if (c == '\n' || (c < 0x20 && c != '\t') || c == 0x7F) {
      std::abort();
    }
  }
  if (!note.empty() && static_cast<unsigned char>(note.back()) <= 32) std::abort();
}

void CheckCalendarData(const std::string& data) {
  const CalendarEvent event = ReadCalendarEvent(data);
  if (!event.AllDay) return;
  int year = 0, month = 0, day = 0;
  if (!DateOfDayKey(event.Day, year, month, day)) std::abort();
  CheckNote(NoteOfEvent(event, std::nullopt));
  CheckNote(NoteOfEvent(event, NoteHash(event.Description)));
}

// A note goes to the server and comes back as it was: what another device receives is
// the note, blanks, marks and escapes included.
void CheckRoundTrip(const std::string& bytes) {
  const std::string note = NoteOfEventText(bytes);
  const CalendarEvent event = ReadCalendarEvent(NoteEventText(20260317, note, 0));
  if (!event.AllDay || event.Day != 20260317) std::abort();
  if (NoteOfEvent(event, NoteHash(note)) != note) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    for (const DavResponse& response : ReadMultiStatus(bytes).Responses)
      CheckCalendarData(response.CalendarData.toStdString());
  } catch (const SyncError&) {
    // A clear message for the user: what the sync does with nonsense.
  }
  CheckCalendarData(bytes.toStdString());
  CheckRoundTrip(bytes.toStdString());
  return 0;
}
