#include "sun.h"

#include <charconv>
#include <cmath>

#include "day_index.h"
#include "settings.h"
#include "year_tables.h"

namespace {

// The search keeps to this value of pi, the program's own: its sun texts, and the
// reference values in the tests, were computed with it.
constexpr double Pi = 3.14159265;
constexpr double DR = Pi / 180;             // radians per degree
constexpr double K1 = 15 * DR * 1.0027379;  // sidereal turn per hour of solar time
// Zenith distance of the Sun's centre as it rises or sets, refraction and semi-diameter in.
constexpr double Z1 = 90.833 * DR;
constexpr double JulianDateOfUnixEpoch = 2440587.5;  // 0h UT, 1 January 1970
constexpr double J2000 = 2451545;                    // 2000 January 1.5

double Frac(double x) {
  return x - std::floor(x);
}

int Sign(double x) {
  return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

}  // namespace

SunPlace SunPosition(double t, double tc) {
  const double L = Frac(0.779072 + 0.00273790931 * t) * 2 * Pi;  // mean longitude
  const double G = Frac(0.993126 + 0.0027377785 * t) * 2 * Pi;   // mean anomaly
  const double V = 0.39785 * std::sin(L) - 0.01 * std::sin(L - G) + 0.00333 * std::sin(L + G) -
                   0.00021 * tc * std::sin(L);
  const double U = 1 - 0.03349 * std::cos(G) - 0.00014 * std::cos(2 * L) + 0.00008 * std::cos(L);
  const double W = -0.0001 - 0.04129 * std::sin(2 * L) + 0.03211 * std::sin(G) +
                   0.00104 * std::sin(2 * L - G) - 0.00035 * std::sin(2 * L + G) -
                   0.00008 * tc * std::sin(G);
  SunPlace place;
  double S = W / std::sqrt(U - V * V);
  place.Alpha = L + std::atan(S / std::sqrt(1 - S * S));
  S = V / std::sqrt(U);
  place.Delta = std::atan(S / std::sqrt(1 - S * S));
  return place;
}

SunEvents ComputeSunriseSunset(double latitude, double longitude, int hoursToGmt, int day,
                               int month, int year, SunSearchTrace* trace) {
  const double phi = latitude;
  const double lambda = longitude;
  const double H = hoursToGmt;

  const double JD0 = static_cast<double>(DaysFromCivil(year, month, day)) + JulianDateOfUnixEpoch;
  double t = JD0 - J2000;
  const double tc = t / 36525 + 1;
  const double t0 = t / 36525;
  double s = 24110.5 + 8640184.813 * t0;
  s = s + 86636.6 * (H / 24) + 86400 * (lambda / 360);
  s = s / 86400;
  s = s - std::floor(s);
  const double theta0 = s * 360 * DR;
  if (trace != nullptr) {
    trace->JD0 = JD0;
    trace->t = t;
    trace->tc = tc;
    trace->s = s;
  }
  t = t + H / 24;

  // Both ends of the day use the same tc: the drift over one day is far below the
  // precision of the series.
  const SunPlace start = SunPosition(t, tc);
  SunPlace end = SunPosition(t + 1, tc);
  if (end.Alpha < start.Alpha) end.Alpha += 2 * Pi;
  if (trace != nullptr) {
    trace->Start = start;
    trace->End = end;
  }
  const double alpha1 = start.Alpha, delta1 = start.Delta;
  const double alpha2 = end.Alpha, delta2 = end.Delta;

  const double sinPhi = std::sin(phi * DR);
  const double cosPhi = std::cos(phi * DR);
  const double z = std::cos(Z1);
  bool riseFound = false;
  bool setFound = false;
  SunEvents events;

  double alpha0 = alpha1;
  double delta0 = delta1;
  const double dAlpha = alpha2 - alpha1;
  const double dDelta = delta2 - delta1;
  double V0 = 0;
  double V2 = 0;
  for (int h = 0; h <= 23; ++h) {
    const double p = (h + 1) / 24.0;
    const double alphaB = alpha1 + p * dAlpha;
    const double deltaB = delta1 + p * dDelta;
    const double L0 = theta0 + h * K1;
    const double L2 = L0 + K1;
    const double H0 = L0 - alpha0;
    const double H2 = L2 - alphaB;
    const double H1 = (H0 + H2) / 2;
    const double deltaM = (delta0 + deltaB) / 2;
    if (h == 0) V0 = sinPhi * std::sin(delta0) + cosPhi * std::cos(delta0) * std::cos(H0) - z;
    V2 = sinPhi * std::sin(deltaB) + cosPhi * std::cos(deltaB) * std::cos(H2) - z;

    if (Sign(V0) != Sign(V2)) {
      const double V1 = sinPhi * std::sin(deltaM) + cosPhi * std::cos(deltaM) * std::cos(H1) - z;
      const double A = 2 * V2 - 4 * V1 + 2 * V0;
      const double B = 4 * V1 - 3 * V0 - V2;
      double D = B * B - 4 * A * V0;
      if (D >= 0) {
        D = std::sqrt(D);
        const bool isRise = V0 < 0 && V2 > 0;
        const bool isSet = V0 > 0 && V2 < 0;
        if (isRise) riseFound = true;
        if (isSet) setFound = true;
        double E;
        if (A == 0) {
          // Three points on a line: the parabola's roots would divide by zero, the line
          // itself crosses at -V0 / B (B = V2 - V0, not 0 since the signs differ).
          E = -V0 / B;
        } else {
          E = (-B + D) / (2 * A);
          if (E > 1 || E < 0) E = (-B - D) / (2 * A);
        }
        const double T3 = h + E;
        const int hour = static_cast<int>(std::floor(T3));
        const int minute = static_cast<int>(std::floor((T3 - hour) * 60));  // truncated

        const double H7 = H0 + E * (H2 - H0);
        const double N = -std::cos(deltaM) * std::sin(H7);
        const double Dn = cosPhi * std::sin(deltaM) - sinPhi * std::cos(deltaM) * std::cos(H7);
        double az = std::atan(N / Dn) / DR;
        if (Dn < 0) az = az + 180;
        if (az < 0) az = az + 360;
        if (az > 360) az = az - 360;

        if (isRise) {
          events.RiseHour = hour;
          events.RiseMinute = minute;
          events.RiseAzimuth = az;
          if (trace != nullptr) trace->RiseE = E;
        }
        if (isSet) {
          events.SetHour = hour;
          events.SetMinute = minute;
          events.SetAzimuth = az;
          if (trace != nullptr) trace->SetE = E;
        }
      }
    }
    alpha0 = alphaB;
    delta0 = deltaB;
    V0 = V2;
  }

  if (!riseFound && !setFound) {
    events.Status = V2 < 0 ? 3 : 4;
  } else if (!riseFound) {
    events.Status = 1;
  } else if (!setFound) {
    events.Status = 2;
  } else {
    events.Status = 0;
  }
  return events;
}

namespace {

// printf's "%2d" and "%02d" without the C library's locale.
std::string IntText(int value, int width, char pad) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  std::string text(digits, result.ptr);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), pad);
  return text;
}

// printf's "%.1f", with '.' whatever LC_NUMERIC says (the GUI sets the user's locale).
std::string OneDecimalText(double value) {
  char digits[400];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
  return std::string(digits, result.ptr);
}

// "%2d:%02d             AZ: %.1f" and the degree sign.
std::string EventText(int hour, int minute, double azimuth) {
  return IntText(hour, 2, ' ') + ":" + IntText(minute, 2, '0') +
         "             AZ: " + OneDecimalText(azimuth) + std::string(DegreeSign);
}

}  // namespace

SunTexts SunTextsOf(SunEvents events, int dstActive) {
  // Daylight saving is a property of the whole day, so every time of the day moves.
  const int dst = dstActive;
  int status = events.Status;
  int riseHour = events.RiseHour;
  int setHour = events.SetHour;
  if (status == 0) {
    riseHour += dst;
    setHour += dst;
    if (riseHour >= 24 && setHour >= 24) {
      status = riseHour < setHour ? 3 : 4;
    } else if (riseHour >= 24) {
      status = 1;
    } else if (setHour >= 24) {
      status = 2;
    }
  } else if (status == 1) {
    setHour += dst;
    if (setHour >= 24) status = 4;
  } else if (status == 2) {
    riseHour += dst;
    if (riseHour >= 24) status = 3;
  }

  switch (status) {
    case 0:
      return {EventText(riseHour, events.RiseMinute, events.RiseAzimuth),
              EventText(setHour, events.SetMinute, events.SetAzimuth)};
    case 1:
      return {"No Sunrise", EventText(setHour, events.SetMinute, events.SetAzimuth)};
    case 2:
      return {EventText(riseHour, events.RiseMinute, events.RiseAzimuth), "No Sunset"};
    case 3:
      return {"Sun is always down", ""};
    default:
      return {"Sun is always up", ""};
  }
}

void UpdateSunTexts() {
  const SunEvents events =
      ComputeSunriseSunset(Settings.Latitude, Settings.Longitude, Settings.HoursToGmt,
                           Selection.SelDay, Selection.SelMonth, Selection.SelYear);
  SunTexts texts = SunTextsOf(events, Selection.DstActive);
  Selection.SunriseText = std::move(texts.Sunrise);
  Selection.SunsetText = std::move(texts.Sunset);
}
