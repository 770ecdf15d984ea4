// Delta T = TT - UT: how far Terrestrial (dynamical) Time, in which the Moon's phase series
// gives its instants, runs ahead of Universal Time, whose days the clock and the
// iCalendar file count.
#pragma once

// Delta T in seconds at a decimal Gregorian year (2000.0 = 0h of 1 January 2000), by Espenak
// and Meeus' polynomial expressions of the NASA Five Millennium Canon of Solar Eclipses
// (2006), which join observed values from 1600 to 2005; after 2150, as they advise, their
// long-term parabola -20 + 32 u^2 (u in centuries from 1820). Outside about 1600..2020 the
// value is a model, not an observation: past 2100 it is an extrapolation of the tidal
// slowing of the Earth's rotation, uncertain by hours near 9999.
double DeltaTSeconds(double decimalYear);

// The decimal year of a Julian Date, close enough for Delta T (which moves by seconds a year).
double DecimalYearOfJd(double jd);

// The Universal Time Julian Date of an instant given as a Terrestrial Time Julian Date.
double TerrestrialToUniversal(double jdTT);
