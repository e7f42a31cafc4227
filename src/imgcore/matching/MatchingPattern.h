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

// The part of the frame's light that lies on the mask's pixels (of the reference's width refWidth, at the
// frame's chip place): of all its first plane's light that stands kLightDeviations times its noise or more
// above its sky, the light of those pixels the mask marks (0 where none stands so).
constexpr double kLightDeviations = 5.0;
double LightOnMask(const CVelImage& frame, const std::vector<unsigned char>& mask, int refWidth, const ChipPlace& place);

// MovingStars of the reference's stars against a frame read at place on the chip.
std::vector<PointStar> MovingStarsAt(const std::vector<PointStar>& stars, const StarPicture& frame, double gain,
                                     const ChipPlace& place);

}  // namespace matching
