/*
 * Expands two compact tables into the numbering and geometry of the sky regions, and answers which
 * small region holds a position. The zone and run tables become one entry per large region, and
 * both the corner records and the position lookup work from that expansion. The lookup repeats the
 * cell order of the record builder, right ascension first and then upwards in declination, so a
 * change to one has to be made in the other. The shared tables are function-local statics, built
 * on first use and just once even if several threads ask together.
 */
#include "CatGscIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "AngleMath.h"
#include "FxConv.h"

namespace {

// firstLarge is a running total: 48 regions in the first zone put the next one at 49, and 49 + 47
// gives 96. The south repeats the northern counts and starts at 367 because the north holds 366.
constexpr CatGscZone kZones[GSC_ZONES] = {
    {3.75, 48, 1},     {11.25, 47, 49},   {18.75, 45, 96},   {26.25, 43, 141},  {33.75, 40, 184},
    {41.25, 36, 224},  {48.75, 32, 260},  {56.25, 27, 292},  {63.75, 21, 319},  {71.25, 15, 340},
    {78.75, 9, 355},   {86.25, 3, 364},   {-3.75, 48, 367},  {-11.25, 47, 415}, {-18.75, 45, 462},
    {-26.25, 43, 507}, {-33.75, 40, 550}, {-41.25, 36, 590}, {-48.75, 32, 626}, {-56.25, 27, 658},
    {-63.75, 21, 685}, {-71.25, 15, 706}, {-78.75, 9, 721},  {-86.25, 3, 730},
};

// The counts of a zone's runs have to add up to its largeCount, as 9 + 9 + 12 + 14 + 4 = 48 in the
// first zone; otherwise the region numbers drift away from firstLarge.
struct Run {
    int count;
    int side;
};

// Grid sides of the large regions, zone by zone, as runs in increasing right ascension.
const std::vector<Run> kRuns[GSC_ZONES] = {
    {{9, 3}, {9, 4}, {12, 3}, {14, 4}, {4, 3}},
    {{8, 3}, {9, 4}, {13, 3}, {14, 4}, {3, 3}},
    {{6, 3}, {10, 4}, {5, 3}, {3, 2}, {6, 3}, {13, 4}, {2, 3}},
    {{4, 3}, {11, 4}, {4, 3}, {5, 2}, {5, 3}, {13, 4}, {1, 3}},
    {{14, 4}, {4, 3}, {4, 2}, {6, 3}, {12, 4}},
    {{12, 4}, {4, 3}, {4, 2}, {5, 3}, {11, 4}},
    {{10, 4}, {5, 3}, {3, 2}, {5, 3}, {9, 4}},
    {{9, 4}, {10, 3}, {8, 4}},
    {{7, 4}, {8, 3}, {6, 4}},
    {{5, 4}, {6, 3}, {4, 4}},
    {{3, 4}, {3, 3}, {3, 4}},
    {{3, 4}},
    {{2, 3}, {2, 2}, {5, 3}, {10, 4}, {10, 3}, {15, 4}, {4, 3}},
    {{1, 3}, {4, 2}, {5, 3}, {10, 4}, {8, 3}, {15, 4}, {4, 3}},
    {{1, 3}, {4, 2}, {4, 3}, {11, 4}, {5, 3}, {16, 4}, {4, 3}},
    {{1, 3}, {4, 2}, {4, 3}, {30, 4}, {4, 3}},
    {{1, 3}, {3, 2}, {5, 3}, {27, 4}, {4, 3}},
    {{8, 3}, {25, 4}, {3, 3}},
    {{7, 3}, {22, 4}, {3, 3}},
    {{6, 3}, {19, 4}, {2, 3}},
    {{4, 3}, {15, 4}, {2, 3}},
    {{3, 3}, {11, 4}, {1, 3}},
    {{9, 4}},
    {{3, 4}},
};

const std::array<CatGscLarge, GSC_LARGE_REGIONS>& LargeTable()
{
    static const std::array<CatGscLarge, GSC_LARGE_REGIONS> table = [] {
        std::array<CatGscLarge, GSC_LARGE_REGIONS> t{};
        int region = 0;
        int firstSmall = 1;
        for (int z = 0; z < GSC_ZONES; ++z) {
            int i = 0;
            for (const Run& run : kRuns[z]) {
                for (int r = 0; r < run.count && region < GSC_LARGE_REGIONS; ++r, ++i, ++region) {
                    t[region] = {z, i, run.side, firstSmall};
                    // A region uses up side * side numbers: with side 3 the first one holds 1 to 9
                    // and the second starts at 10.
                    firstSmall += run.side * run.side;
                }
            }
        }
        return t;
    }();
    return table;
}

void PutCorner(unsigned char* out, double ra, double dec)
{
    const tagAD ad{ra, dec};
    AdToFx(&ad, out);
}

}  // namespace

const CatGscZone& CatGscZoneAt(int zone)
{
    return kZones[zone];
}

const CatGscLarge& CatGscLargeAt(int region)
{
    return LargeTable()[region];
}

const unsigned char* CatGscIndexData(std::size_t* size)
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(static_cast<std::size_t>(GSC_SMALL_REGIONS) * GSC_INDEX_RECORD_BYTES, 0);
        for (const CatGscLarge& large : LargeTable()) {
            const CatGscZone& zone = kZones[large.zone];
            const double raWidth = 360.0 / zone.largeCount / large.side;
            const double decHeight = GSC_ZONE_HEIGHT_DEG / large.side;
            const double raBase = large.indexInZone * 360.0 / zone.largeCount;
            const double decBase = zone.centerDec - GSC_ZONE_HEIGHT_DEG / 2;
            for (int k = 0; k < large.side * large.side; ++k) {
                // Row 0 is the lowest declination in southern zones too, where it is the edge
                // farthest from the equator.
                const int col = k % large.side, row = k / large.side;
                const double ra0 = raBase + col * raWidth, ra1 = ra0 + raWidth;
                const double dec0 = decBase + row * decHeight, dec1 = dec0 + decHeight;
                unsigned char* rec =
                    d.data() + static_cast<std::size_t>(large.firstSmall - 1 + k) * GSC_INDEX_RECORD_BYTES;
                PutCorner(rec, ra0, dec0);
                PutCorner(rec + 12, ra1, dec0);
                PutCorner(rec + 24, ra1, dec1);
                PutCorner(rec + 36, ra0, dec1);
            }
        }
        return d;
    }();
    if (size) *size = data.size();
    return data.data();
}

int CatGscSmallRegionOf(double ra, double dec)
{
    ra = degmal(ra);
    // A NaN would pass through clamp unchanged and then be cast to int, which is undefined, so it
    // is taken as 0.
    dec = std::isnan(dec) ? 0.0 : std::clamp(dec, -90.0, 90.0);
    // Zones 1-12 cover 0..90 from the equator up, zones 13-24 cover 0..-90 downwards.
    int band = static_cast<int>(std::fabs(dec) / GSC_ZONE_HEIGHT_DEG);
    // Exactly 90 or -90 divides to 12 and belongs to the last band.
    if (band > 11) band = 11;
    const int z = dec >= 0.0 ? band : 12 + band;
    const CatGscZone& zone = kZones[z];
    const double largeWidth = 360.0 / zone.largeCount;
    int i = static_cast<int>(ra / largeWidth);
    if (i >= zone.largeCount) i = zone.largeCount - 1;
    const CatGscLarge& large = LargeTable()[zone.firstLarge - 1 + i];
    const int n = large.side;
    int col = static_cast<int>((ra - i * largeWidth) / (largeWidth / n));
    int row = static_cast<int>((dec - (zone.centerDec - GSC_ZONE_HEIGHT_DEG / 2)) / (GSC_ZONE_HEIGHT_DEG / n));
    // The index can come out as n on an upper edge: -7.5 falls in the zone from -15 to -7.5, where
    // row is n and is pulled back to n - 1.
    col = std::clamp(col, 0, n - 1);
    row = std::clamp(row, 0, n - 1);
    // For ra 10, dec 1 the large region is the second of its zone (width 7.5, side 3, firstSmall
    // 10); col is 1 and row 0, so the result is 10.
    return large.firstSmall - 1 + row * n + col;
}
