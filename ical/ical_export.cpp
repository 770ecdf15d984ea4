#include "ical_export.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "byte_text.h"
#include "config_file.h"
#include "day_index.h"
#include "file_io.h"
#include "moon.h"

namespace {

constexpr const char* ProductId = "-//Almaquin//Almaquin 1.20//EN";
constexpr const char* HolidayCategory = "Holiday";
constexpr const char* UidDomain = "@almaquin";
constexpr int MinutesPerDay = 24 * 60;

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

const char* KindName(EventKind kind) {
  switch (kind) {
    case EventKind::RecurringDay:
      return "day";
    case EventKind::MoonPhase:
      return "moon";
    case EventKind::Note:
      return "note";
  }
  return "";
}

// 64-bit FNV-1a: the day and kind are in the UID already, so only texts of one day and
// kind need to differ.
std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// A note's CR LF line ends become the line breaks that iCalendar text escapes as \n;
// other control characters are not allowed in its text values.
std::string ICalText(const std::string& bytes) {
  std::string text;
  const std::string utf8 = Utf8OfBytes(bytes);
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r') {
      text += '\n';
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
      if (c != 0x7F) text += c;
    }
  }
  return text;
}

// The first line of a note with text on it, for the event's title.
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = start;
    while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
    if (first < end) return text.substr(first, end - first);
    start = end + 1;
  }
  return text;
}

// libical refuses to build DATE and DATE-TIME values after the year 3000 from their
// fields, but reads them from their text: the dates are made as text.
icalproperty* DateProperty(const char* name, int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%s;VALUE=DATE:%04d%02d%02d", name, year, month, day);
  return icalproperty_new_from_string(text);
}

// The phase's day is the engine's (JdToCivil of the instant), so the time is what is
// left of that day, cut to the minute: the series is good to a few minutes, and rounding
// up could carry the phase into the next day, where the grid does not show it.
icalproperty* PhaseStart(const DayEvent& event) {
  const double dayStart = std::floor(event.Instant + 0.5) - 0.5;
  int minutes = static_cast<int>(std::floor((event.Instant - dayStart) * MinutesPerDay));
  minutes = std::clamp(minutes, 0, MinutesPerDay - 1);
  const CivilDate date = JdToCivil(event.Instant);
  char text[48];
  std::snprintf(text, sizeof text, "DTSTART:%04d%02d%02dT%02d%02d00Z", date.Year, date.Month,
                date.Day, minutes / 60, minutes % 60);
  return icalproperty_new_from_string(text);
}

icalcomponent* EventComponent(const DayEvent& event, icaltimetype stamp) {
  icalcomponent* vevent = icalcomponent_new_vevent();
  icalcomponent_add_property(vevent, icalproperty_new_uid(EventUid(event).c_str()));
  icalcomponent_add_property(vevent, icalproperty_new_dtstamp(stamp));
  if (event.Kind == EventKind::MoonPhase) {
    icalcomponent_add_property(vevent, PhaseStart(event));
  } else {
    icalcomponent_add_property(vevent, DateProperty("DTSTART", event.Year, event.Month, event.Day));
    // An all-day event without an end lasts its day; the end is written for the clients
    // that want one, except after 31 December 9999, which has no next day to name.
    if (event.Year < LastCalendarYear || event.Month < 12 || event.Day < 31) {
      int year = 0, month = 0, day = 0;
      CivilFromDays(DaysFromCivil(event.Year, event.Month, event.Day) + 1, year, month, day);
      icalcomponent_add_property(vevent, DateProperty("DTEND", year, month, day));
    }
  }
  const std::string text = ICalText(event.Text);
  if (event.Kind == EventKind::Note) {
    icalcomponent_add_property(vevent, icalproperty_new_summary(FirstLine(text).c_str()));
    icalcomponent_add_property(vevent, icalproperty_new_description(text.c_str()));
  } else {
    icalcomponent_add_property(vevent, icalproperty_new_summary(text.c_str()));
  }
  if (event.Holiday)
    icalcomponent_add_property(vevent, icalproperty_new_categories(HolidayCategory));
  icalcomponent_add_property(vevent, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  return vevent;
}

bool ReadYear(const char* text, int& year) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1000000) return false;
  year = static_cast<int>(value);
  return true;
}

}  // namespace

std::string ICalendarFileName(int fromYear, int toYear) {
  return ExeDir + "Almaquin" + std::to_string(fromYear) + "-" + std::to_string(toYear) + ".ics";
}

std::string EventUid(const DayEvent& event) {
  char uid[96];
  std::snprintf(uid, sizeof uid, "%04d%02d%02d-%s-%016llx%s", event.Year, event.Month, event.Day,
                KindName(event.Kind),
                static_cast<unsigned long long>(Fnv1a(Utf8OfBytes(event.Text))), UidDomain);
  return uid;
}

std::string ICalendarText(const std::vector<DayEvent>& events, std::time_t stamp) {
  Component calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(ProductId));
  icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
  const icaltimetype stampTime =
      icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
  for (const DayEvent& event : events)
    icalcomponent_add_component(calendar.get(), EventComponent(event, stampTime));
  char* text = icalcomponent_as_ical_string_r(calendar.get());
  if (text == nullptr) throw FileError("The iCalendar text could not be made.");
  std::string result(text);
  std::free(text);
  return result;
}

void ExportICalendar(int fromYear, int toYear, const ExportContent& content,
                     const std::string& path) {
  const std::string problem = SpanProblem(fromYear, toYear);
  if (!problem.empty()) throw FileError(problem);
  const std::vector<DayEvent> events = CollectDayEvents(fromYear, toYear, content);
  WriteFileReplacing(path, ICalendarText(events, std::time(nullptr)));
}

std::optional<int> RunExportCommandLine(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "--export-ics") return std::nullopt;
  int fromYear = 0, toYear = 0;
  if (argc < 4 || argc > 5 || !ReadYear(argv[2], fromYear) || !ReadYear(argv[3], toYear)) {
    std::cerr << "usage: Almaquin.exe --export-ics FROM TO [FILE]" << std::endl;
    return 1;
  }
  try {
    LoadConfiguration();
    ExportICalendar(fromYear, toYear, ExportContent{},
                    argc == 5 ? std::string(argv[4]) : ICalendarFileName(fromYear, toYear));
  } catch (const FileError& error) {
    std::cerr << "Almaquin: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
