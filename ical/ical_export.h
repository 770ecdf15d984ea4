// The iCalendar export (RFC 5545, written with libical): the events of a span of years
// as one file, from the window or from the command line.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "day_events.h"

// "Almaquin<from>-<to>.ics" in ExeDir.
std::string ICalendarFileName(int fromYear, int toYear);

// A UID that depends only on the event's day, kind and text (its characters, whatever
// their bytes): exporting again gives the same UIDs, so a calendar updates its events
// instead of adding them twice.
std::string EventUid(const DayEvent& event);

// The file content: recurring days and notes as all-day events (those of 31 December
// 9999 from 00:00:00 to 23:59:59 floating time, since no client holds the day after),
// holidays in the category Holiday, Moon phases as the minute of their instant in UTC,
// every event with its end and transparent; texts in UTF-8, lines folded and ended with
// CR LF. `stamp` is the DTSTAMP of every event. The same as ICalendarHead, VEventText of
// each event and ICalendarTail, which write a file of any length a piece at a time.
std::string ICalendarText(const std::vector<DayEvent>& events, std::time_t stamp);
std::string ICalendarHead();
std::string VEventText(const DayEvent& event, std::time_t stamp);
std::string ICalendarTail();

// Replaces the file with the iCalendar text of the span, written while its events are
// collected (ForEachDayEvent), so the memory used does not grow with the span.
// Throws FileError with the message to show: a span SpanProblem refuses, a notes file
// that cannot be read, a file that cannot be written. Nothing is written then.
// `yearDone` is ForEachDayEvent's: an exception from it, too, leaves the file as it was.
void ExportICalendar(int fromYear, int toYear, const ExportContent& content,
                     const std::string& path, const std::function<void(int year)>& yearDone = {});

// The command line "--export-ics FROM TO [FILE]" (FILE defaults to ICalendarFileName in
// the program's folder): runs the export with the configuration of the program's
// folder and gives the exit status, 0 or 1 after a message on stderr. No value when the
// command line asks for no export.
std::optional<int> RunExportCommandLine(int argc, char** argv);
