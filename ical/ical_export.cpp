#include "ical_export.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "almaquin_version.h"
#include "byte_text.h"
#include "config_file.h"
#include "day_index.h"
#include "file_io.h"
#include "fnv_hash.h"
#include "moon.h"

namespace {

constexpr const char* ProductId = "-//Almaquin//Almaquin " ALMAQUIN_VERSION "//EN";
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

// A floating date and time: the same hour of the day in every time zone.
icalproperty* FloatingTimeProperty(const char* name, int year, int month, int day,
                                   const char* time) {
  char text[48];
  std::snprintf(text, sizeof text, "%s:%04d%02d%02dT%s", name, year, month, day, time);
  return icalproperty_new_from_string(text);
}

// The minute of Universal Time that `minutes` counts from 1 January 1970, 0h.
icalproperty* UtcMinuteProperty(const char* name, long long minutes) {
  const long long days =
      minutes >= 0 ? minutes / MinutesPerDay : -((-minutes + MinutesPerDay - 1) / MinutesPerDay);
  const int minuteOfDay = static_cast<int>(minutes - days * MinutesPerDay);  // [0, 1439]
  int year = 0, month = 0, day = 0;
  CivilFromDays(static_cast<long>(days), year, month, day);
  char text[48];
  std::snprintf(text, sizeof text, "%s:%04d%02d%02dT%02d%02d00Z", name, year, month, day,
                minuteOfDay / 60, minuteOfDay % 60);
  return icalproperty_new_from_string(text);
}

// A phase is an instant, given to the minute since the series is good to a few. Its event
// lasts that minute: calcurse refuses an event whose end is its start (as DTEND or as a
// zero DURATION), and khal stretches one to an hour.
void AddPhaseTimes(icalcomponent* vevent, const DayEvent& event) {
  constexpr double UnixEpochJd = 2440587.5;
  const long long minute = std::llround((event.Instant - UnixEpochJd) * MinutesPerDay);
  icalcomponent_add_property(vevent, UtcMinuteProperty("DTSTART", minute));
  icalcomponent_add_property(vevent, UtcMinuteProperty("DTEND", minute + 1));
}

// An all-day event ends at the start of the next day. 31 December 9999 has no next day
// that clients can hold (khal's dates and the four digits of iCalendar's years end with
// it), and khal gives an all-day event without an end, or ending where it starts, a day
// all the same: that day's events are floating times from its first to its last second.
void AddDayTimes(icalcomponent* vevent, const DayEvent& event) {
  if (event.Year == LastCalendarYear && event.Month == 12 && event.Day == 31) {
    icalcomponent_add_property(
        vevent, FloatingTimeProperty("DTSTART", event.Year, event.Month, event.Day, "000000"));
    icalcomponent_add_property(
        vevent, FloatingTimeProperty("DTEND", event.Year, event.Month, event.Day, "235959"));
    return;
  }
  icalcomponent_add_property(vevent, DateProperty("DTSTART", event.Year, event.Month, event.Day));
  int year = 0, month = 0, day = 0;
  CivilFromDays(DaysFromCivil(event.Year, event.Month, event.Day) + 1, year, month, day);
  icalcomponent_add_property(vevent, DateProperty("DTEND", year, month, day));
}

Component EventComponent(const DayEvent& event, icaltimetype stamp) {
  Component vevent(icalcomponent_new_vevent());
  icalcomponent_add_property(vevent.get(), icalproperty_new_uid(EventUid(event).c_str()));
  icalcomponent_add_property(vevent.get(), icalproperty_new_dtstamp(stamp));
  if (event.Kind == EventKind::MoonPhase)
    AddPhaseTimes(vevent.get(), event);
  else
    AddDayTimes(vevent.get(), event);
  const std::string text = CalendarTextOfBytes(event.Text);
  if (event.Kind == EventKind::Note) {
    icalcomponent_add_property(vevent.get(), icalproperty_new_summary(FirstLine(text).c_str()));
    icalcomponent_add_property(vevent.get(), icalproperty_new_description(text.c_str()));
  } else {
    icalcomponent_add_property(vevent.get(), icalproperty_new_summary(text.c_str()));
  }
  if (event.Holiday)
    icalcomponent_add_property(vevent.get(), icalproperty_new_categories(HolidayCategory));
  icalcomponent_add_property(vevent.get(), icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  return vevent;
}

std::string TextOf(icalcomponent* component) {
  char* text = icalcomponent_as_ical_string_r(component);
  if (text == nullptr) throw FileError("The iCalendar text could not be made.");
  std::string result(text);
  std::free(text);
  return result;
}

icaltimetype StampTime(std::time_t stamp) {
  return icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
}

// The calendar without events, as libical writes it: its head, then "END:VCALENDAR".
std::string EmptyCalendarText() {
  Component calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(ProductId));
  icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
  return TextOf(calendar.get());
}

constexpr std::string_view CalendarTail = "END:VCALENDAR\r\n";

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
                static_cast<unsigned long long>(Fnv1a64(Utf8OfBytes(event.Text))), UidDomain);
  return uid;
}

std::string ICalendarHead() {
  std::string text = EmptyCalendarText();
  if (!text.ends_with(CalendarTail)) throw FileError("The iCalendar text could not be made.");
  text.resize(text.size() - CalendarTail.size());
  return text;
}

std::string ICalendarTail() {
  return std::string(CalendarTail);
}

std::string VEventText(const DayEvent& event, std::time_t stamp) {
  return TextOf(EventComponent(event, StampTime(stamp)).get());
}

std::string ICalendarText(const std::vector<DayEvent>& events, std::time_t stamp) {
  std::string text = ICalendarHead();
  for (const DayEvent& event : events) text += VEventText(event, stamp);
  return text + ICalendarTail();
}

void ExportICalendar(int fromYear, int toYear, const ExportContent& content,
                     const std::string& path, const std::function<void(int year)>& yearDone) {
  const std::string problem = SpanProblem(fromYear, toYear);
  if (!problem.empty()) throw FileError(problem);
  const std::time_t stamp = std::time(nullptr);
  StreamFileReplacing(path, [&](const ContentSink& sink) {
    sink(ICalendarHead());
    ForEachDayEvent(
        fromYear, toYear, content, [&](const DayEvent& event) { sink(VEventText(event, stamp)); },
        yearDone);
    sink(ICalendarTail());
  });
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
