// The sky regions of the star catalogue: 24 declination zones of 7.5 degrees, 732 large regions in
// right-ascension order within a zone, each an n x n grid of small regions (9,537 in all). The region
// index ("GSCINDEX") holds the four corners of every small region; it is generated here from the zone and
// grid tables rather than shipped as a file, and the layer-file writer files each star under the small
// region this grid gives it, so index and star files always agree.
#pragma once

#include <cstddef>

constexpr int GSC_ZONES = 24;
constexpr int GSC_LARGE_REGIONS = 732;
constexpr int GSC_SMALL_REGIONS = 9537;
constexpr int GSC_INDEX_RECORD_BYTES = 56;
constexpr double GSC_ZONE_HEIGHT_DEG = 7.5;

struct CatGscZone {
    double centerDec;  // degrees
    int largeCount;    // large regions in the zone
    int firstLarge;    // 1-based number of its first large region
};

struct CatGscLarge {
    int zone;        // 0-based
    int indexInZone; // 0-based, in increasing right ascension
    int side;        // grid side n
    int firstSmall;  // 1-based number of its first small region
};

const CatGscZone& CatGscZoneAt(int zone);       // 0-based
const CatGscLarge& CatGscLargeAt(int region);   // 0-based

// The generated "GSCINDEX" data: GSC_SMALL_REGIONS records of 56 bytes in region order (corner 1 at the
// lower right ascension and declination, corner 2 along the declination edge, corner 3 opposite corner 1,
// corner 4; bytes 48-55 zero). Built once, shared, never freed.
const unsigned char* CatGscIndexData(std::size_t* size);

// 0-based small region holding the position (degrees); right ascension taken modulo 360, declination
// clamped to -90..90.
int CatGscSmallRegionOf(double ra, double dec);
