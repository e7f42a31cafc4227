// Comet tails in space, from the lengths and the dust's largest ratio of light pressure to gravity
// (beta max) that an element record gives. The ion tail is a slender streak straight away from the Sun;
// the dust tail is the fan swept by grains that left the nucleus with its velocity and have since moved
// under the Sun's gravity weakened by light pressure: its edges are the syndyne of beta max (grains of
// every age) and the synchrone of the oldest grains (every beta), so it curves behind the comet's motion.
// Vectors are J2000 equatorial, astronomical units.
#pragma once

#include "ChartOrbits.h"

#include <vector>

namespace chart {

// The Sun seen from the Earth's centre at jd.
SpaceVector SunGeocentric(double jd);
// The ion tail's outline as geocentric vectors: a closed curve from the nucleus round the tail's end;
// empty without an ion tail length.
std::vector<SpaceVector> IonTailOutline(const ElementRecord& r, double jd);
// The dust tail's outline as geocentric vectors, for grains up to `share` (0..1] of the age at which the
// beta-max grains reach the record's dust tail length; empty without a length or a beta max.
std::vector<SpaceVector> DustTailOutline(const ElementRecord& r, double jd, double share = 1.0);
// Where a grain of ratio beta that left the nucleus `ageDays` before jd is (heliocentric).
SpaceVector DustGrain(const ElementRecord& r, double jd, double ageDays, double beta);

}  // namespace chart
