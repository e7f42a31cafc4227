// The engine's built-in table of the brightest stars, used until the converted star data is installed:
// J2000 place, visual magnitude, Hipparcos number, Japanese and English proper names.
#pragma once

#include <span>
#include <string_view>

namespace chart {

struct BrightStar {
    int hip;                    // Hipparcos number
    double raHours, decDeg;     // J2000 (epoch 2000)
    double magnitude;           // V
    std::string_view japanese;
    std::string_view english;
};

// In order of brightness; entry i is Star.NameNo<i+1>.
std::span<const BrightStar> BrightStars();
// 1-based entry of a Hipparcos number, 0 when the table has none.
int BrightStarByHip(int hip);

}  // namespace chart
