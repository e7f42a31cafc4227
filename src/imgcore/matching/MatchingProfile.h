// What the image matching follows (a part of it, see ImgMatching.h and MatchingStars.h): the shape of a
// picture's stars, measured on the picture itself.
//
// The star finder and the star check (MatchingStars.h) fit each star's light as a round gaussian a few
// pixels wide over a ring of sky a few pixels out. Stars out of focus (rings ten or twenty pixels across)
// hold their light far beyond that: their brightest pixel lies on the ring, and the ring's light lies on
// the "sky". Where the brightest isolated points of light of a picture are that wide, its stars are found
// and checked on a copy binned to that width, where they are again a few pixels wide and round enough for
// the fit, and their places given back in the picture's pixels (StarPicture::bin).
#pragma once

#include <vector>

#include "MatchingStars.h"

class CVelImage;

namespace matching {

struct StarProfile {
    double size = 0.0;  // the stars' light's root mean square radius about their centre, px (0: none measured)
    int measured = 0;   // the points of light it was measured on
    int bin = 1;        // the side of the blocks its stars are found on (1: the picture's own pixels)
};

// The profile of the brightest isolated points of light of a cleaned picture's plane: the median of their
// sizes, those as sharp as a cosmic hit's or a hot pixel's left out (see kSharpPeak).
StarProfile MeasureProfile(const CVelImage& cleaned, int plane, double noise);

// The plane binned to blocks of bin x bin pixels (their mean; the last partial row and column left out),
// a picture of one plane.
CVelImage Binned(const CVelImage& image, int plane, int bin);

// Stars' places between a picture's pixels and its bin x bin blocks' (the block (u, v) covers the pixels
// from (bin u, bin v); its centre lies at bin u + (bin - 1) / 2).
std::vector<PointStar> ToBlocks(const std::vector<PointStar>& stars, int bin);
std::vector<PointStar> FromBlocks(const std::vector<PointStar>& stars, int bin);

}  // namespace matching
