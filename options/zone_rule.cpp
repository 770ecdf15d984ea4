#include "zone_rule.h"

#include <QTimeZone>
#include <vector>

#include "names.h"

namespace {

// The rule is checked over this many years from the given one: enough for a change day
// to fall on every day of its week of the month.
constexpr int YearsChecked = 7;
constexpr int SecondsPerHour = 3600;

struct Change {
  QDateTime AtUtc;
  int Before = 0, After = 0;  // offsets from UTC in seconds
};

std::vector<Change> ChangesOf(const QTimeZone& zone, int year) {
  const QDateTime from(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
  const QDateTime to(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC);
  std::vector<Change> changes;
  for (const QTimeZone::OffsetData& data : zone.transitions(from, to.addSecs(-1))) {
    changes.push_back({data.atUtc, zone.offsetFromUtc(data.atUtc.addSecs(-1)), data.offsetFromUtc});
  }
  return changes;
}

// The local day of a change, counted in the offset before it: a change at 24:00 belongs
// to the day it ends.
ChangeDay DayOf(const Change& change) {
  const QDate date = change.AtUtc.addSecs(change.Before).date();
  return {date.year(), date.month(), date.day()};
}

QString OffsetText(int seconds) {
  const int minutes = std::abs(seconds) / 60;
  QString text = QStringLiteral("GMT%1%2")
                     .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                     .arg(minutes / 60);
  if (minutes % 60 != 0) text += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return text;
}

}  // namespace

QString RuleText(const DstRule& rule) {
  const std::string_view ordinal = rule.Ordinal == 5 ? "last" : OrdinalNames[rule.Ordinal];
  return QStringLiteral("the %1 %2 of %3")
      .arg(QLatin1String(ordinal.data(), static_cast<qsizetype>(ordinal.size())))
      .arg(QLatin1String(DayNames[rule.Weekday].data(),
                         static_cast<qsizetype>(DayNames[rule.Weekday].size())))
      .arg(QLatin1String(MonthNames[rule.Month].data(),
                         static_cast<qsizetype>(MonthNames[rule.Month].size())));
}

ZoneReading ReadZone(const QByteArray& zoneId, int year) {
  ZoneReading reading;
  const QTimeZone zone(zoneId);
  const QString name = QString::fromLatin1(zoneId);
  if (!zone.isValid()) {
    reading.Summary = QStringLiteral("%1 is unknown to this system's time-zone data.").arg(name);
    return reading;
  }
  reading.Known = true;

  const std::vector<Change> changes = ChangesOf(zone, year);
  // Without changes the offset of the year is its standard one. With them, the lower of
  // the two offsets is standard time, whichever the zone data calls daylight saving
  // (Ireland's winter time is a "negative" saving).
  int standard = zone.offsetFromUtc(QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC));
  QString saving;
  if (changes.empty()) {
    reading.RuleHeld = true;
    saving = QStringLiteral("no daylight saving");
  } else {
    bool held = changes.size() == 2 && changes[0].Before == changes[1].After &&
                std::abs(changes[0].After - changes[0].Before) == SecondsPerHour;
    if (held) {
      standard = std::min(changes[0].Before, changes[0].After);
      std::vector<ChangeDay> begins, ends;
      for (int y = year; y < year + YearsChecked && held; ++y) {
        const std::vector<Change> those = y == year ? changes : ChangesOf(zone, y);
        if (those.size() != 2) held = false;
        for (const Change& change : those) {
          if (change.After == standard + SecondsPerHour && change.Before == standard)
            begins.push_back(DayOf(change));
          else if (change.After == standard && change.Before == standard + SecondsPerHour)
            ends.push_back(DayOf(change));
          else
            held = false;
        }
      }
      if (held) {
        reading.Begin = RuleOfChangeDays(begins);
        reading.End = RuleOfChangeDays(ends);
        held = reading.Begin && reading.End;
      }
    }
    reading.RuleHeld = held;
    if (held) {
      saving = QStringLiteral("daylight saving from %1 to %2")
                   .arg(RuleText(*reading.Begin), RuleText(*reading.End));
    } else {
      reading.Begin.reset();
      reading.End.reset();
      standard = zone.standardTimeOffset(QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC));
      saving = QStringLiteral(
          "its clocks change in a way the configuration cannot hold (it knows one hour "
          "more from an n-th or last weekday of a month to another), so the daylight-saving "
          "setting is left as it is");
    }
  }
  QString offset = OffsetText(standard);
  if (standard % SecondsPerHour == 0 && std::abs(standard / SecondsPerHour) <= MaxZoneHours) {
    reading.OffsetHours = standard / SecondsPerHour;
  } else {
    offset += QStringLiteral(
        " (the configuration holds whole hours from -12 to 12 only, so "
        "the offset is left as it is)");
  }
  reading.Summary = QStringLiteral("%1: %2, %3.").arg(name, offset, saving);
  return reading;
}
