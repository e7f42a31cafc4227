// What stands still on the chip while the sky moves (a part of the image matching, see ImgMatching.h):
// hot pixels, their clusters, warm columns. Two pictures of one chip show them at the same chip places;
// where a frame was read from another part of the chip than the reference (a readout window smaller than
// the reference, a picture read a pixel over), the same chip place lies at another pixel of each, and the
// offset between them is the chip's: found here by the pattern's own points, which agree on it whatever
// the sky does. The matching then takes the pattern out of both pictures at that offset and never takes the
// offset for the sky's unless the light there beats the pattern.
#pragma once

#include <utility>
#include <vector>

#include "MatchingStars.h"

class CVelImage;

namespace matching {

// Where a frame lies on the reference's chip: its pixel p is the reference's chip pixel p + (x, y).
struct ChipPlace {
    bool known = false;  // the frame is of the reference's chip, read at (x, y)
    int x = 0, y = 0;
    int agreeing = 0;  // the pattern's points that agree on it
};

// At least this many of the pattern's points standing at a chip place: the frame shows the chip's pattern
// there (see the .cpp).
constexpr int kPatternPointsAgreeing = 8;

// The chip place of a frame of the reference's size: (0, 0) unless the pattern's points of the
// reference (its defects' peaks, refDefects found on ref by its cleaning) stand clearly more often at
// one pixel over in the frame (see the .cpp); ref and frame as given.
ChipPlace SameSizeChipPlace(const CVelImage& ref, const DefectBoxes& refDefects, const CVelImage& frame, int plane);
// The chip place of a readout window (a frame of another size than the reference) by the offset most of
// the pattern's points agree on, the reference's defects' peaks against the frame's (frameDefects found on
// it by its own cleaning); not known where they agree on none.
ChipPlace WindowChipPlace(const CVelImage& ref, const DefectBoxes& refDefects, const CVelImage& frame,
                          const DefectBoxes& frameDefects, int plane);

// The boxes moved by (dx, dy).
DefectBoxes Shifted(const DefectBoxes& boxes, int dx, int dy);

// StillPoints for two pictures of one chip whose chip places differ by place (the frame's pixel p the
// reference's p + (place.x, place.y)): a mask of the reference's size, 1 about the points both show at the
// same chip place.
std::vector<unsigned char> StillPointsAt(const CVelImage& ref, const CVelImage& frame, const NoiseMaps& refNoise,
                                         const NoiseMaps& frameNoise, const ChipPlace& place);

// The points of the chip's pattern that both pictures show at the same chip place (see StillPointsAt), only
// those with a pattern's edge (a hot pixel, a small cluster: not a star, which an unmoved frame also shows
// there) or a block's (a wider cluster, its pixels within a factor of two, falling to the sky in a pixel),
// and the pixels next to them: a mask of the reference's size.
// Given the reference's stars, also the faint points both show there (above the sky about them by twice
// the noise, whatever their shape: the faint clusters the cleaning leaves) away from those stars.
std::vector<unsigned char> PatternPointsAt(const CVelImage& ref, const CVelImage& frame, const NoiseMaps& refNoise,
                                           const NoiseMaps& frameNoise, const ChipPlace& place,
                                           const std::vector<PointStar>* stars = nullptr);

// The frame's pixels that the mask (of the reference's width refWidth, a byte a pixel, 1 where a still point
// lies: StillPointsAt) marks at their chip places, each plane's, replaced by the middle of the unmarked
// pixels about them (kFillReach either way); how many were. With was, also the pixels' values before, each
// with its place (plane after plane, row after row), for PutBack.
using FilledPixels = std::vector<std::pair<size_t, float>>;
size_t FillStill(CVelImage& frame, const std::vector<unsigned char>& mask, int refWidth, const ChipPlace& place,
                 FilledPixels* was = nullptr);
// The pixels FillStill replaced given back their values before (was).
void PutBack(CVelImage& frame, const FilledPixels& was);

// The sky about the plane's pixel (x, y), at least kPatternRing inside: the middle of the square ring
// kPatternRing pixels out (beyond a cluster of three a side that holds the pixel); upper, where given,
// receives the ring's upper quartile.
constexpr int kPatternRing = 3;
float RingLevel(const CVelImage& image, int plane, int x, int y, float* upper = nullptr);

// The part of the frame's light that lies on the mask's pixels (of the reference's width refWidth, at the
// frame's chip place): of all its first plane's light that stands kLightDeviations times its noise or more
// above its sky, the light of those pixels the mask marks (0 where none stands so).
constexpr double kLightDeviations = 5.0;
double LightOnMask(const CVelImage& frame, const std::vector<unsigned char>& mask, int refWidth, const ChipPlace& place);

// The frame's own stars stand still on the points both pictures show at its chip place where more than
// kStarsStandStill of the reference's stars (kLeastStars at the least) lie on those points, at least
// kLightOnPoints of the frame's light (LightOnMask) lies on them, and the reference's stars off
// them are too few to judge or lie where the place puts them: sharp stars pass the pattern's edge test, and
// an unmoved frame shows them where the reference does. Without them the frame keeps too little of its
// light to judge the place (its stars' flanks), so the place found stands. Judged on a guided series of
// the simulated camera (50 frames of 768 x 512 px, 100 stars of 0.57 - 0.69 px sigma, each frame within
// 0.006 px of the first by its bright stars' centroids): all 100 of the reference's stars and 98.6 - 99.3 %
// of the frames' light lie on the points; without this rule 35 of 49 frames were moved 0.35 - 0.99 px off
// and 11 left out (9 moved 0.26 - 0.87 px with the pattern's brighter points alone taken out), with it
// none. Unmoved frames of sharp stars of 300 - 18,000 ADU on hot chips (FWHM 1.3 px, 0.2 % hot) hold 58 -
// 76 % of the reference's stars and 80 - 95 % of their light on the points. Of the second generated
// table's nights the rule is for, #10 (beyond the reach, its clusters taken for stars: 81 of 100 on the
// points, 52 % of the light) has 19 stars off them, 2 of which the chip place puts right; #203 (a nebula
// beyond the reach on a chip of 5.7 % hot pixels) 71 of 100 and 51 %; #243 (a planet moved a pixel) 73 of
// 100 and 4.5 %.
// A composite's list of such frames (a guided series) shows its stars standing out at the same chip pixels in
// every frame, as the chip's pattern does: where the map of the pattern counted from the list
// (MatchingPatternMap.h) holds the reference's stars and light so, it is not taken.
constexpr double kStarsStandStill = 0.5;
constexpr double kLightOnPoints = 0.75;
// Whether more than kStarsStandStill of stars (the reference's, kLeastStars at the least) and at least
// kLightOnPoints of the picture's light (LightOnMask) lie on the mask's points (at the picture's chip
// place); off, where given, receives the stars that do not.
bool StillStarsOnMask(const std::vector<PointStar>& stars, const CVelImage& picture, const std::vector<unsigned char>& mask,
                      int refWidth, const ChipPlace& place, std::vector<PointStar>* off = nullptr);

// MovingStars of the reference's stars against a frame read at place on the chip.
std::vector<PointStar> MovingStarsAt(const std::vector<PointStar>& stars, const StarPicture& frame, double gain,
                                     const ChipPlace& place);

}  // namespace matching
