// Bodies on two-body orbits round the Sun from their element records, and the Earth they are seen from.
// One solver serves the chart's places, the comet tails and the solar-system views. Vectors are
// heliocentric, equatorial, referred to the J2000 equator and equinox (the axes of the Earth's series),
// in astronomical units; times are Julian dates of dynamical time.
//
// A record's angles are referred to the ecliptic and equinox its 分点 column names: 2000.0 (or blank) is
// J2000; 1950.0 is B1950 of the FK4 system, taken to J2000 by the standard FK4 -> FK5 turn of the
// ecliptic elements; any other year is a Julian epoch, taken to J2000 by the IAU 1976 precession.
#pragma once

#include "ChartElements.h"

#include <array>

namespace chart {

using SpaceVector = std::array<double, 3>;

// The orbit's axes in the J2000 ecliptic: towards perihelion, and along the motion there.
struct OrbitAxes {
    SpaceVector perihelion{}, motion{};
};
OrbitAxes EclipticAxes(const ElementRecord& r);

// The body's heliocentric place by the two-body solution of the record.
SpaceVector OrbitHeliocentric(const ElementRecord& r, double jdTt);

// The Earth's centre seen from the Sun's: ERFA's series (1 to 11 km from the JPL ephemeris DE405 over
// 1960-2060, a few km over 1900-2100), brought within 0.5 km of DE405 over 1960-2059 by a correction
// fitted to it (tools/earth-correction).
SpaceVector EarthHeliocentric(double jdTt);

// The body seen from the Earth's centre, where it was when its light left it: J2000 right ascension and
// declination (degrees) and its distances from the Earth and the Sun (AU).
struct OrbitPlace {
    double ra = 0, dec = 0, earth = 0, sun = 0;
};
OrbitPlace OrbitAt(const ElementRecord& r, double jdTt);

// The turn from the ecliptic and equinox of an element record's 分点 (a year) to the J2000 ecliptic.
using Turn = std::array<std::array<double, 3>, 3>;
Turn EclipticTurnToJ2000(double equinoxYear);

}  // namespace chart
