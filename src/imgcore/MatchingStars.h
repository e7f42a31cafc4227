// What the image matching follows (a part of it, see ImgMatching.h): the stars, never pixels that no star
// makes.
//
// The matching compares its own copies of the pictures, cleaned of what is neither sky nor star light:
// single pixels and clusters of up to 3 x 3 that stand far above their surroundings with an edge no star
// has (hot pixels, their clusters, cosmic-ray hits) and columns or rows standing off their neighbours
// (bad columns and rows). The pictures themselves stay as they are.
//
// Before a frame is placed, the brightest point stars of the reference (found by their shape: wider than
// one pixel, no brighter star close by) are looked for in the frame at the offset found; the offset
// stands only when they lie there (see CheckStars).
#pragma once

#include <vector>

class CVelImage;

namespace matching {

// The robust standard deviation of a plane's pixel-to-pixel noise (0 for a picture without any).
double NoiseOf(const CVelImage& image, int plane);

// out: a copy of the first planes planes of image (32-bit samples, the same values) with the defects
// described above replaced by their surroundings' level; flatten: the sky's smooth light (a gradient, the
// amplifier's glow the frames share at the same chip places) taken out too, its level kept, for pictures
// whose stars are what places them.
//
// known: the defects a picture of the same chip showed (found by its cleaning), taken out at the same
// places first; found receives this picture's, each plane's.
struct DefectBox {
    int x0, y0, x1, y1;  // the defect and the ring of pixels about it (inclusive; may reach past the picture)
};
using DefectBoxes = std::vector<std::vector<DefectBox>>;
void CleanForMatching(const CVelImage& image, int planes, CVelImage& out, bool flatten,
                      const DefectBoxes* known = nullptr, DefectBoxes* found = nullptr);


struct PointStar {
    double x = 0.0, y = 0.0;  // centroid
    double height = 0.0;      // peak above the local sky
    bool wide = false;        // spread over more than a few pixels: a spike in it is no part of it
};

// The brightest point stars of a cleaned picture's plane (at most a hundred), brightest first.
std::vector<PointStar> PointStars(const CVelImage& cleaned, int plane);

// Fewer stars than this within a frame's overlap: a picture without point stars (the Moon, a planet, a
// nebula), whose match is not judged by stars.
constexpr int kLeastStars = 3;
// Stars enough to fit a shift and a turn to.
constexpr int kStarsFitted = 3;

// A reference with at least this many point stars is a star field: its frames and it are compared
// without the sky's smooth light.
constexpr size_t kStarField = 16;

// An offset stands when it puts most of the stars within kStarsNear pixels of where they lie and their
// shift from it is within kStarsScatters times its standard error, kStarsScatterMost at most (plus
// kStarsSettled). Else the frame
// is moved onto its stars, when their shift's standard error is at most kStarsPlacing, until they lie
// within kStarsSettled of where the offset puts them, and placed when they lie within kStarsPlaced.
constexpr double kStarsNear = 2.0;
constexpr double kStarsScatters = 2.0;
constexpr double kStarsScatterMost = 0.15;
constexpr double kStarsPlacing = 0.05;
constexpr double kStarsSettled = 0.02;
constexpr double kStarsPlaced = 0.1;
// A picture with fewer stars than kLeastStars is placed by the search alone, but not where the few it
// holds, agreeing among themselves, lie further than kFewStarsNear pixels from its offset.
constexpr double kFewStarsNear = 0.5;

struct StarCheck {
    bool judged = false;   // enough of the reference's stars lie within the frame at the offset
    int compared = 0;      // stars looked for
    int agreeing = 0;      // found where the offset puts them (within the fit's tolerance)
    double dx = 0.0, dy = 0.0;  // how far the stars lie from where the offset puts them, at the frame's centre
    double error = 1.0;         // the standard error of that shift (each way)
};

// The reference's stars (of a cleaned reference) looked for in the cleaned frame's plane (whose noise,
// NoiseOf, is frameNoise) with the frame's top-left pixel at (x, y) of the reference; gain scales the
// frame to the reference. Judged when at least least stars lie within the frame.
StarCheck CheckStars(const std::vector<PointStar>& stars, const CVelImage& frame, int plane, double frameNoise,
                     double x, double y, double gain, int least = kLeastStars);

}  // namespace matching
