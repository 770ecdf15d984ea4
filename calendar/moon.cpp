#include "moon.h"

#include <cmath>

#include "year_tables.h"

namespace {

// The series keeps to this value of pi.
constexpr double Pi = 3.14159265358979;
constexpr double SynodicMonth = 29.53058868;  // days
constexpr double LunationsPerYear = 12.3685;  // for the first estimate only
constexpr double LunationsPerCentury = 1236.85;
constexpr double SeriesEpoch = 2415020.75933;  // mean new moon of lunation 0
constexpr double JulianCenturyDays = 36525;

double SinDeg(double degrees) {
  return std::sin(degrees * Pi / 180);
}
double CosDeg(double degrees) {
  return std::cos(degrees * Pi / 180);
}

constexpr int NotKnown = 5;  // also waning gibbous, the stage after a full moon

}  // namespace

int CivilToJdn(int year, int month, int day) {
  // The year is counted from March, so that February, with its leap day, comes last.
  int y = year;
  int m = month;  // becomes [0, 11], March first
  if (m > 2) {
    m = m - 3;
  } else {
    m = m + 9;
    y = y - 1;
  }
  const int c = y / 100;
  const int ya = y - 100 * c;  // [0, 99]
  return (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

CivilDate JdToCivil(double x) {
  double j = std::floor(x + 0.5) - 1721119;
  const double c = std::floor((4 * j - 1) / 146097);
  j = 4 * j - 1 - 146097 * c;
  double dd = std::floor(j / 4);
  const double yq = std::floor((4 * dd + 3) / 1461);
  dd = 4 * dd + 3 - 1461 * yq;
  dd = std::floor((dd + 4) / 4);
  double mm = std::floor((5 * dd - 3) / 153);  // [0, 11] from March
  dd = 5 * dd - 3 - 153 * mm;
  dd = std::floor((dd + 5) / 5);
  double y = 100 * c + yq;
  if (mm < 10) {
    mm = mm + 3;
  } else {
    mm = mm - 9;
    y = y + 1;
  }
  return {static_cast<int>(y), static_cast<int>(mm), static_cast<int>(dd)};
}

double MeanNewMoon(double a, int k) {
  const double T = (a - 2415020) / JulianCenturyDays;
  const double T2 = T * T;
  const double T3 = T2 * T;
  return SeriesEpoch + SynodicMonth * k + 0.0001178 * T2 - 0.000000155 * T3 +
         0.00033 * SinDeg(166.56 + 132.87 * T - 0.009173 * T2);
}

double TruePhase(int k, double f) {
  const double kk = k + f;
  const double T = kk / LunationsPerCentury;
  const double T2 = T * T;
  const double T3 = T2 * T;
  double J = SeriesEpoch + SynodicMonth * kk + 0.0001178 * T2 - 0.000000155 * T3 +
             0.00033 * SinDeg(166.56 + 132.87 * T - 0.009173 * T2);
  const double M = 359.2242 + 29.10535608 * kk - 0.0000333 * T2 - 0.00000347 * T3;
  const double Mp = 306.0253 + 385.81691806 * kk + 0.0107306 * T2 + 0.00001236 * T3;
  const double F = 21.2964 + 390.67050646 * kk - 0.0016528 * T2 - 0.00000239 * T3;

  if (f < 0.01 || std::fabs(f - 0.5) < 0.01) {
    // clang-format off
    J += (0.1734 - 0.000393 * T) * SinDeg(M)
         + 0.0021 * SinDeg(2 * M)
         - 0.4068 * SinDeg(Mp)
         + 0.0161 * SinDeg(2 * Mp)
         - 0.0004 * SinDeg(3 * Mp)
         + 0.0104 * SinDeg(2 * F)
         - 0.0051 * SinDeg(M + Mp)
         - 0.0074 * SinDeg(M - Mp)
         + 0.0004 * SinDeg(2 * F + M)
         - 0.0004 * SinDeg(2 * F - M)
         - 0.0006 * SinDeg(2 * F + Mp)
         + 0.0010 * SinDeg(2 * F - Mp)
         + 0.0005 * SinDeg(M + 2 * Mp);
    // clang-format on
  } else if (std::fabs(f - 0.25) < 0.01 || std::fabs(f - 0.75) < 0.01) {
    // clang-format off
    J += (0.1721 - 0.0004 * T) * SinDeg(M)
         + 0.0021 * SinDeg(2 * M)
         - 0.6280 * SinDeg(Mp)
         + 0.0089 * SinDeg(2 * Mp)
         - 0.0004 * SinDeg(3 * Mp)
         + 0.0079 * SinDeg(2 * F)
         - 0.0119 * SinDeg(M + Mp)
         - 0.0047 * SinDeg(M - Mp)
         + 0.0003 * SinDeg(2 * F + M)
         - 0.0004 * SinDeg(2 * F - M)
         - 0.0006 * SinDeg(2 * F + Mp)
         + 0.0021 * SinDeg(2 * F - Mp)
         + 0.0003 * SinDeg(M + 2 * Mp)
         + 0.0004 * SinDeg(M - 2 * Mp)
         - 0.0003 * SinDeg(2 * M + Mp);
    // clang-format on
  }
  // Meeus adds this correction for the quarters only; this calendar has always added it
  // for every phase, new and full moons included, and the days it marks (and the files
  // exported from it) follow from that, so it stays.
  if (f < 0.5) {
    J += 0.0028 - 0.0004 * CosDeg(M) + 0.0003 * CosDeg(Mp);
  } else {
    J += -0.0028 + 0.0004 * CosDeg(M) - 0.0003 * CosDeg(Mp);
  }
  return J;
}

std::array<double, 5> FindLunation(double x) {
  // Starting 45 days early puts the first estimate before x, so the search only steps
  // forward, a few lunations at most.
  const double b = x - 45;
  const CivilDate start = JdToCivil(b);
  int k = static_cast<int>(
      std::floor((start.Year + (start.Month - 1) / 12.0 - 1900) * LunationsPerYear));
  double prev = MeanNewMoon(b, k);
  double a = prev;
  // 12.3685 lunations a year is slightly more than the true count, so the estimate creeps
  // ahead far from 1900; within 1583..9999 it stays at least two days before x (closest in
  // July 9962), but past that the forward search alone would never meet x.
  while (prev > x) {
    k = k - 1;
    a = a - SynodicMonth;
    prev = MeanNewMoon(a, k);
  }
  for (;;) {
    a = a + SynodicMonth;
    const double next = MeanNewMoon(a, k + 1);
    if (prev <= x && next > x) break;
    prev = next;
    k = k + 1;
  }
  return {TruePhase(k, 0), TruePhase(k, 0.25), TruePhase(k, 0.5), TruePhase(k, 0.75),
          TruePhase(k + 1, 0)};
}

std::vector<PrincipalPhase> PrincipalPhasesOfMonth(int year, int month) {
  std::vector<PrincipalPhase> phases;
  // The lunations around the 1st and the 28th together cover every day of the month.
  // Only the month is compared, since a lunation never reaches another year's month of
  // the same number; a phase found by both searches is the same instant and kept once.
  for (const int day : {1, 28}) {
    const std::array<double, 5> lunation = FindLunation(CivilToJdn(year, month, day));
    for (int i = 0; i <= 4; ++i) {
      if (JdToCivil(lunation[i]).Month != month) continue;
      const PrincipalPhase phase{lunation[i], (i % 4) * 2};
      bool known = false;
      for (const PrincipalPhase& seen : phases) known = known || seen.Instant == phase.Instant;
      if (!known) phases.push_back(phase);
    }
  }
  return phases;
}

void ComputeMoonPhases(int year, int month) {
  for (int d = 1; d <= 31; ++d) Selection.MoonPhaseTable[d] = NotKnown;
  for (const PrincipalPhase& phase : PrincipalPhasesOfMonth(year, month))
    Selection.MoonPhaseTable[JdToCivil(phase.Instant).Day] = phase.Code;

  int f = 1;
  while (f <= 31 && Selection.MoonPhaseTable[f] == NotKnown) ++f;
  if (f > 31) return;  // every month of 1583..9999 holds at least three principal days

  // The days before the first principal phase lead up to it.
  const int before = Selection.MoonPhaseTable[f] == 0 ? 7 : Selection.MoonPhaseTable[f] - 1;
  for (int d = f - 1; d >= 1; --d) Selection.MoonPhaseTable[d] = before;

  // L moves only on days that held a code when reached, so the 5 that follows a full
  // moon is filled in and never taken for a principal day.
  int L = f;
  for (int d = f + 1; d <= 31; ++d) {
    if (Selection.MoonPhaseTable[d] == NotKnown) {
      Selection.MoonPhaseTable[d] = Selection.MoonPhaseTable[L] + 1;
    } else {
      L = d;
    }
  }
}
