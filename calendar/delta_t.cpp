/*
 * Turns a Julian Date into a decimal year, picks the Delta T polynomial for that year, and
 * subtracts the result from a Terrestrial Time Julian Date to get Universal Time. DeltaTSeconds
 * tests its pieces in ascending order, so each branch covers the years from the previous bound up
 * to its own. TerrestrialToUniversal chains the other two and divides seconds by 86400 to get
 * days.
 */
#include "delta_t.h"

namespace {

constexpr double SecondsPerDay = 86400;
// With this epoch, DecimalYearOfJd(2451544.5) gives exactly 2000.0, the reference that
// DeltaTSeconds' year scale is built on.
constexpr double Jd2000 = 2451544.5;  // 0h UT, 1 January 2000
constexpr double MeanGregorianYearDays = 365.2425;

// The canon's long-term parabola, also its expression before -500.
double LongTermParabola(double y) {
  // u counts centuries from 1820: at y = 2150, u = 3.3 and the result is -20 + 32 * 10.89 = 328.48
  // s.
  const double u = (y - 1820) / 100;
  return -20 + 32 * u * u;
}

}  // namespace

double DecimalYearOfJd(double jd) {
  return 2000 + (jd - Jd2000) / MeanGregorianYearDays;
}

double DeltaTSeconds(double y) {
  // Espenak & Meeus, NASA Five Millennium Canon of Solar Eclipses: -1999 to +3000 (2006),
  // "Polynomial expressions for Delta T"; each piece in the variable and with the
  // coefficients as printed there.
  // clang-format off
  if (y < -500) return LongTermParabola(y);
  if (y < 500) {
    const double u = y / 100;
    return 10583.6 - 1014.41 * u + 33.78311 * u * u - 5.952053 * u * u * u
           - 0.1798452 * u * u * u * u + 0.022174192 * u * u * u * u * u
           + 0.0090316521 * u * u * u * u * u * u;
  }
  if (y < 1600) {
    const double u = (y - 1000) / 100;
    return 1574.2 - 556.01 * u + 71.23472 * u * u + 0.319781 * u * u * u
           - 0.8503463 * u * u * u * u - 0.005050998 * u * u * u * u * u
           + 0.0083572073 * u * u * u * u * u * u;
  }
  if (y < 1700) {
    const double t = y - 1600;
    return 120 - 0.9808 * t - 0.01532 * t * t + t * t * t / 7129;
  }
  if (y < 1800) {
    const double t = y - 1700;
    return 8.83 + 0.1603 * t - 0.0059285 * t * t + 0.00013336 * t * t * t
           - t * t * t * t / 1174000;
  }
  if (y < 1860) {
    const double t = y - 1800;
    return 13.72 - 0.332447 * t + 0.0068612 * t * t + 0.0041116 * t * t * t
           - 0.00037436 * t * t * t * t + 0.0000121272 * t * t * t * t * t
           - 0.0000001699 * t * t * t * t * t * t + 0.000000000875 * t * t * t * t * t * t * t;
  }
  if (y < 1900) {
    const double t = y - 1860;
    return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t
           - 0.0004473624 * t * t * t * t + t * t * t * t * t / 233174;
  }
  if (y < 1920) {
    const double t = y - 1900;
    return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t
           - 0.000197 * t * t * t * t;
  }
  if (y < 1941) {
    const double t = y - 1920;
    return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
  }
  if (y < 1961) {
    // t is centred on 1950 although this piece starts at 1941, so it runs from -9 to 11 here.
    const double t = y - 1950;
    return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
  }
  if (y < 1986) {
    const double t = y - 1975;
    return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
  }
  if (y < 2005) {
    const double t = y - 2000;
    return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t
           + 0.000651814 * t * t * t * t + 0.00002373599 * t * t * t * t * t;
  }
  if (y < 2050) {
    const double t = y - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  // The correction term is zero at 2150, so the value meets the pure parabola there. At 2050 the
  // parabola gives 149.28 and the term subtracts 56.28, leaving 93.0 s, the same as the 2000..2050
  // piece gives at t = 50.
  if (y < 2150) return LongTermParabola(y) - 0.5628 * (2150 - y);
  return LongTermParabola(y);
  // clang-format on
}

// Delta T is taken at the TT instant's own year, not the UT one; that year differs only by a
// minute or so of time, over which Delta T barely moves.
double TerrestrialToUniversal(double jdTT) {
  return jdTT - DeltaTSeconds(DecimalYearOfJd(jdTT)) / SecondsPerDay;
}
