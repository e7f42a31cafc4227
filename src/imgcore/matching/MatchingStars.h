// What the image matching follows (a part of it, see ImgMatching.h): the stars, never pixels that no star
// makes.
//
// The matching compares its own copies of the pictures, cleaned of what is neither sky nor star light:
// single pixels and clusters of up to 3 x 3 that stand far above their surroundings with an edge no star
// has (hot pixels, their clusters, cosmic-ray hits) and columns or rows standing off their neighbours
// (bad columns and rows). The pictures themselves stay as they are.
//
// Before a frame is placed, the brightest point stars of the reference (found by their shape: wider than
// one pixel, no brighter star close by, their light a star's where a gaussian is fitted to it) are looked
// for in the frame at the offset found and fitted there; the offset stands only when they lie there, and
// many that agree closely place the frame themselves (see CheckStars).
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

class CVelImage;

namespace matching {

// Solves the N x N system m v = r in place (v into r) by Gaussian elimination with partial pivoting; false
// when singular.
template <int N>
bool SolveSystem(double (&m)[N][N], double (&r)[N])
{
    for (int c = 0; c < N; ++c) {
        int pivot = c;
        for (int k = c + 1; k < N; ++k)
            if (std::fabs(m[k][c]) > std::fabs(m[pivot][c])) pivot = k;
        if (!(std::fabs(m[pivot][c]) > 1e-300)) return false;
        if (pivot != c) {
            for (int k = 0; k < N; ++k) std::swap(m[c][k], m[pivot][k]);
            std::swap(r[c], r[pivot]);
        }
        for (int k = c + 1; k < N; ++k) {
            const double f = m[k][c] / m[c][c];
            for (int j = c; j < N; ++j) m[k][j] -= f * m[c][j];
            r[k] -= f * r[c];
        }
    }
    for (int c = N - 1; c >= 0; --c) {
        double v = r[c];
        for (int j = c + 1; j < N; ++j) v -= m[c][j] * r[j];
        r[c] = v / m[c][c];
    }
    return true;
}

// The robust standard deviation of a plane's pixel-to-pixel noise (0 for a picture without any).
double NoiseOf(const CVelImage& image, int plane);

// A plane's noise variance block by block (kBlock pixels a side, as NoiseOf measures it in each): the
// noise of a picture differs with its light (a planet's disk and the Moon's surface hold the noise of
// their photons, the sky about them far less).
struct NoiseMap {
    static constexpr int kBlock = 32;
    int columns = 0, rows = 0;
    std::vector<float> variance;  // row after row of blocks
    double At(int x, int y) const
    {
        const int bx = std::clamp(x / kBlock, 0, columns - 1), by = std::clamp(y / kBlock, 0, rows - 1);
        return variance[static_cast<size_t>(by) * columns + bx];
    }
    bool Empty() const { return variance.empty(); }
};
NoiseMap NoiseMapOf(const CVelImage& image, int plane);


// A copy of a picture (32-bit samples) without its smooth light, its level kept, as a star field's cleaned
// copy is made (CleanForMatching's flatten).
CVelImage Flattened(const CVelImage& image);


// Those of the first planes planes.
using NoiseMaps = std::vector<NoiseMap>;
NoiseMaps NoiseMapsOf(const CVelImage& image, int planes);

// The points that two pictures of one chip show at the same chip places (each pixel standing above the
// middle of its eight neighbours by kStillDeviations times the noise there in both, in its first plane),
// and the pixels within two of them, as a mask (a byte a pixel, 1 there). (Judged on the first generator's
// nights, checked on the second's 600 by their table's tally with it in force.)
constexpr double kStillDeviations = 5.0;
std::vector<unsigned char> StillPoints(const CVelImage& a, const CVelImage& b, const NoiseMaps& aNoise,
                                       const NoiseMaps& bNoise);
// The same for two pictures whose chip places differ by (dx, dy) (b's pixel p is a's p + (dx, dy)): a mask of
// a's size.
std::vector<unsigned char> StillPointsShifted(const CVelImage& a, const CVelImage& b, const NoiseMaps& aNoise,
                                              const NoiseMaps& bNoise, int dx, int dy);

// How far the pixel (x, y) of the first plane, at least one pixel inside the picture, stands above the middle
// of its eight neighbours; middle: that middle.
float AboveNeighbours(const CVelImage& image, int x, int y, float* middle = nullptr);

// A mask of w x h with every marked point widened to the pixels within reach of it each way.
std::vector<unsigned char> Widened(const std::vector<unsigned char>& points, int w, int h, int reach);

// out: a copy of the first planes planes of image (32-bit samples, the same values) with the defects
// described above replaced by their surroundings' level; flatten: the sky's smooth light (a gradient, the
// amplifier's glow the frames share at the same chip places) taken out too, its level kept, for pictures
// whose stars are what places them.
//
// known: the defects a picture of the same chip showed (found by its cleaning), taken out at the same
// places first; found receives this picture's, each plane's; standing, those of the known defects that
// stand here too (the chip's fixed pattern), each plane's.
struct DefectBox {
    int x0, y0, x1, y1;  // the defect and the ring of pixels about it (inclusive; may reach past the picture)
};
using DefectBoxes = std::vector<std::vector<DefectBox>>;
void CleanForMatching(const CVelImage& image, int planes, CVelImage& out, bool flatten,
                      const DefectBoxes* known = nullptr, DefectBoxes* found = nullptr, DefectBoxes* standing = nullptr);
// The part of a picture of width x height pixels that the insides of the boxes cover (the most of the
// planes').
double Cover(const DefectBoxes& boxes, int width, int height);


struct PointStar {
    double x = 0.0, y = 0.0;  // its place (the fit's, see FitStars; else its centroid)
    double height = 0.0;      // peak above the local sky
    bool wide = false;        // spread over more than a few pixels: a spike in it is no part of it
    double error = 1.0;       // the standard error of its place each way (pixels), where fitted
    double width = 0.0;       // the fitted gaussian's sigma (pixels; 0 where not fitted)
};

// Fewer stars than this within a frame's overlap: a picture without point stars (the Moon, a planet, a
// nebula), whose match is not judged by stars.
constexpr int kLeastStars = 3;
// Stars enough to fit a shift and a turn to.
constexpr int kStarsFitted = 3;

// A reference with at least this many point stars is a star field: its frames and it are compared
// without the sky's smooth light. (Judged on the first generator's nights, checked on the second's 600 by
// their table's tally with it in force.)
constexpr size_t kStarField = 16;

// Whether the point stars of a picture mostly stand on extended light (the Moon's surface, a nebula's
// glow), judged by the noise map: where its variance is at least kBrightNoise times the darkest tenth's,
// the light's own photons are as noisy there as the sky (stars and defects leave a block's noise as it
// is). Such "stars" (crater rims, knots of a nebula) lie too close together and are measured too
// roughly for their own agreement to judge a frame: it is placed by its light first. (Judged on the first
// generator's Moon and nebula nights, checked on the second's 600 by their table's tally with it in force.)
constexpr double kBrightNoise = 2.0;
bool StarsOnLight(const NoiseMap& map, const std::vector<PointStar>& stars);
// How many blocks of the noise map are as noisy as kBrightNoise times the darkest tenth's: those of a
// picture's extended light.
int BrightBlocks(const NoiseMap& map);

// A star agrees with a check's shift and turn where it lies within this many pixels of where they put it.
constexpr double kStarAgrees = 0.75;
// A fitted turn (the stars' check's, the light's refinement's) stands only where it lies this many of its
// errors from none (see ImgMatching.cpp and MatchingPairing.cpp for the sets each was judged on).
constexpr double kTurnErrors = 3.0;

// Where at least kStarsPlacingCount stars agree and their shift's standard error is at most
// kStarsPlacing (fewer, down to kStarsFitted, at most kStarsPlacingFew: their error is then little known
// unless it is tiny), they place the frame: it is moved onto them until they lie within kStarsSettled of where
// the offset puts them, and placed when they lie within kStarsPlaced. Else the search's offset stands
// when most of the stars lie within kStarsNear pixels of where it puts them and their shift from it, with
// twice its standard error, stays within kStarsStand (the frame then lies within a placement's tolerance
// of them); to the whole pixel, within half a pixel and that error. (Judged on the first generator's star
// fields, checked on the second's 600 nights by their table's tally with them in force.)
constexpr double kStarsNear = 2.0;
constexpr int kStarsPlacingCount = 8;
constexpr double kStarsPlacing = 0.05;
constexpr double kStarsPlacingFew = 0.01;
constexpr double kStarsSettled = 0.02;
constexpr double kStarsPlaced = 0.1;
constexpr double kStarsStand = 0.1;
// A picture with fewer stars than kLeastStars is placed by the search alone, but not where the few it
// holds, agreeing among themselves, lie further than kFewStarsNear pixels from its offset. (Judged on the
// first generator's nights whose glow drew the search, checked on the second's 600 by their tally.)
constexpr double kFewStarsNear = 0.5;

// The defects cleaning filled, as a mask of the chip (a bit a pixel, row after row, eight to a byte from
// the lowest bit, set where filled; empty where none): a star's fit reads no pixel there. Those of both
// pictures where they come from the same chip: a hot pixel beside a star hides in its light, while the
// other picture shows it on the sky.
std::vector<unsigned char> DefectMask(int width, int height, const DefectBoxes& boxes, int plane,
                                      const DefectBoxes* other = nullptr);

// The pixels of a picture's plane that its light clipped (a saturated core, its bloom: the plane's most,
// where at least four pixels hold it), the light about them down to 20 noise deviations above the sky (a
// saturated star's steep wings), and those within five pixels of them, as a mask of the picture (a byte
// a pixel, 1 where clipped or near; empty where none is): the light that clipped is not there to place
// anything, and a bloom runs along whole columns whatever the star's fraction of a pixel. image: the
// picture as given.
std::vector<unsigned char> ClippedMask(const CVelImage& image, int plane);

// A frame's star as a check measured it from the peak pixel (x, y), kept for the next check of the same
// match (its offset moves by tenths: the same peaks).
struct MeasuredStar {
    int x = -1, y = -1;
    bool star = false;
    double cx = 0.0, cy = 0.0, height = 0.0, error = 1.0;
};

// What a star's fit reads of a picture: its cleaned copy's plane, its noise (NoiseOf) and the mask of
// what the cleaning filled (empty: none); measured, where given, keeps a frame's stars as checks measure
// them, one for each of the reference's stars.
struct StarPicture {
    const CVelImage& cleaned;
    int plane = 0;
    double noise = 0.0;
    const std::vector<unsigned char>& mask;
    std::vector<MeasuredStar>* measured = nullptr;
    const NoiseMap* noiseMap = nullptr;  // the plane's noise where it lies, where known (see PointStars)
    // cleaned: a picture's plane binned to blocks of bin x bin pixels (MatchingProfile.h), where its stars
    // are too wide for its own pixels; the stars given and found stay in the picture's pixels.
    int bin = 1;
};

// The brightest point stars of a cleaned picture's plane (at most a hundred), brightest first: points of
// light wider than a pixel whose light has a star's shape (see FitStars), placed by that fit, the light
// about them as smooth as the noise there lets it be (the picture's noise map where given, else its noise).
std::vector<PointStar> PointStars(const StarPicture& picture);

// The stars (of PointStars) measured again on the picture by a fit of the star's light, each a round
// gaussian over a flat sky, with the mask's pixels and those far off the fit left out (see FitStar):
// error holds each one's standard error of place (each way); a star the fit cannot follow keeps its
// centroid and an error of a pixel.
std::vector<PointStar> FitStars(const std::vector<PointStar>& stars, const StarPicture& picture);
// The same for the stars that lie by one of the defects given (those of another picture of the chip);
// the others as they are.
std::vector<PointStar> FitStarsBy(const std::vector<PointStar>& stars, const StarPicture& picture,
                                  const DefectBoxes& defects, int plane);

struct StarCheck {
    bool judged = false;   // enough of the reference's stars lie within the frame at the offset
    int compared = 0;      // stars looked for
    int found = 0;         // found there as stars
    int agreeing = 0;      // found where the offset puts them (within the fit's tolerance)
    int missing = 0;       // without light where the offset puts them (less than a star found has, or than
                           // three times the noise)
    double dx = 0.0, dy = 0.0;  // how far the stars lie from where the offset puts them, at the frame's centre
    double error = 1.0;         // the standard error of that shift (each way)
    double turn = 0.0;          // and the frame's turn about its centre (radians, the fit's sense)
    double x = 0.0, y = 0.0;    // the offset checked
};

// The whole offsets (x, y) within [x0, x1] x [y0, y1] that the most pairs of a reference's star and a
// frame's star give (the frame's top-left pixel at (x, y) of the reference puts the one on the other),
// each counted with its eight neighbours, most first, no two neighbours: at most most of them.
std::vector<std::pair<int, int>> PairedOffsets(const std::vector<PointStar>& refStars,
                                               const std::vector<PointStar>& frameStars, int x0, int y0, int x1, int y1,
                                               int most);

// The stars (of the reference) that the frame of the same chip does not show at their own chip places
// within kStarStill pixels: those it shows there stand still while the sky moves, the chip's own pattern
// (a frame the sky moved less than that shows its stars there too). gain scales the frame to the
// reference. (Judged on the first generator's dense chips, checked on the second's 600 nights by their
// table's tally with it in force.)
constexpr double kStarStill = 0.3;
std::vector<PointStar> MovingStars(const std::vector<PointStar>& stars, const StarPicture& frame, double gain);

// Whether most of the stars sit on the pixels' grid: both their places within kGridNear of a whole or a
// half pixel. The chip's own points do (a hot pixel, a cluster of 2 x 2 pixels); stars lie anywhere, four
// in ten of them so near each way (a sixth both ways).
constexpr double kGridNear = 0.1;
bool OnPixelGrid(const std::vector<PointStar>& stars);

// Whether the stars agree on the check's shift: most of those found there, and a quarter of those looked
// for, at least kStarsFitted (a star may hide behind a defect or a cosmic hit in one picture; at a wrong
// offset what is found is the noise's and other stars' peaks, which lie anywhere).
// For a frame of the reference's chip whose stars put it where the chips meet (within kChipsMeet pixels),
// most of those looked for: the defects of the chip that the cleaning left and that look like stars lie
// there in both pictures. (Judged on the first generator's nights, checked on the second's 600 by their
// table's tally with it in force.)
constexpr double kChipsMeet = 1.5;

inline bool Agree(const StarCheck& c, bool sameChip)
{
    const bool chipsMeet = sameChip && std::max(std::fabs(c.x - c.dx), std::fabs(c.y - c.dy)) <= kChipsMeet;
    return c.judged && c.agreeing >= kStarsFitted && 2 * c.agreeing >= c.found && 4 * c.agreeing >= c.compared &&
           (!chipsMeet || 2 * c.agreeing >= c.compared);
}

// The reference's stars (fitted, FitStars) looked for in the frame with its top-left pixel at (x, y) of the
// reference (turned by turn about the frame's centre, where a check found it turned) and fitted there;
// gain scales the frame to the reference. Judged when at least least stars lie within the frame. Where
// most of them are not where that puts them, they are looked for again as far as a turn of up to a
// degree moves them, and checked at the turn they show.
StarCheck CheckStars(const std::vector<PointStar>& stars, const StarPicture& frame, double x, double y, double gain,
                     int least = kLeastStars, double turn = 0.0);

}  // namespace matching
