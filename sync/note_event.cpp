/*
 * Turns a day's note into the text of an iCalendar object holding one all-day VEVENT, and reads
 * such objects back, all through libical. NoteEventText builds the VCALENDAR with a UID made from
 * the day and a generation, DATE values written as text, and the note as SUMMARY (its first line
 * with text) and DESCRIPTION. ReadCalendarEvent goes the other way. MarkLeadingBlanks first hides
 * the leading blanks of DESCRIPTION values from libical's parser, and RestoreLeadingBlanks puts
 * them back. The event counts as all-day only when it is one DATE-valued, non-repeating, one-day
 * event. NoteOfEvent then joins summary and description into the note's CR LF form.
 */
#include "note_event.h"

#include <libical/ical.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "almaquin_version.h"
#include "byte_text.h"
#include "date_steps.h"
#include "day_index.h"
#include "day_notes.h"

namespace {

// The PRODID of every calendar object written, with the build's version spliced in by
// string-literal concatenation.
constexpr const char* ProductId = "-//Almaquin//Almaquin " ALMAQUIN_VERSION " notes//EN";
// UID and file name both start with UidPrefix; only the UID ends in UidSuffix, while the file name
// ends in ".ics" instead.
constexpr const char* UidPrefix = "almaquin-note-";
constexpr const char* UidSuffix = "@almaquin";

// Lets a unique_ptr own a libical component; freeing the root also frees the components added
// under it, which NoteEventText relies on for its VEVENT.
struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// A DayKey is written as its plain decimal number, the same digits that DateValue and
// DayAndGeneration read back as "yyyymmdd".
std::string DateText(DayKey day) { return std::to_string(day); }

// libical refuses to build DATE values after the year 3000 from their fields, but reads
// them from their text.
icalproperty* DateProperty(const char* name, const std::string& date) {
  // The property is parsed from a whole line of text, for example "DTSTART;VALUE=DATE:20240131".
  return icalproperty_new_from_string((std::string(name) + ";VALUE=DATE:" + date).c_str());
}

// Steps through day numbers, so month and year ends come out right: 20240229 gives 20240301, and
// 20241231 gives 20250101. Gives none when the key is no valid date or the next day lies past
// LastCalendarYear.
std::optional<DayKey> NextDay(DayKey day) {
  int y = 0, m = 0, d = 0;
  if (!DateOfDayKey(day, y, m, d)) return std::nullopt;
  int ny = 0, nm = 0, nd = 0;
  CivilFromDays(DaysFromCivil(y, m, d) + 1, ny, nm, nd);
  if (ny > LastCalendarYear) return std::nullopt;
  return DayKeyOf(ny, nm, nd);
}

// The first line with text on it, without its leading blanks.
std::string FirstLine(const std::string& text, std::size_t* lineEnd = nullptr) {
  // Walks over '\n'-ended lines, and a last line without '\n' ends at the text's end. Example:
  // "\r\n  Hi \r\nrest" skips the first line, which holds only CR, and gives "Hi", with *lineEnd
  // at the index of the '\n' after it.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = start;
    // A line of CR LF text that holds only its CR is empty too.
    while (first < end && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r'))
      ++first;
    if (first < end) {
      if (lineEnd != nullptr) *lineEnd = end;
      std::size_t last = end;
      while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' ||
                              text[last - 1] == '\r'))
        --last;
      return text.substr(first, last - first);
    }
    // Moves past the '\n'; when end was text.size() the loop ends here.
    start = end + 1;
  }
  // No line holds text, so the result is empty and *lineEnd points at the end of the text.
  if (lineEnd != nullptr) *lineEnd = text.size();
  return {};
}

// A DATE value "yyyymmdd" of a property, read from its text (see DateProperty).
std::optional<DayKey> DateValue(icalproperty* property) {
  if (property == nullptr) return std::nullopt;
  const icalvalue* value = icalproperty_get_value(property);
  if (value == nullptr || icalvalue_isa(value) != ICAL_DATE_VALUE) return std::nullopt;
  const char* text = icalproperty_get_value_as_string(property);
  if (text == nullptr) return std::nullopt;
  const std::string date(text);
  // Exactly eight digits are required: "20240131" passes, and text of any other length or with
  // other characters is refused before atoi.
  if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // The atoi of eight digits cannot overflow an int. DateOfDayKey then refuses impossible dates
  // such as 20240230.
  const DayKey key = std::atoi(date.c_str());
  int y = 0, m = 0, d = 0;
  if (!DateOfDayKey(key, y, m, d)) return std::nullopt;
  return key;
}

// libical drops the blanks at the start of a value, yet a note may begin with them. They
// pass its parser as marks (a private-use character and a letter for what it stands for)
// and are put back after it.
constexpr std::string_view BlankMark = "\xEE\x80\x80";  // U+E000

// Only `text` is upper-cased, so `prefix` must be written in capitals, as "DESCRIPTION" is.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The data with its lines unfolded and the leading blanks of every DESCRIPTION marked.
std::string MarkLeadingBlanks(const std::string& data) {
  // Unfolding comes first, so a DESCRIPTION folded anywhere becomes one line below and its colon
  // and value are found whole. A LF or CR LF followed by a space or tab is dropped together with
  // that one blank: "DESCRIPTION:a\r\n b" becomes "DESCRIPTION:ab".
  std::string unfolded;
  unfolded.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const bool lineBreak =
        data[i] == '\n' || (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n');
    const std::size_t next = data[i] == '\r' ? i + 2 : i + 1;
    if (lineBreak && next < data.size() && (data[next] == ' ' || data[next] == '\t')) {
      // Together with the loop's ++i, this skips the line break and the one blank after it.
      i = next;  // a folded line goes on after one blank
      continue;
    }
    unfolded += data[i];
  }
  std::string marked;
  marked.reserve(unfolded.size() + 16);
  std::size_t start = 0;
  while (start < unfolded.size()) {
    std::size_t end = unfolded.find('\n', start);
    // Each slice keeps its '\n', so lines are copied back unchanged apart from the marks.
    end = end == std::string::npos ? unfolded.size() : end + 1;
    const std::string_view line(unfolded.data() + start, end - start);
    start = end;
    const std::size_t nameEnd = line.find_first_of(";:");
    // The name ends at the first ';' or ':', and 11 is the length of "DESCRIPTION", so a longer
    // name that merely starts with it does not match. The name matches in any case.
    if (nameEnd != std::string_view::npos && nameEnd == 11 &&
        StartsWithNoCase(line, "DESCRIPTION")) {
      bool quoted = false;
      // The value starts at the first ':' outside double quotes, because a quoted parameter value
      // may itself hold ':'.
      std::size_t colon = nameEnd;
      for (; colon < line.size(); ++colon) {
        if (line[colon] == '"') quoted = !quoted;
        if (line[colon] == ':' && !quoted) break;
      }
      if (colon < line.size()) {
        marked += line.substr(0, colon + 1);
        std::string_view value = line.substr(colon + 1);
        while (true) {
          char kind = 0;
          // Each leading space, tab or BlankMark already present becomes BlankMark plus 's', 't'
          // or 'm'. Marking a BlankMark already present means a note that really starts with
          // U+E000 comes back unchanged from RestoreLeadingBlanks. Example: "  x" becomes two
          // marks, each followed by 's', and then "x".
          if (value.starts_with(' ')) kind = 's';
          if (value.starts_with('\t')) kind = 't';
          if (value.starts_with(BlankMark)) kind = 'm';
          if (kind == 0) break;
          marked += BlankMark;
          marked += kind;
          value.remove_prefix(kind == 'm' ? BlankMark.size() : 1);
        }
        marked += value;
        continue;
      }
    }
    marked += line;
  }
  return marked;
}

// Undoes MarkLeadingBlanks on a DESCRIPTION value read back. Marks are taken only from the start,
// each needs a kind byte after it (hence the bound), and an unknown kind stops the undoing and
// leaves the rest as it is. Example: BlankMark 's' BlankMark 't' "x" gives a space, a tab, then
// "x".
std::string RestoreLeadingBlanks(std::string text) {
  std::string lead;
  std::size_t at = 0;
  while (text.compare(at, BlankMark.size(), BlankMark) == 0 &&
         at + BlankMark.size() < text.size()) {
    const char kind = text[at + BlankMark.size()];
    if (kind != 's' && kind != 't' && kind != 'm') break;
    lead += kind == 's'   ? std::string(" ")
            : kind == 't' ? std::string("\t")
                          : std::string(BlankMark);
    at += BlankMark.size() + 1;
  }
  return lead + text.substr(at);
}

// Reads only the first property of that kind, and gives empty text when it is missing or not
// TEXT-valued.
std::string TextOf(icalcomponent* event, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(event, kind);
  if (property == nullptr) return {};
  const icalvalue* value = icalproperty_get_value(property);
  if (value == nullptr || icalvalue_isa(value) != ICAL_TEXT_VALUE) return {};
  const char* text = icalvalue_get_text(value);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

namespace {

// Generations stop somewhere: a day whose events keep being changed into other kinds
// by another client is not chased for ever.
constexpr int MaxGeneration = 99;

// Generation 1 and below give no suffix, so generation 1 keeps the bare day form; generation 3
// gives "-3".
std::string GenerationText(int generation) {
  if (generation <= 1) return std::string();
  // Appended rather than "-" + ...: GCC 12's optimiser takes that insert for an overlap.
  std::string text(1, '-');
  text += std::to_string(generation);
  return text;
}

// "yyyymmdd" or "yyyymmdd-n" at the start of `text`, the rest left in `rest`.
std::optional<std::pair<DayKey, int>> DayAndGeneration(std::string_view text,
                                                       std::string_view rest) {
  // `rest` must end `text` and leave at least the eight date digits in front of it. Example:
  // "20240131-2@almaquin" with rest "@almaquin" gives day 20240131 and generation 2, while
  // "20240131@almaquin" gives generation 1.
  if (text.size() < 8 + rest.size() || !text.ends_with(rest)) return std::nullopt;
  text.remove_suffix(rest.size());
  const std::string date(text.substr(0, 8));
  if (date.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int generation = 1;
  if (text.size() > 8) {
    const std::string number(text.substr(9));
    // A suffix must be '-' then one or two digits without a leading zero, in the range 2 to
    // MaxGeneration. So "-1", "-02" and "-100" are refused, and each generation has only one
    // spelling.
    if (text[8] != '-' || number.empty() || number.size() > 2 || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    generation = std::atoi(number.c_str());
    if (generation < 2 || generation > MaxGeneration) return std::nullopt;
  }
  const DayKey key = std::atoi(date.c_str());
  int y = 0, m = 0, d = 0;
  if (!DateOfDayKey(key, y, m, d)) return std::nullopt;
  return std::pair(key, generation);
}

}  // namespace

// Example: day 20240131 with generation 2 gives "almaquin-note-20240131-2@almaquin", and with
// generation 1 gives "almaquin-note-20240131@almaquin".
std::string NoteEventUid(DayKey day, int generation) {
  return UidPrefix + DateText(day) + GenerationText(generation) + UidSuffix;
}

// Built from the same text as the UID but ending in ".ics", so NoteEventGeneration can read the
// generation back from an href.
std::string NoteEventFileName(DayKey day, int generation) {
  return std::string(UidPrefix) + DateText(day) + GenerationText(generation) + ".ics";
}

std::optional<DayKey> DayOfNoteEventUid(const std::string& uid) {
  // Any UID not of this form, including one with a generation out of range, names no day.
  if (!uid.starts_with(UidPrefix)) return std::nullopt;
  const auto found =
      DayAndGeneration(std::string_view(uid).substr(std::string_view(UidPrefix).size()), UidSuffix);
  if (!found) return std::nullopt;
  return found->first;
}

int NoteEventGeneration(const std::string& href) {
  // Only the last path segment counts; with no '/', npos + 1 wraps to 0 and the whole href is
  // taken.
  const std::string name = href.substr(href.find_last_of('/') + 1);
  // Addresses that NoteEventFileName did not make fall back to generation 1.
  if (!name.starts_with(UidPrefix)) return 1;
  const auto found =
      DayAndGeneration(std::string_view(name).substr(std::string_view(UidPrefix).size()), ".ics");
  return found ? found->second : 1;
}

// Line ends of every kind become CR LF: "a\nb\rc\r\nd" gives "a\r\nb\r\nc\r\nd". Other control
// bytes and DEL are dropped, while bytes from 0x80 up, which carry the UTF-8 of other characters,
// pass through.
std::string NoteOfEventText(const std::string& text) {
  // What is not UTF-8 is read as the notes read such bytes, so that every note line is
  // text the window shows the same.
  const std::string utf8 = Utf8OfBytes(text);
  std::string note;
  note.reserve(utf8.size() + 16);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') {
      note += "\r\n";
      // A CR LF pair yields one CR LF, not two.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else if (c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) {
      note += c;
    }
  }
  return TrimTrailingBlanks(note);
}

std::string NoteEventText(DayKey day, const std::string& note, std::time_t stamp, int generation) {
  Component calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(ProductId));
  icalcomponent* vevent = icalcomponent_new_vevent();
  // DayOfNoteEventUid reads the day back from this UID, not from the file name.
  icalcomponent_add_property(vevent, icalproperty_new_uid(NoteEventUid(day, generation).c_str()));
  icalcomponent_add_property(
      vevent, icalproperty_new_dtstamp(
                  icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone())));
  icalcomponent_add_property(vevent, DateProperty("DTSTART", DateText(day)));
  // 31 December 9999 has no next day that the calendar can name; without DTEND an
  // all-day event lasts its one day.
  if (const std::optional<DayKey> next = NextDay(day))
    icalcomponent_add_property(vevent, DateProperty("DTEND", DateText(*next)));
  // SUMMARY and DESCRIPTION both come from the note after CalendarTextOfBytes. The summary is
  // therefore the description's first line with text, which NoteOfEvent recognises when reading
  // back.
  const std::string text = CalendarTextOfBytes(note);
  icalcomponent_add_property(vevent, icalproperty_new_summary(FirstLine(text).c_str()));
  icalcomponent_add_property(vevent, icalproperty_new_description(text.c_str()));
  icalcomponent_add_property(vevent, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  icalcomponent_add_component(calendar.get(), vevent);
  // The _r form hands the caller a heap string, which is freed below with std::free; a null result
  // gives empty text.
  char* result = icalcomponent_as_ical_string_r(calendar.get());
  if (result == nullptr) return {};
  std::string data(result);
  std::free(result);
  return data;
}

// Uid, Day, Summary and Description are filled before the repeat and length checks, so an event
// that is no note still reports its day and texts; AllDay is set only when every check passes.
// Input that parses to neither a VEVENT nor a VCALENDAR with exactly one VEVENT gives the empty
// event.
CalendarEvent ReadCalendarEvent(const std::string& data) {
  CalendarEvent event;
  Component root(icalparser_parse_string(MarkLeadingBlanks(data).c_str()));
  if (!root) return event;
  icalcomponent* vevent = nullptr;
  if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT) {
    vevent = root.get();
  } else if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    // Several events under one UID are a recurring event with its exceptions.
    if (icalcomponent_count_components(root.get(), ICAL_VEVENT_COMPONENT) != 1) return event;
    vevent = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
  }
  if (vevent == nullptr) return event;
  if (const char* uid = icalcomponent_get_uid(vevent)) event.Uid = uid;
  const std::optional<DayKey> start =
      DateValue(icalcomponent_get_first_property(vevent, ICAL_DTSTART_PROPERTY));
  // DTSTART must be a DATE value; a timed start ends here with Day still 0.
  if (!start) return event;
  event.Day = *start;
  event.Summary = TextOf(vevent, ICAL_SUMMARY_PROPERTY);
  event.Description = RestoreLeadingBlanks(TextOf(vevent, ICAL_DESCRIPTION_PROPERTY));
  for (const icalproperty_kind repeats :
       {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_RECURRENCEID_PROPERTY})
    if (icalcomponent_get_first_property(vevent, repeats) != nullptr) return event;
  // With neither DTEND nor DURATION, the event lasts its one day. DTEND must be a DATE on the next
  // day, or the start itself on the last day the calendar can name. DURATION must be exactly 86400
  // seconds.
  icalproperty* end = icalcomponent_get_first_property(vevent, ICAL_DTEND_PROPERTY);
  icalproperty* duration = icalcomponent_get_first_property(vevent, ICAL_DURATION_PROPERTY);
  if (end != nullptr) {
    const std::optional<DayKey> endDay = DateValue(end);
    if (!endDay || *endDay != NextDay(*start).value_or(*start)) return event;
  } else if (duration != nullptr) {
    const icaldurationtype length = icalproperty_get_duration(duration);
    if (icaldurationtype_as_int(length) != 24 * 60 * 60) return event;
  }
  event.AllDay = true;
  return event;
}

// The title is only the summary's first line with text. When NoteHash of the description matches
// the note last synced, a different title means the title alone was edited elsewhere.
std::string NoteOfEvent(const CalendarEvent& event, std::optional<std::uint64_t> lastSynced) {
  const std::string description = NoteOfEventText(event.Description);
  std::string title = NoteOfEventText(FirstLine(event.Summary));
  if (description.empty()) return title;
  std::size_t firstLineEnd = 0;
  const std::string firstLine = FirstLine(description, &firstLineEnd);
  if (title.empty() || title == firstLine) return description;
  if (lastSynced && NoteHash(description) == *lastSynced) {
    // The title is the note's first line: an edit of the title is an edit of that line.
    std::size_t lineStart = description.rfind('\n', firstLineEnd == 0 ? 0 : firstLineEnd - 1);
    lineStart = lineStart == std::string::npos || lineStart >= firstLineEnd ? 0 : lineStart + 1;
    std::size_t lineEnd = firstLineEnd;
    if (lineEnd > lineStart && description[lineEnd - 1] == '\r') --lineEnd;
    return TrimTrailingBlanks(description.substr(0, lineStart) + title +
                              description.substr(lineEnd));
  }
  // When both texts changed, or there is no record of the last sync, nothing is dropped: the title
  // becomes an extra first line.
  return title + "\r\n" + description;
}
