/*
 * Collects catalogue stars near a point by narrowing one bit mask per large region and then
 * reading the selected stretches of the star files. SetPaths has to succeed before Search, since
 * the selection measures against the region index it fetches. Search selects regions, then reads
 * the layers from bright to faint, appending to one array that the reader owns and reuses. The
 * masks outlive a search, so a repeat at the same point with an equal or smaller radius just
 * narrows them further. A failure during a search frees the array and leaves an error code.
 */
#include "CatGscReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AngleMath.h"
#include "CatGscIndex.h"
#include "FxConv.h"

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;
constexpr int kRecordBytes = 20;
constexpr int kRecordsPerRead = 100;
constexpr int kGrowBy = 1000;
// One entry more than there are regions, so that region m ends at offset m + 1 for the last region
// as well.
constexpr int kIndexEntries = GSC_SMALL_REGIONS + 1;
constexpr int kIndexBytes = kIndexEntries * 4;  // 38,152
constexpr double kPoleCornerDeg = 89.99999;     // a corner this close to a pole has no right ascension

struct Layer {
    const char* star;
    const char* index;
    int lower;  // hundredths of a magnitude
    int upper;
};
// lower decides whether a layer is opened, and the order from bright to faint lets Search stop at
// the first layer past the limit. A limit of 8.00 still opens the second layer, because stars of
// exactly 800 are filed there.
constexpr Layer kLayers[8] = {
    {"VELGSC1.DAT", "VELGSC1.IDX", -9900, 800}, {"VELGSC2.DAT", "VELGSC2.IDX", 800, 900},
    {"VELGSC3.DAT", "VELGSC3.IDX", 900, 1000},  {"VELGSC4.DAT", "VELGSC4.IDX", 1000, 1100},
    {"VELGSC5.DAT", "VELGSC5.IDX", 1100, 1200}, {"VELGSC6.DAT", "VELGSC6.IDX", 1200, 1300},
    {"VELGSC7.DAT", "VELGSC7.IDX", 1300, 1400}, {"VELGSC8.DAT", "VELGSC8.IDX", 1400, 9900},
};

double Distance(double ra1, double dec1, double ra2, double dec2)
{
    double d = 0.0;
    Deg2Point(ra1, dec1, ra2, dec2, &d, nullptr);
    return d;
}

// Difference a - b of two right ascensions in -180..180.
double RaDiff(double a, double b)
{
    // 359 - 1 gives 358 and then -2, so regions on both sides of 0 count as neighbours. fmod keeps
    // the sign of its first operand, hence the two corrections.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// A small region's extent from its four corners, sound across right ascension 0 and at the poles.
struct RegionShape {
    double ra, dec;       // centre
    double radius;        // to the farthest corner
    double decMin, decMax;
    double raHalfSpan;    // right-ascension half-width about the centre
};

// Adds up the corners' unit vectors and takes the direction of the sum as the centre. Averaging
// right ascensions would place the centre of corners at 359 and 1 at 180, across the sky; the sum
// gives 0.
RegionShape ShapeOf(const unsigned char* record)
{
    tagAD c[4];
    double v[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        FxToAd(record + 12 * i, &c[i]);
        v[0] += std::cos(c[i].b * kRad) * std::cos(c[i].a * kRad);
        v[1] += std::cos(c[i].b * kRad) * std::sin(c[i].a * kRad);
        v[2] += std::sin(c[i].b * kRad);
    }
    RegionShape s{};
    s.ra = degmal(std::atan2(v[1], v[0]) / kRad);
    s.dec = std::atan2(v[2], std::hypot(v[0], v[1])) / kRad;
    s.decMin = 90.0;
    s.decMax = -90.0;
    for (const tagAD& corner : c) {
        s.radius = std::max(s.radius, Distance(s.ra, s.dec, corner.a, corner.b));
        s.decMin = std::min(s.decMin, corner.b);
        s.decMax = std::max(s.decMax, corner.b);
        // The right ascension read back at a pole could be any value and would inflate the span;
        // the remaining corners set it.
        if (std::fabs(corner.b) < kPoleCornerDeg)
            s.raHalfSpan = std::max(s.raHalfSpan, std::fabs(RaDiff(corner.a, s.ra)));
    }
    return s;
}

// The square search box of half-width radius: declination band, and a right-ascension band that widens
// by 1 / cos of the box edge nearest the pole and wraps at 0/360.
bool BoxTouches(const RegionShape& s, double ra, double dec, double radius)
{
    if (s.decMax < dec - radius || s.decMin > dec + radius) return false;
    const double poleward = std::fabs(dec) + radius;
    if (poleward >= 90.0) return true;  // the box holds a pole: every right ascension
    // At dec 60 with radius 1 the poleward edge is at 61, and 1 / cos 61 gives a half-width of
    // about 2.06 degrees of right ascension.
    const double raHalf = radius / std::cos(poleward * kRad);
    if (raHalf >= 180.0) return true;
    return std::fabs(RaDiff(ra, s.ra)) <= s.raHalfSpan + raHalf;
}

// Assembled byte by byte, so the result does not depend on the machine's byte order. The casts
// keep the shift by 24 out of signed int.
std::uint32_t ReadLe32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

CString FolderOf(const char* text)
{
    CString folder(text ? text : "");
    folder.Replace('\\', '/');
    // The empty test has to come first, or the last-character lookup would use index -1.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += '/';
    return folder;
}

// The catalogue's names are upper case; a copy on a case-sensitive disk may have them in lower case.
std::FILE* OpenLayerFile(const CString& folder, const char* name, CString* path)
{
    *path = folder + name;
    if (std::FILE* f = std::fopen(*path, "rb")) return f;
    CString lower(name);
    lower.MakeLower();
    if (std::FILE* f = std::fopen(folder + lower, "rb")) {
        *path = folder + lower;
        // *path now names the file that was opened, for later error reports; the caller closes the
        // handle.
        return f;
    }
    return nullptr;
}

// Leaves the file positioned at its start. A negative result makes ReadLayer report the layer as
// damaged.
long FileSize(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size;
}

}  // namespace

CCatGscReader::CCatGscReader()
{
    std::memset(m_masks, 0, sizeof(m_masks));
}

CCatGscReader::~CCatGscReader()
{
    std::free(m_pStars);
}

// Does not look into the folders, so a wrong one shows up in Search. The index data is shared
// between readers and must not be freed here.
int CCatGscReader::SetPaths(const char* starFolder, const char* indexFolder)
{
    std::size_t size = 0;
    m_pIndex = CatGscIndexData(&size);
    if (!m_pIndex || size != static_cast<std::size_t>(GSC_SMALL_REGIONS) * GSC_INDEX_RECORD_BYTES) {
        m_pIndex = nullptr;
        return 0;
    }
    m_strStarPath = FolderOf(starFolder);
    m_strIndexPath = FolderOf(indexFolder);
    return 1;
}

// The impossible last position makes the next search refill the masks, which are not touched here.
// Paths and index stay, so SetPaths need not be repeated. An array handed out by an earlier Search
// becomes invalid.
void CCatGscReader::Clear()
{
    std::free(m_pStars);
    m_pStars = nullptr;
    m_nCapacity = 0;
    m_nCount = 0;
    m_dLastRa = 99999.0;
    m_dLastDec = 99999.0;
    m_dLastRadius = 0.0;
    m_nSelected = GSC_SMALL_REGIONS;
}

// Drops partly collected stars too, so no half result survives, and returns 0 so that callers can
// pass it straight on.
int CCatGscReader::Fail(int error, const CString& file)
{
    std::free(m_pStars);
    m_pStars = nullptr;
    m_nCapacity = 0;
    m_nCount = 0;
    m_nLastError = error;
    m_strErrorFile = file;
    return 0;
}

// Stars come out by layer, by region within a layer and as stored within a region, not sorted
// overall. The next Search reuses the array, so results must be copied if they are needed longer.
int CCatGscReader::Search(CCatGscStar** stars, int* count, double ra, double dec, double radius, int classMask,
                          double limitMag)
{
    if (stars) *stars = nullptr;
    if (count) *count = 0;
    m_nLastError = errNone;
    m_strErrorFile.Empty();
    m_nCount = 0;
    if (!m_pIndex) return Fail(errLayerMissing, CString("GSCINDEX"));
    // 4.35 * 100 comes out just below 435 in binary floating point; the small addition keeps floor
    // from making it 434.
    const int limit = static_cast<int>(std::floor(limitMag * 100.0 + 0.000001));

    SelectRegions(ra, dec, radius);

    for (int layer = 0; layer < 8 && kLayers[layer].lower <= limit; ++layer) {
        // The outputs were emptied at the start, so this return leaves no pointer to the array
        // that Fail freed.
        if (!ReadLayer(layer, limit, classMask)) return 0;
    }
    if (stars) *stars = m_nCount ? m_pStars : nullptr;
    if (count) *count = m_nCount;
    return 1;
}

// Clears the mask bits of regions out of reach: first whole large regions by their enclosing
// circle, then single cells by their stored corners. m_nSelected drops with each cleared bit,
// which keeps it equal to the number of bits set.
void CCatGscReader::SelectRegions(double ra, double dec, double radius)
{
    const double g = radius * 0.000001;
    // Narrowing works because a smaller box at the same point needs a subset of the earlier
    // regions. Radius 2 followed by 1 reuses the masks; going back to 2 refills them. With radius
    // 0 the strict comparison fails, so the masks are refilled.
    const bool reuse = std::fabs(m_dLastRa - ra) < g && std::fabs(m_dLastDec - dec) < g && radius <= m_dLastRadius;
    if (!reuse) {
        for (int i = 0; i < GSC_LARGE_REGIONS; ++i) {
            const int n = CatGscLargeAt(i).side;
            // One bit per cell: 511 for side 3 and 65535 for side 4, the largest grid a 16-bit
            // mask can hold.
            m_masks[i] = static_cast<std::uint16_t>((1u << (n * n)) - 1u);
        }
        m_nSelected = GSC_SMALL_REGIONS;
    }
    for (int i = 0; i < GSC_LARGE_REGIONS; ++i) {
        if (!m_masks[i]) continue;
        const CatGscLarge& large = CatGscLargeAt(i);
        const CatGscZone& zone = CatGscZoneAt(large.zone);
        const double width = 360.0 / zone.largeCount;
        const double cRa = (large.indexInZone + 0.5) * width;
        const double cDec = zone.centerDec;
        // The corner nearer the equator is the farther one in the north, the nearer one in the south.
        const double cRadius = std::max(Distance(cRa, cDec, cRa + width / 2, cDec + GSC_ZONE_HEIGHT_DEG / 2),
                                        Distance(cRa, cDec, cRa + width / 2, cDec - GSC_ZONE_HEIGHT_DEG / 2));
        const int cells = large.side * large.side;
        if (cRadius + radius < Distance(ra, dec, cRa, cDec)) {
            for (int k = 0; k < cells; ++k)
                if (m_masks[i] & (1u << k)) --m_nSelected;
            m_masks[i] = 0;
            continue;
        }
        for (int k = 0; k < cells; ++k) {
            if (!(m_masks[i] & (1u << k))) continue;
            const RegionShape s =
                ShapeOf(m_pIndex + static_cast<std::size_t>(large.firstSmall - 1 + k) * GSC_INDEX_RECORD_BYTES);
            const bool keep = s.radius + radius >= Distance(ra, dec, s.ra, s.dec) && BoxTouches(s, ra, dec, radius);
            if (!keep) {
                m_masks[i] = static_cast<std::uint16_t>(m_masks[i] & ~(1u << k));
                --m_nSelected;
            }
        }
    }
    m_dLastRa = ra;
    m_dLastDec = dec;
    m_dLastRadius = radius;
}

int CCatGscReader::ReadLayer(int layer, int limit, int classMask)
{
    CString idxPath, datPath;
    std::FILE* idx = OpenLayerFile(m_strIndexPath, kLayers[layer].index, &idxPath);
    if (!idx) return Fail(errLayerMissing, m_strIndexPath + kLayers[layer].index);
    unsigned char raw[kIndexBytes];
    const std::size_t got = std::fread(raw, 1, kIndexBytes, idx);
    std::fclose(idx);
    if (got != static_cast<std::size_t>(kIndexBytes)) return Fail(errLayerDamaged, idxPath);

    std::FILE* dat = OpenLayerFile(m_strStarPath, kLayers[layer].star, &datPath);
    if (!dat) return Fail(errLayerMissing, m_strStarPath + kLayers[layer].star);
    const long datSize = FileSize(dat);
    // Offsets must run forward and stay inside the star file.
    std::uint32_t prev = 0;
    for (int m = 0; m < kIndexEntries; ++m) {
        const std::uint32_t off = ReadLe32(raw + 4 * m);
        // Forward order also keeps the unsigned end - start in ReadRegion from wrapping. Equal
        // offsets are valid and mark a region without stars.
        if (off < prev || datSize < 0 || off > static_cast<unsigned long>(datSize)) {
            std::fclose(dat);
            return Fail(errLayerDamaged, datPath);
        }
        prev = off;
    }

    int result = 1;
    int m = 0;
    for (int i = 0; i < GSC_LARGE_REGIONS && result; ++i) {
        const int cells = CatGscLargeAt(i).side * CatGscLargeAt(i).side;
        if (!m_masks[i]) {
            // m numbers small regions over the whole sky and has to advance past skipped ones too,
            // or later offsets would belong to other regions.
            m += cells;
            continue;
        }
        for (int k = 0; k < cells && result; ++k, ++m) {
            if (m_masks[i] & (1u << k))
                result = ReadRegion(dat, ReadLe32(raw + 4 * m), ReadLe32(raw + 4 * (m + 1)), limit, classMask);
        }
    }
    std::fclose(dat);
    // ReadRegion does not know the path and reports an empty name, which is filled in here;
    // running out of memory has no file to name.
    if (!result && m_nLastError == errLayerDamaged) m_strErrorFile = datPath;
    return result;
}

// Keeps a star on magnitude and class flags alone, as position was settled by the choice of
// region. A classMask of 0 matches nothing.
int CCatGscReader::ReadRegion(std::FILE* dat, std::uint32_t start, std::uint32_t end, int limit, int classMask)
{
    const std::uint32_t records = (end - start) / kRecordBytes;
    if (!records) return 1;
    if (std::fseek(dat, static_cast<long>(start), SEEK_SET) != 0) return Fail(errLayerDamaged, CString());
    unsigned char block[kRecordsPerRead * kRecordBytes];
    std::uint32_t done = 0;
    while (done < records) {
        const std::uint32_t want = std::min<std::uint32_t>(kRecordsPerRead, records - done);
        if (std::fread(block, kRecordBytes, want, dat) != want) return Fail(errLayerDamaged, CString());
        for (std::uint32_t r = 0; r < want; ++r) {
            const unsigned char* rec = block + r * kRecordBytes;
            // The int16 cast restores the sign: bytes 9C FF read as 65436 and become -100,
            // magnitude -1.00.
            const int mag = static_cast<std::int16_t>(rec[12] | (rec[13] << 8));
            if (mag > limit) return 1;  // brightest first: the rest are fainter still
            if ((rec[15] & classMask) && !Append(rec)) return Fail(errNoMemory, CString());
        }
        done += want;
    }
    return 1;
}

// realloc may move the array. If it fails it leaves the old block intact, and m_pStars still holds
// that block for Fail to free.
int CCatGscReader::Append(const unsigned char* record)
{
    if (m_nCount >= m_nCapacity) {
        const int capacity = m_nCapacity + kGrowBy;
        void* grown = std::realloc(m_pStars, static_cast<std::size_t>(capacity) * sizeof(CCatGscStar));
        if (!grown) return 0;
        m_pStars = static_cast<CCatGscStar*>(grown);
        m_nCapacity = capacity;
    }
    tagAD ad{};
    FxToAd(record, &ad);
    const int mag = static_cast<std::int16_t>(record[12] | (record[13] << 8));
    m_pStars[m_nCount++] = {ad.a, ad.b, static_cast<float>(mag * 0.01)};
    return 1;
}
