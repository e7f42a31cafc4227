// Radiants of the meteor showers: the place at the peak, its daily drift and the Sun's longitude of the
// peak, in the order of MeteorShowers().
#pragma once

#include <span>

namespace chart {

struct ShowerRadiant {
    double lambdaPeak;       // the Sun's ecliptic longitude at the peak, degrees (J2000)
    double raDeg, decDeg;    // radiant at the peak, J2000
    double dRa, dDec;        // drift, degrees per day
    double daysBefore, daysAfter;  // activity before and after the peak
};
std::span<const ShowerRadiant> ShowerRadiants();

// The Sun's apparent ecliptic longitude (degrees) at jd (UT).
double SunLongitude(double jdUt);

// Radiant of shower `index` at jd (UT): the peak place moved by the drift for the days from the peak,
// counted by the Sun's longitude; outside the activity the place at its nearer end.
struct RadiantPlace {
    double raDeg = 0.0, decDeg = 0.0;
    double daysFromPeak = 0.0;  // within the activity
};
RadiantPlace RadiantAt(int index, double jdUt);

}  // namespace chart
