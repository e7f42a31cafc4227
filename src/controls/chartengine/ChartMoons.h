// Moons of the planets: where each of the 23 moons of the chart stands beside its planet as seen from
// the Earth, how far it is from the planet, how bright it is, and whether it crosses the planet's disc,
// hides behind it or lies in its shadow.
//
// Jupiter's four great moons follow the short theory of Meeus (Astronomical Algorithms, ch. 44), Saturn's
// eight major moons his version of Dourneau's theory (ch. 46); the other moons move on fixed mean orbits
// in their planet's equatorial plane (mean elements at J2000, good to a few degrees).
#pragma once

#include <optional>

namespace chart {

struct MoonPlace {
    double eastArcsec = 0.0, northArcsec = 0.0;  // offset from the planet's centre on the sky, as seen
    double distanceKm = 0.0;                     // from the planet's centre
    double magnitude = 0.0;                      // visual
    double planetRadiusArcsec = 0.0;             // the planet's apparent equatorial radius
    enum State { Free, Transit, Occulted, Eclipsed } state = Free;
    // The moon in the planet's own frame, in equatorial radii: x along the projected equator (positive
    // west), y towards the projected north pole, z along the line of sight (positive: beyond the planet).
    double x = 0.0, y = 0.0, z = 0.0;
    double poleAngleDeg = 0.0;        // position angle of the planet's north pole (north through east)
    double earthLatitudeDeg = 0.0;    // planetocentric latitude of the Earth (the tilt of the equator)
};

// The place of moon `index` (the order of PlanetMoons()) at jde (dynamical time); nullopt for an index
// outside the list.
std::optional<MoonPlace> PlanetMoonPlace(int index, double jde);

// Jupiter's great moons (0 Io .. 3 Callisto) by the short theory alone: x and y in Jupiter's equatorial
// radii as seen from the Earth, or from the Sun when fromSun (the shadows). cosU > 0: the moon is on the
// near side of the planet.
struct GalileanXY {
    double x = 0.0, y = 0.0, r = 0.0, cosU = 0.0;
};
GalileanXY GalileanMoon(int moon, double jde, bool fromSun);

}  // namespace chart
