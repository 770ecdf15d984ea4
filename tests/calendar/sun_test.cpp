/*
 * Tests the sunrise and sunset search and the texts made from it. ComputeSunriseSunset's
 * intermediate values for Rome are checked against a worked example, its statuses at 69.65 N are
 * checked over the polar summer and winter, and SunTextsOf is checked for formatting with and
 * without daylight saving. A sweep over places and days keeps every result in range, and
 * SelectDate is checked filling Selection's texts from Settings. As used here, status 0 is both
 * events found, 1 only a sunset, 2 only a sunrise, 3 sun always down and 4 always up. With dst
 * set, each time shown is one hour later, and an event pushed past 23:59 becomes "No Sunrise" or
 * "No Sunset", or an always-up or always-down text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine.h"
#include "temp_folder.h"

namespace {

// Appended after each azimuth in the expected texts.
const std::string Degree(DegreeSign);

// hoursToGmt is the offset as the engine takes it: Rome, an hour ahead of Greenwich, is -1.
struct Place {
  double latitude, longitude;
  int hoursToGmt;
};
constexpr Place Rome = {41.9, 12.5, -1};
constexpr Place NullIsland = {0, 0, 0};
constexpr Place Tromso = {69.65, 18.96, -1};

}  // namespace

TEST(SunSearch, RomeWorkingValuesMatchTheWorkedExample) {
  // Filled with the search's intermediate values, which are compared against the worked example.
  SunSearchTrace trace;
  const SunEvents events =
      ComputeSunriseSunset(Rome.latitude, Rome.longitude, Rome.hoursToGmt, 21, 6, 1999, &trace);
  // Each value to the digits the example gives: half a unit of its last digit.
  EXPECT_EQ(trace.JD0, 2451350.5);
  EXPECT_EQ(trace.t, -194.5);
  EXPECT_NEAR(trace.tc, 0.9946749, 0.5e-7);
  EXPECT_NEAR(trace.s, 0.7394748, 0.5e-7);
  EXPECT_NEAR(trace.Start.Alpha, 1.5550728, 0.5e-7);
  EXPECT_NEAR(trace.Start.Delta, 0.4089519, 0.5e-7);
  EXPECT_NEAR(trace.End.Alpha, 1.5732242, 0.5e-7);
  EXPECT_NEAR(trace.End.Delta, 0.4089940, 0.5e-7);
  EXPECT_NEAR(trace.RiseE, 0.57917, 0.5e-5);
  EXPECT_NEAR(trace.SetE, 0.81050, 0.5e-5);

  EXPECT_EQ(events.Status, 0);
  // These are standard-time results; with daylight saving SunTextsOf shows them as 5:34 and 20:48.
  EXPECT_EQ(events.RiseHour, 4);
  EXPECT_EQ(events.RiseMinute, 34) << "34.75 minutes are truncated, not rounded";
  EXPECT_EQ(events.SetHour, 19);
  EXPECT_EQ(events.SetMinute, 48);
}

TEST(SunSearch, StatusesBeforeDaylightSaving) {
  struct Row {
    const char* name;
    Place place;
    int day, month, year;
    int status;
    int hour, minute;  // the event that was found, for statuses 1 and 2
  } const rows[] = {
      {"midnight sun, 21 June", Tromso, 21, 6, 1999, 4, 0, 0},
      {"polar night, 21 December", Tromso, 21, 12, 1999, 3, 0, 0},
      {"rises at 0:06 and does not set, 18 May", Tromso, 18, 5, 1999, 2, 0, 6},
      {"no sunrise, sets at 23:22, 26 July", Tromso, 26, 7, 1999, 1, 23, 22},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SunEvents events =
        ComputeSunriseSunset(row.place.latitude, row.place.longitude, row.place.hoursToGmt, row.day,
                             row.month, row.year);
    EXPECT_EQ(events.Status, row.status);
    // Only the event the status says was found is compared.
    if (row.status == 1) {
      EXPECT_EQ(events.SetHour, row.hour);
      EXPECT_EQ(events.SetMinute, row.minute);
    }
    if (row.status == 2) {
      EXPECT_EQ(events.RiseHour, row.hour);
      EXPECT_EQ(events.RiseMinute, row.minute);
    }
  }
}

TEST(SunTexts, WorkedExamples) {
  struct Row {
    const char* name;
    Place place;
    int day, month, year, dst;
    std::string sunrise, sunset;
  } const rows[] = {
      {"Rome, 21 June 1999, daylight saving", Rome, 21, 6, 1999, 1,
       " 5:34             AZ: 56.8" + Degree, "20:48             AZ: 303.2" + Degree},
      {"equator and Greenwich, 21 March 2000", NullIsland, 21, 3, 2000, 0,
       " 6:03             AZ: 89.6" + Degree, "18:10             AZ: 270.6" + Degree},
      {"69.65 N, 21 June 1999", Tromso, 21, 6, 1999, 1, "Sun is always up", ""},
      {"69.65 N, 21 December 1999", Tromso, 21, 12, 1999, 0, "Sun is always down", ""},
      {"69.65 N, 18 May 1999, rises and never sets", Tromso, 18, 5, 1999, 1,
       " 1:06             AZ: 6.1" + Degree, "No Sunset"},
      {"69.65 N, 26 July 1999, sunset pushed to 24:22", Tromso, 26, 7, 1999, 1, "Sun is always up",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SunEvents events =
        ComputeSunriseSunset(row.place.latitude, row.place.longitude, row.place.hoursToGmt, row.day,
                             row.month, row.year);
    const SunTexts texts = SunTextsOf(events, row.dst);
    EXPECT_EQ(texts.Sunrise, row.sunrise);
    EXPECT_EQ(texts.Sunset, row.sunset);
  }
}

TEST(SunTexts, DaylightSavingPushesEventsOutOfTheDay) {
  const std::string at7 = " 7:05             AZ: 90.0" + Degree;
  const std::string at8 = " 8:05             AZ: 90.0" + Degree;
  const std::string at23 = "23:59             AZ: 270.0" + Degree;
  struct Row {
    const char* name;
    // Aggregate order: status, rise hour, rise minute, set hour, set minute, rise azimuth, set
    // azimuth.
    SunEvents events;
    int dst;
    std::string sunrise, sunset;
  } const rows[] = {
      // clang-format off
      {"both found, no daylight saving", {0, 7, 5, 23, 59, 90, 270}, 0, at7, at23},
      {"both found, shifted",            {0, 7, 5, 22, 59, 90, 270}, 1, at8, at23},
      {"sunset pushed out",              {0, 7, 5, 23, 59, 90, 270}, 1, at8, "No Sunset"},
      {"sunrise pushed out",             {0, 23, 59, 7, 5, 270, 90}, 1, "No Sunrise", at8},
      {"no sunrise, sunset pushed out",  {1, 0, 0, 23, 10, 0, 300},  1, "Sun is always up", ""},
      {"no sunrise, sunset stays",       {1, 0, 0, 22, 10, 0, 300},  1, "No Sunrise",
       "23:10             AZ: 300.0" + Degree},
      {"no sunset, sunrise pushed out",  {2, 23, 30, 0, 0, 10, 0},   1, "Sun is always down", ""},
      {"always down stays",              {3, 0, 0, 0, 0, 0, 0},      1, "Sun is always down", ""},
      {"always up stays",                {4, 0, 0, 0, 0, 0, 0},      1, "Sun is always up", ""},
      {"hour padded with a blank, minute with a zero, azimuth rounded as %.1f rounds",
       {0, 0, 0, 9, 9, 0.04, 359.96}, 0,
       " 0:00             AZ: 0.0" + Degree, " 9:09             AZ: 360.0" + Degree},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SunTexts texts = SunTextsOf(row.events, row.dst);
    EXPECT_EQ(texts.Sunrise, row.sunrise);
    EXPECT_EQ(texts.Sunset, row.sunset);
  }
}

// Every place the configuration can hold, every day of a leap year: the search gives a
// time of the day and an azimuth in range, or a status without one.
TEST(SunSearch, ResultsStayInRangeEverywhere) {
  // The latitudes include both poles and both polar circles, so the search must handle every
  // status.
  const double latitudes[] = {-90, -80, -66.5, -45, -12.3, 0, 23.4, 52, 66.5, 69.65, 78, 90};
  const double longitudes[] = {-180, -97.5, 0, 12.5, 180};
  const int zones[] = {-12, -1, 0, 5, 12};
  // Counts how often each status occurs, so the final check can require that all five were
  // reached.
  int found[5] = {};
  for (const double latitude : latitudes) {
    for (const double longitude : longitudes) {
      for (const int zone : zones) {
        for (int month = 1; month <= 12; ++month) {
          // 2000 is a leap year, so February has 29 days.
          const int days = month == 2 ? 29 : MonthLength[month];
          for (int day = 1; day <= days; ++day) {
            const SunEvents e = ComputeSunriseSunset(latitude, longitude, zone, day, month, 2000);
            ASSERT_TRUE(e.Status >= 0 && e.Status <= 4);
            ++found[e.Status];
            const bool rise = e.Status == 0 || e.Status == 2;
            const bool set = e.Status == 0 || e.Status == 1;
            auto where = [&] {
              return ::testing::Message()
                     << latitude << " " << longitude << " " << zone << " " << day << "/" << month;
            };
            if (rise) {
              ASSERT_TRUE(e.RiseHour >= 0 && e.RiseHour <= 23) << where();
              ASSERT_TRUE(e.RiseMinute >= 0 && e.RiseMinute <= 59) << where();
              ASSERT_TRUE(e.RiseAzimuth >= 0 && e.RiseAzimuth <= 360) << where();
            }
            if (set) {
              ASSERT_TRUE(e.SetHour >= 0 && e.SetHour <= 23) << where();
              ASSERT_TRUE(e.SetMinute >= 0 && e.SetMinute <= 59) << where();
              ASSERT_TRUE(e.SetAzimuth >= 0 && e.SetAzimuth <= 360) << where();
            }
            for (const int dst : {0, 1}) {
              const SunTexts texts = SunTextsOf(e, dst);
              // With or without daylight saving, no text may show an hour of 24.
              ASSERT_EQ(texts.Sunrise.find("24:"), std::string::npos) << where();
              ASSERT_EQ(texts.Sunset.find("24:"), std::string::npos) << where();
            }
          }
        }
      }
    }
  }
  for (int status = 0; status <= 4; ++status) EXPECT_GT(found[status], 0) << status;
}

TEST(SunTexts, SelectDayFillsThemForTheConfiguredPlace) {
  TempFolder folder;
  ResetEngine();
  ExeDir = folder.Dir();
  Settings.Latitude = Rome.latitude;
  Settings.Longitude = Rome.longitude;
  Settings.HoursToGmt = Rome.hoursToGmt;
  // 21 June lies between these daylight-saving rules, so the expected texts are an hour after the
  // search's 4:34 and 19:48.
  Settings.DSTBegin = {5, 1, 3, 0, ""};
  Settings.DSTEnd = {5, 1, 10, 0, ""};
  SelectDate(21, 6, 1999);
  EXPECT_EQ(Selection.SunriseText, " 5:34             AZ: 56.8" + Degree);
  EXPECT_EQ(Selection.SunsetText, "20:48             AZ: 303.2" + Degree);
  // Daylight saving ends on 31 October 1999: the 30th is the last day shifted.
  for (const int day : {30, 31}) {
    SCOPED_TRACE(day);
    SelectDate(day, 10, 1999);
    // The expected texts are rebuilt from the search with dst 1 on the 30th and 0 on the 31st, so
    // the day daylight saving ends is itself unshifted.
    const SunTexts expected = SunTextsOf(
        ComputeSunriseSunset(Rome.latitude, Rome.longitude, Rome.hoursToGmt, day, 10, 1999),
        day == 30 ? 1 : 0);
    EXPECT_EQ(Selection.SunriseText, expected.Sunrise);
    EXPECT_EQ(Selection.SunsetText, expected.Sunset);
  }
  // The place and daylight-saving settings are globals, so they are cleared for the tests that
  // follow.
  ResetEngine();
}
