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

// The Earth's centre seen from the Sun's: ERFA's series eraEpv00 plus EarthCorrection.
SpaceVector EarthHeliocentric(double jdTt);

// What brings ERFA's Earth (1 to 11 km from the JPL ephemeris DE405 over 1960-2060) onto DE405's (AU,
// J2000 axes), fitted to it by tools/earth-correction. It holds from 1960-01-01 to 2059-11-17 (TT), where
// the Earth stands within 0.3 km of DE405 (measured against the tables every 0.37 day and across every
// join of the fit's spans, which the correction passes without a step). Beyond either end the correction
// at that end (4.4 km in 1960, 5.3 km in 2059) fades to none over kEarthCorrectionFadeDays along half a
// cosine, so the place runs on without a step and the correction changes by under 0.3 km a day; then
// ERFA's series stands alone: at most 11.2 km from DE405 over 1900-2100 by its makers' comparison (3.7 km
// RMS), slowly worse beyond (9 km from DE431 in 2150). Measured against DE405 where Debian's tables reach:
// 1.1 km in the fade of December 1959, 7.4 km in that of 2059-2060 (ERFA alone: 4.3 and 7.9 km).
constexpr double kEarthCorrectionFadeDays = 64.0;
SpaceVector EarthCorrection(double jdTt);

// The body seen from the Earth's centre, or from `observer` (AU from the Earth's centre, J2000 axes: a site
// on the Earth), where it was when its light left it: J2000 right ascension and declination (degrees) and
// its distances from the observer and the Sun (AU).
struct OrbitPlace {
    double ra = 0, dec = 0, earth = 0, sun = 0;
};
OrbitPlace OrbitAt(const ElementRecord& r, double jdTt, const SpaceVector& observer = {});

// The turn from the ecliptic and equinox of an element record's 分点 (a year) to the J2000 ecliptic.
using Turn = std::array<std::array<double, 3>, 3>;
Turn EclipticTurnToJ2000(double equinoxYear);

}  // namespace chart
