// The chip's pattern mapped from a list of frames (a part of the image matching, see ImgMatching.h): the
// hot pixels, their clusters and warm columns stand at the same chip pixels in every frame of one chip,
// while the sky moves its stars from frame to frame. Each frame of the list is counted once, before the
// first match: every chip pixel where it stands out of its own neighbourhood adds one to that pixel's
// counter (a frame read from another part of the chip, a readout window or a picture read a pixel over,
// at its chip place, found by the pattern's own points as MatchingPattern.h finds it). A chip pixel that
// stood out in more than half the frames counted is the chip's pattern; the matching of the list then
// takes it out of the reference and of every frame (at the frame's chip place). A single pair keeps the
// pair form (MatchingPattern.h: what both pictures show at the same chip place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "MatchingStars.h"

class CVelImage;

namespace matching {

// Fewer frames counted than this: no map (the pair form alone). With two, "most frames" is both, which
// the pair form already judges for each pair.
constexpr int kMapLeastFrames = 3;

class PatternMap {
public:
    // picture: the reference as given, whose pixels are the chip's places; defects: found on it by its
    // cleaning (the pattern's points a frame's chip place is judged by); plane: the plane counted (the
    // stars' plane). Both are only read, and must outlive the map.
    PatternMap(const CVelImage& picture, const DefectBoxes& defects, int plane);

    // The frame counted at its chip place; false where its chip place is not known (a window whose
    // pattern agrees on none): then it is not counted. Frames may be counted on several threads at once.
    bool Add(const CVelImage& frame);
    int Frames() const { return m_Frames; }
    // A byte a pixel of the reference's size: 1 on every chip pixel that stood out in more than half the
    // frames counted; empty with fewer than kMapLeastFrames counted. (Not widened: the cleaning takes out
    // the pattern's bright clusters whole; widened by a pixel, the map took out so much of a dense chip's
    // stars that they were placed 0.3 px off, and a ring-star field was left out: the second generated
    // table's first 200 nights as lists of six, #16, #52, #102.) More than half: a star stands at one chip
    // pixel only in the frames taken unmoved, a point of the pattern in nearly every frame. Checked on both
    // generated tables as lists of six (each night's reference and frame and four frames of the frame's
    // view moved 9 - 36 px): the second's first 200 nights, none misplaced; the first's 1,000 nights, one
    // misplaced (#245, a nebula on a chip of 1.32 % hot pixels, which no rule requires placed, put at
    // (0, 0)) and one required left out (#758, a trail across the reference), both the same with two
    // thirds of the frames in place of half, and both kept by the table's rules as pairs.
    std::vector<unsigned char> Mask() const;
    // The memory the counters hold: one byte a chip pixel.
    size_t Bytes() const { return m_Counts.size() * sizeof(m_Counts[0]); }

private:
    void Count(const std::vector<unsigned char>& standing, int width, int height, int placeX, int placeY);

    const CVelImage& m_Picture;
    const DefectBoxes& m_Defects;
    const int m_Plane;
    const int m_Width, m_Height;
    // One counter a chip pixel (a byte: 4 MB for a chip of 2048 x 2048), and the frames counted; both
    // halved when the frames reach the counter's top, so that the part of the frames stays as counted.
    std::vector<std::uint8_t> m_Counts;
    int m_Frames = 0;
    std::mutex m_Lock;  // held while a frame's points are added
};

// The pixels of the frame's plane that stand out of their own neighbourhood as a point of the chip's
// pattern does: above the middle of their eight neighbours by kPatternDeviations times the noise there
// (NoiseMapOf), those neighbours near the sky about them (a pattern's edge, which no star of the seeing
// has); a byte a pixel of the frame's size, 1 there.
std::vector<unsigned char> StandingPoints(const CVelImage& frame, int plane);

}  // namespace matching
