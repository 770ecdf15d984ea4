// A zone of the system's time-zone data as the configuration holds it: its standard
// offset in whole hours and its daylight-saving rule as (ordinal, weekday, month) begin
// and end, read from QTimeZone.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "place_settings.h"

struct ZoneReading {
  bool Known = false;  // the system's zone data knows the zone
  // Whole hours ahead of GMT, -12..12; none when the zone's offset is no such number.
  std::optional<int> OffsetHours;
  // The daylight-saving rule; none (with RuleHeld true) for a zone without it. RuleHeld
  // is false when the zone changes its clocks in a way the configuration cannot hold
  // (not by one hour, on fixed dates, more than twice a year); the rule then stays.
  bool RuleHeld = false;
  std::optional<DstRule> Begin, End;
  // What the reading means for the user, in a sentence or two.
  QString Summary;
};

// The zone's offset and rule in the given year; the rule must name the change days of
// that year and the six after it, so that a "last Sunday" is told from a "4th Sunday".
ZoneReading ReadZone(const QByteArray& zoneId, int year);

// "the last Sunday of March"
QString RuleText(const DstRule& rule);
