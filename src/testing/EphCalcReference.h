// The ephemeris reference table shared by the calendar library's tests and the chart engine's sky tests:
// sidereal times, coordinate conversions, Sun and Moon places, lunar phases and rise, transit and set
// times, computed once offline with an independent ephemeris (IERS download off, UT1 = UTC) by
// make_reference.py in the calendar library's tests, with the tolerances and the angular separation the
// checks use.
#pragma once

#include <algorithm>
#include <cmath>

struct LstCase { double jd, longitude, lst; };
struct CoordCase { double jd, ra, dec; int to; double a, b; };
struct BodyCase { double jd; int body; double ra, dec, lambda, beta, distanceKm; };
struct PhaseCase { double k, jd; };
struct RiseSetCase {
    const char* label;
    int year, month, day;
    double zone, latitude, longitude;
    int body;
    double altitude;
    double rise, transit, set;  // JD (UT), 0 when the event does not occur that local day
};

#include "EphCalcReference.inc"

constexpr double kArcmin = 1.0 / 60.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kRad = 3.14159265358979323846 / 180.0;

// The angle in degrees between two places given as (longitude, latitude) in degrees.
inline double Separation(double a1, double b1, double a2, double b2)
{
    const double c = std::sin(b1 * kRad) * std::sin(b2 * kRad) +
                     std::cos(b1 * kRad) * std::cos(b2 * kRad) * std::cos((a1 - a2) * kRad);
    return std::acos(std::min(1.0, std::max(-1.0, c))) / kRad;
}
