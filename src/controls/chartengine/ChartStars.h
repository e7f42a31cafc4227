// The engine's built-in minimum of the sky, used while no converted chart data is installed: the
// brightest stars with their names and designations, the Messier objects and the constellations'
// label points.
#pragma once

#include <span>
#include <string_view>

namespace chart {

struct BrightStar {
    int hip;                    // Hipparcos number, 0 = none known
    int hd;                     // Henry Draper number, 0 = none known
    double raHours, decDeg;     // J2000 at epoch 2000
    double magnitude;           // V
    double bv;                  // B-V colour index
    double pmRa, pmDec;         // proper motion, mas/yr (right ascension: mu alpha cos delta)
    std::string_view spectral;
    int bayer;                  // Greek letter 1..24 (alpha..omega), 0 = none
    int bayerSup;               // superscript digit, 0 = none
    int flamsteed;              // 0 = none
    std::string_view constellation;  // IAU abbreviation
    std::string_view japanese;
    std::string_view english;   // proper name, "" = the star has none
};

// In order of brightness.
std::span<const BrightStar> BrightStars();
// 1-based entry of a Hipparcos number, 0 when the table has none.
int BrightStarByHip(int hip);

// The named-star list (Star.NameNo<n>): the table's stars with a proper name, in its order; null when
// n is out of range.
const BrightStar* NamedBrightStar(int n);
int NamedBrightStarCount();

struct MessierObject {
    int messier, ngc, ic;       // catalogue numbers, 0 = none
    int type;                   // deep-sky type code 0..6
    double raHours, decDeg;     // J2000
    double magnitude;           // NaN = unknown
    double major, minor;        // axes, arcmin (0 = unknown)
    double angle;               // position angle, degrees
    std::string_view name;      // common name or ""
};
std::span<const MessierObject> MessierObjects();

struct LabelPoint {
    double raHours, decDeg;
};
// Entry i belongs to Constellation.No<i+1>.
std::span<const LabelPoint> ConstellationLabelPoints();

}  // namespace chart
