// The chip's points in a stacked reference. A reference stacked from frames of one chip holds each of the
// chip's hot points once for every frame laid into it, moved by that frame's offset: those copies are
// sharp points that the cleaning leaves (each holds a part of the point's light) and the star finder
// takes for stars, while no frame shows them where the sky puts them. The frame shows the same points
// at its own chip places, so a copy lies at a frame's defect moved by one of the stack's offsets, the
// same offset for every point of the chip: such offsets stand out of the pairs of the reference's points
// and the frame's defects far above what chance gives them.
#pragma once

#include <vector>

#include "MatchingStars.h"

namespace matching {

// The pairs of a reference's point and a frame's defect that one offset collects: chance gives an offset
// so many with a chance below this over all the offsets looked at (Poisson's, at the mean count an offset
// collects). (Judged on the second generated table's references stacked from 4 - 5 frames: a Moon's,
// #469, held 100 points of which the copies stand at four offsets with 10 - 20 pairs each against a few
// tenths on average; checked on the first generated table's 1,000 nights and the second's 600: no frame placed
// wrongly for a point taken out so.)
constexpr double kStackOffsetChance = 1e-3;
// The offsets of the stack are looked for within this many pixels either way of the frame's chip place
// (the second generated table's stacks dither their frames by up to 15 px either way; a night's dither
// is a few tens of pixels).
constexpr int kStackReach = 64;

// The stars (of the reference) that are no copy of one of the frame's defects (boxes of the frame's
// picture, one plane's) at an offset within kStackReach of (chipX, chipY), the frame's chip place on the
// reference, that collects more of those pairs than chance does (see above).
// A copy lies within the defect's box (its ring of pixels about it included) moved by the offset, with
// half a pixel to spare (a copy laid a fraction of a pixel over falls on two pixels).
std::vector<PointStar> WithoutStackedPoints(const std::vector<PointStar>& stars, const std::vector<DefectBox>& defects,
                                            int chipX = 0, int chipY = 0);
// The stars that lie on none of the boxes at (chipX, chipY), the frame's chip place (as above, offset 0).
std::vector<PointStar> WithoutPointsAt(const std::vector<PointStar>& stars, const std::vector<DefectBox>& defects,
                                       int chipX = 0, int chipY = 0);

}  // namespace matching
