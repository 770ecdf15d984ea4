// Phases of the Moon: the instants of the principal phases of a lunation by the classic
// mean-phase series with periodic corrections, and the per-day codes of a month. The
// series (mean phase from the epoch of January 1900, the Sun's and Moon's mean anomalies
// and the Moon's argument of latitude, and the periodic terms for new and full moons and
// for the quarters) is the one in J. Meeus, "Astronomical Formulae for Calculators"
// (Willmann-Bell), chapter "Phases of the Moon"; the date conversions are the classic
// integer Julian Day Number algorithms.
#pragma once

#include <array>
#include <vector>

struct CivilDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Julian Day Number of a Gregorian date: the Julian Date of its noon.
int CivilToJdn(int year, int month, int day);

// The Gregorian date whose day (0h to 24h Universal Time) holds the Julian Date x.
CivilDate JdToCivil(double x);

// Julian Ephemeris Date of the mean new moon of lunation k (0 = January 1900), the
// time argument taken from an estimate a of that date.
double MeanNewMoon(double a, int k);

// Instant of phase f of lunation k: 0 new moon, 0.25 first quarter, 0.5 full moon,
// 0.75 last quarter.
double TruePhase(int k, double f);

// New moon, first quarter, full moon, last quarter and the next new moon of the
// lunation whose mean new moon lies at or before x and whose next one lies after it.
std::array<double, 5> FindLunation(double x);

// A principal phase: its instant (the series' Julian Date, taken as Universal Time, as
// for the day it is shown on) and its code 0, 2, 4 or 6.
struct PrincipalPhase {
  double Instant = 0;
  int Code = 0;
};

// The principal phases whose day lies in the month, in time order: the days that
// ComputeMoonPhases marks, with their instants.
std::vector<PrincipalPhase> PrincipalPhasesOfMonth(int year, int month);

// Fills MoonPhaseTable[1..31] for the month: 0, 2, 4, 6 on the days of new moon, first
// quarter, full moon and last quarter; 1, 3, 5, 7 on the days between.
void ComputeMoonPhases(int year, int month);
