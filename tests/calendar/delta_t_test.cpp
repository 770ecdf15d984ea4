// Delta T against the values the canon tabulates and the extrapolation it states.
#include "delta_t.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Observed Delta T (seconds) of the canon's table of historical values, which the
// polynomial expressions fit to about a second.
TEST(DeltaT, FollowsTheObservedValues) {
  constexpr double ToleranceSeconds = 1.0;
  struct Row {
    const char* name;
    double year, seconds;
  } const rows[] = {
      {"1600", 1600, 120}, {"1700", 1700, 9},  {"1800", 1800, 14}, {"1900", 1900, -3},
      {"1950", 1950, 29},  {"1990", 1990, 57}, {"2000", 2000, 64}, {"2005", 2005, 64.7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(DeltaTSeconds(row.year), row.seconds, ToleranceSeconds);
  }
}

// The pieces are fitted to join: a coefficient copied wrong shows as a step at an end of
// its piece.
TEST(DeltaT, ThePiecesJoinWithoutAStep) {
  constexpr double JoinToleranceSeconds = 0.3;
  double worst = 0;
  for (const double year : {-500.0, 500.0, 1600.0, 1700.0, 1800.0, 1860.0, 1900.0, 1920.0, 1941.0,
                            1961.0, 1986.0, 2005.0, 2050.0, 2150.0}) {
    const double step = DeltaTSeconds(year) - DeltaTSeconds(year - 1e-9);
    EXPECT_LT(std::fabs(step), JoinToleranceSeconds) << year;
    worst = std::max(worst, std::fabs(step));
  }
  std::printf("largest step at a join: %.3f s\n", worst);
}

TEST(DeltaT, FarFromTodayTheLongTermParabola) {
  // -20 + 32 u^2, u = (y - 1820) / 100
  EXPECT_NEAR(DeltaTSeconds(3000), 4435.68, 0.01);
  EXPECT_NEAR(DeltaTSeconds(9999) / 3600, 59.46, 0.01) << "hours";
  // Between 2050 and 2150 the canon bends the parabola to meet the observations.
  EXPECT_NEAR(DeltaTSeconds(2100), -20 + 32 * 2.8 * 2.8 - 0.5628 * 50, 1e-9);
}

TEST(DeltaT, UniversalTimeOfATerrestrialInstant) {
  // 1 January 2000, 12:00 TT is 11:58:56 UT (Delta T 63.86 s at 2000.0).
  const double noonTT = 2451545.0;
  EXPECT_NEAR((noonTT - TerrestrialToUniversal(noonTT)) * 86400, 63.86, 0.05);
  EXPECT_NEAR(DecimalYearOfJd(2451544.5), 2000.0, 1e-12);
  EXPECT_NEAR(DecimalYearOfJd(2451544.5 + 365.2425 / 2), 2000.5, 1e-12);
}

}  // namespace
