// The star finder's parts (MatchingStars.cpp) that the star check (MatchingPairing.cpp) measures a
// frame's stars with: internal to the matching.
#pragma once

#include <vector>

#include "MatchingStars.h"

class CVelImage;

namespace matching::starparts {

// A star for the check peaks at least this many noise deviations above its sky. (Judged on the first
// generator's star fields, checked on the second's 600 nights by their table's tally with it in force.)
constexpr double kStarDeviations = 6.0;

// The median of v (its order changed); 0 where it is empty.
double Median(std::vector<double>& v);

// The sky about a star: a plane through the medians of the four sides of the ring of pixels at Chebyshev
// distance r about (x, y) (a slope left in the sky would pull a centroid uphill), and the ring's robust
// scatter about that plane (a star's sky is smooth about it: on a planet's disk or the Moon's the ring
// crosses its bands and craters and holds its light's own noise).
struct Sky {
    double level = 0.0, slopeX = 0.0, slopeY = 0.0, scatter = 0.0;
    double At(int dx, int dy) const { return level + slopeX * dx + slopeY * dy; }
};
Sky SkyAbout(const CVelImage& image, int plane, int x, int y, int r);

// (x, y) moved to the brightest pixel within reach of it (the first of equals, rows then columns), which
// lies within the picture.
void BrightestAbout(const CVelImage& image, int plane, int reach, int& x, int& y);

// The star about the pixel (bx, by) of the picture fitted (FitStar) from its centroid: kFitted, or kNoStar
// where its light has no star's shape; kUnfitted where the fit cannot follow it (its centroid then
// stands, with an error of a pixel).
enum class Measured { kFitted, kUnfitted, kNoStar };
// width: in, the sigma to start from (0: none known); out, the fit's.
Measured MeasureFitted(const StarPicture& picture, int bx, int by, bool wide, double& cx, double& cy, double& height,
                       double& error, double& width, double* rough = nullptr);

}  // namespace matching::starparts
