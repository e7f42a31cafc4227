// The chart's small object classes: novae, supernovae, the nearest stars, Japanese star names, star
// nicknames, distances of bright stars, pulsars, X-ray and infrared sources, clusters of galaxies, HII
// regions, the Local Group, and the asterisms. Built-in tables of a few tens of rows each.
#pragma once

#include "ChartState.h"

#include <span>
#include <string_view>

namespace chart {

enum class SmallClass {
    Nova, SuperNova, NearbyStars, JapaneseStarNames, NicknamesOfStars, DistanceToStars, Pulsar, XraySource,
    InfraredSource, ClusterOfGalaxies, H2Region, LocalGroupOfGalaxies,
};
constexpr int kSmallClassCount = 12;

struct SmallObject {
    std::string_view name;  // the label
    double raHours, decDeg; // J2000
    double mag;             // visual (novae and supernovae: at the peak); NaN = none
};

// The property word of a class ("Nova", "SuperNova", "NearbyStars" ...).
std::string_view SmallClassKey(SmallClass c);
std::span<const SmallObject> SmallClassObjects(SmallClass c);

struct AsterismPoint {
    double raHours, decDeg;
};
struct Asterism {
    std::string_view name;
    std::span<const AsterismPoint> line;  // one polyline through the stars (J2000)
};
std::span<const Asterism> Asterisms();

// Marks of the Japanese calendar on the ecliptic: the 24 solar terms and the seasonal days, at the Sun's
// ecliptic longitude (of date) where each begins.
struct CalendarMark {
    std::string_view name;
    double sunLongitude;
};
std::span<const CalendarMark> CalendarMarks();
// The middle of an asterism's stars (J2000 hours, degrees): where it is centred and named.
SkyPoint AsterismCentre(const Asterism& a);

}  // namespace chart
