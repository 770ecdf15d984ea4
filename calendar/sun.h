// Sunrise and sunset at the configured place: an hour-by-hour horizon search over the
// local standard day, with a parabola through three altitudes of each hour, as in the
// sunrise and sunset program of Sky & Telescope (August 1994, p. 84), from the
// low-precision solar series of T. C. van Flandern and K. F. Pulkkinen, "Low-precision
// formulae for planetary positions", Astrophysical Journal Supplement 41 (1979) 391.
#pragma once

#include <string>
#include <string_view>

// The degree sign in the platform's code page (UTF-8).
inline constexpr std::string_view DegreeSign = "\xC2\xB0";

// What the search found. Times are local standard time, without daylight saving.
struct SunEvents {
  // 0 both events found; 1 no sunrise (a sunset was found); 2 no sunset (a sunrise was
  // found); 3 neither, the Sun is below the horizon all day; 4 neither, above it all day.
  int Status = 3;
  int RiseHour = 0, RiseMinute = 0;  // meaningful only when a sunrise was found
  int SetHour = 0, SetMinute = 0;    // meaningful only when a sunset was found
  double RiseAzimuth = 0;            // degrees from north through east
  double SetAzimuth = 0;
};

// Right ascension and declination, in radians.
struct SunPlace {
  double Alpha = 0;
  double Delta = 0;
};

// Working values of one search, for checking it step by step against a hand computation.
struct SunSearchTrace {
  double JD0 = 0;    // Julian Date of 0h Universal Time of the date
  double t = 0;      // JD0 - 2451545, before it moves to 0h local standard time
  double tc = 0;     // Julian centuries from 1900.0, the same for both solar positions
  double s = 0;      // local sidereal time at 0h local standard time, fraction of a turn
  SunPlace Start;    // the Sun at 0h local standard time
  SunPlace End;      // and 24 hours later, right ascension unwrapped past 2 pi
  double RiseE = 0;  // fraction of its hour at which the last sunrise found falls
  double SetE = 0;   // the same for the last sunset
};

// The Sun at t days from 2000 January 1.5 (Julian Date 2451545.0), with tc Julian
// centuries from 1900.0 (after van Flandern and Pulkkinen, 1979).
SunPlace SunPosition(double t, double tc);

// Latitude north positive and longitude east positive, in degrees; hoursToGmt is added
// to local standard time to give Universal Time. A trace, when given, receives the
// working values.
SunEvents ComputeSunriseSunset(double latitude, double longitude, int hoursToGmt, int day,
                               int month, int year, SunSearchTrace* trace = nullptr);

struct SunTexts {
  std::string Sunrise;
  std::string Sunset;
};

// The two lines of the sun panel, with daylight saving (dstActive 1) moving both times
// one hour later; an event pushed to hour 24 leaves the day.
SunTexts SunTextsOf(SunEvents events, int dstActive);

// Fills SunriseText and SunsetText for the selected date from Settings and DstActive.
void UpdateSunTexts();
