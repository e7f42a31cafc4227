#include "ChartShowers.h"

#include <libnova/libnova.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace chart {

namespace {

// Peak, radiant and drift from the public working list of the International Meteor Organization (its
// annual shower calendar); the Virginids, the Iota Aquariids and the Cygnids, no longer on that list, from
// their last published values there. Order: Quadrantids, Lyrids, Virginids, Eta Aquariids, Delta
// Aquariids (southern), Alpha Capricornids, Iota Aquariids (southern), Perseids, Kappa Cygnids,
// Draconids (Giacobinids), Orionids, Southern Taurids, Northern Taurids, Leonids, Geminids, Ursids.
const ShowerRadiant kRadiants[] = {
    {283.15, 230.0, 49.0, 0.8, -0.2, 6, 6},
    {32.32, 271.0, 34.0, 1.1, 0.0, 8, 5},
    {24.0, 195.0, -4.0, 0.8, -0.3, 20, 20},
    {45.5, 338.0, -1.0, 0.9, 0.4, 20, 33},
    {127.0, 340.0, -16.0, 0.8, 0.18, 16, 25},
    {127.0, 307.0, -10.0, 0.54, 0.26, 25, 19},
    {132.0, 333.0, -15.0, 1.07, 0.18, 20, 20},
    {140.0, 48.0, 58.0, 1.35, 0.12, 25, 12},
    {145.0, 286.0, 59.0, 0.3, 0.1, 14, 13},
    {195.4, 262.0, 54.0, 0.0, 0.0, 2, 2},
    {208.0, 95.0, 16.0, 0.7, 0.1, 19, 15},
    {197.0, 32.0, 9.0, 0.8, 0.2, 40, 70},
    {230.0, 58.0, 22.0, 0.76, 0.17, 32, 28},
    {235.27, 152.0, 22.0, 0.7, -0.42, 11, 13},
    {262.2, 112.0, 33.0, 1.0, -0.15, 10, 3},
    {270.7, 217.0, 76.0, 0.0, 0.0, 5, 4},
};

constexpr double kSolarDegPerDay = 360.0 / 365.2422;

}  // namespace

std::span<const ShowerRadiant> ShowerRadiants() { return kRadiants; }

double SunLongitude(double jdUt)
{
    ln_lnlat_posn ecl{};
    ln_get_solar_ecl_coords(jdUt, &ecl);
    return ecl.lng;
}

RadiantPlace RadiantAt(int index, double jdUt)
{
    RadiantPlace out;
    if (index < 0 || size_t(index) >= std::size(kRadiants)) return out;
    const ShowerRadiant& s = kRadiants[index];
    double dl = std::fmod(SunLongitude(jdUt) - s.lambdaPeak + 540.0, 360.0) - 180.0;
    const double days = std::clamp(dl / kSolarDegPerDay, -s.daysBefore, s.daysAfter);
    out.daysFromPeak = days;
    out.decDeg = std::clamp(s.decDeg + s.dDec * days, -90.0, 90.0);
    out.raDeg = std::fmod(s.raDeg + s.dRa * days + 360.0, 360.0);
    return out;
}

}  // namespace chart
