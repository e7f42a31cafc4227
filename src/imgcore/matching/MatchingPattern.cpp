#include "MatchingPattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace {

// The pattern's points a chip place is judged by: the reference's brightest defects (their peaks) and, for
// a window, the frame's. A chip's brightest points are the same ones in every picture of it, so the
// frame's kWindowPoints brightest lie among the reference's kReferencePoints brightest wherever the window
// shows at least an eighth of its pixels (windows of 55 - 95 % a side show 30 - 90 %).
constexpr size_t kSameSizePoints = 256;
constexpr size_t kWindowPoints = 256;
constexpr size_t kReferencePoints = 16 * kWindowPoints;
// A window's point and the reference's pair up only where their excesses lie within this factor of each
// other: the same chip pixel's dark current, with the noise of both pictures (chance pairs of a chip whose
// levels spread over 20 times are cut to about a quarter). Judged with the chip places below, on the
// second generated table's readout windows among its first 200 nights; checked on the first table's 1,000.
constexpr float kSameLevel = 1.5f;

// A chip place other than the one assumed stands where at least kLeastAgreeing of the pattern's points agree
// on it and more than kClearlyMore times as many as on any other (a window's); for a frame of the
// reference's size, the place a pixel over where most stand, with more than kClearlyMore times as many
// as at (0, 0) and more than kClearlyMoreBeside times as many as at any other place a pixel over: a
// cluster's points stand a pixel beside its chip place too (the second table's #579, a chip of 9.8 % hot
// pixels in clusters read (-1, 1) over: 124 there, 44 at (-1, -1), 3 at (0, 0)), while a dense chip whose
// points hardly stand out gives a few anywhere (#552, 9.9 % read (0, -1) over: 9 at (0, 1), 8 at (1, 0),
// 1 at (0, 0), 2 at its chip place). Judged on the second generated table's readout windows and frames read a pixel over among
// its first 200 nights: where the chip shows a pattern, 25 - 386 of a window's points agree on its chip
// place and at most 18 on any other place, 18 - 243 of the reference's points stand at a pixel-over
// frame's chip place and at most 31 at another; windows of chips without one give at most 13 at any place
// and as many at the next. Checked on the first generated table's 1,000 nights (frames cut from a larger
// chip among them): none misplaced or required left out.
constexpr int kLeastAgreeing = kPatternPointsAgreeing;
constexpr int kClearlyMore = 3;
constexpr int kClearlyMoreBeside = 2;

// A point of the frame stands at a chip place where it is the highest of its eight neighbours and above
// their middle by kStandsOut times the picture's noise (StillPoints' bound).
constexpr double kStandsOut = kStillDeviations;

// A pattern's point has an edge no star of the seeing has: its eight neighbours' middle lies below this part
// of its height above the sky about it (a hot pixel's or a 2 x 2 cluster's at about 0; a gaussian star's
// of FWHM 1.8 px at about 0.3, so that a star both pictures show at the same place, an unmoved frame's, is
// no point of the pattern). Judged on the second generated table's first 200 nights: its unmoved frames
// (#24, #49, #98, #136, #170: elongated, gaussian, ring and undersampled stars, the Moon) stay placed;
// checked on the first table's 1,000 nights.
constexpr float kPointEdge = 0.2f;

// A point of the pattern stands above the middle of its neighbours by this many times the noise in each of
// the two pictures: by chance in both at one place about once in 300,000 pixels (3 deviations, one-sided,
// squared), where each picture alone holds the faint hot pixels its cleaning (5 deviations) left. (Judged
// with the chip places above on the second generated table's first 200 nights, checked on the first
// table's 1,000 nights.)
constexpr double kPatternDeviations = 3.0;

struct Peak {
    int x = 0, y = 0;
    float excess = 0.0f;
};

// Each box's brightest inside pixel on the picture as given, and its excess over the middle of the box's
// ring; the most brightest, brightest first.
std::vector<Peak> Peaks(const CVelImage& image, int plane, const std::vector<DefectBox>& boxes, size_t most)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<Peak> peaks;
    peaks.reserve(boxes.size());
    for (const DefectBox& b : boxes) {
        if (b.x0 < 0 || b.y0 < 0 || b.x1 >= w || b.y1 >= h) continue;
        Peak p{b.x0 + 1, b.y0 + 1, 0.0f};
        float top = -std::numeric_limits<float>::infinity();
        for (int y = b.y0 + 1; y < b.y1; ++y) {
            const float* row = image.GetRowAdr(y, plane);
            for (int x = b.x0 + 1; x < b.x1; ++x)
                if (row[x] > top) {
                    top = row[x];
                    p.x = x;
                    p.y = y;
                }
        }
        std::array<float, 96> ring{};
        int n = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                if ((x == b.x0 || x == b.x1 || y == b.y0 || y == b.y1) && n < static_cast<int>(ring.size()))
                    ring[static_cast<size_t>(n++)] = image.GetRowAdr(y, plane)[x];
        if (n == 0 || !std::isfinite(top)) continue;
        std::nth_element(ring.begin(), ring.begin() + n / 2, ring.begin() + n);
        p.excess = top - ring[static_cast<size_t>(n / 2)];
        peaks.push_back(p);
    }
    const size_t kept = std::min(most, peaks.size());
    std::partial_sort(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(kept), peaks.end(),
                      [](const Peak& a, const Peak& b) { return a.excess > b.excess; });
    peaks.resize(kept);
    return peaks;
}

// Whether the plane's pixel (x, y) stands out as a point (see kStandsOut); false within a pixel of the edge.
bool StandsOut(const CVelImage& image, int plane, int x, int y, double least)
{
    if (x < 1 || y < 1 || x >= image.GetWidth() - 1 || y >= image.GetHeight() - 1) return false;
    const float v = image.GetRowAdr(y, plane)[x];
    float around[8];
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const float* row = image.GetRowAdr(y + dy, plane);
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                if (row[x + dx] > v) return false;
                around[n++] = row[x + dx];
            }
    }
    std::nth_element(around, around + 4, around + 8);
    return v - around[4] > least;
}

constexpr int kPatternReach = 1;

// A cluster of hot pixels wider than two (2 x 3 up to the clusters that overlap): a block whose pixels all
// lie within a factor of two of its brightest (a cluster's pixels hold 0.5 - 1 times its dark current)
// and fall to the sky in one pixel. A star holds as many pixels above kBlockInside of its peak only where
// it is as wide (0.9 FWHM^2 pixels: FWHM 2.4 px for kBlockLeast), and then as many again on its slope,
// between kBlockSlope and kBlockInside of its height (1.25 FWHM^2 pixels); a cluster none but by its
// noise. Judged on the second generated table's first 200 nights (its unmoved frames of every star
// profile stay placed, #10's 3 x 3 clusters are taken); checked on the first table's 1,000 nights.
constexpr float kBlockInside = 0.45f, kBlockSlope = 0.15f;
constexpr int kBlockLeast = 3, kBlockSlopeShare = 3;
bool IsBlock(const CVelImage& image, double sigma, int x, int y, float level)
{
    constexpr int kHalf = 2;
    if (x < kHalf || y < kHalf || x >= image.GetWidth() - kHalf || y >= image.GetHeight() - kHalf) return false;
    const float height = image.GetRowAdr(y, 0)[x] - level;
    // (the slope's lowest part must stand above the noise, else the sky's pixels fall on it)
    const float slopeFrom = std::max(kBlockSlope * height, static_cast<float>(kPatternDeviations * sigma));
    if (!(slopeFrom < kBlockInside * height)) return false;
    int inside = 0, slope = 0;
    for (int v = y - kHalf; v <= y + kHalf; ++v) {
        const float* row = image.GetRowAdr(v, 0);
        for (int u = x - kHalf; u <= x + kHalf; ++u) {
            const float e = row[u] - level;
            inside += e > kBlockInside * height;
            slope += e > slopeFrom && e <= kBlockInside * height;
        }
    }
    return inside >= kBlockLeast && kBlockSlopeShare * slope <= inside;
}

// A point of the chip's pattern in one picture: the highest of its eight neighbours, above their middle by
// kPatternDeviations times the noise with those neighbours within kPointEdge of its height above the sky
// (a hot pixel, a small cluster), or a block (IsBlock: a wider cluster).
bool PatternPoint(const CVelImage& image, const NoiseMap& noise, int x, int y)
{
    if (x < kPatternRing || y < kPatternRing || x >= image.GetWidth() - kPatternRing ||
        y >= image.GetHeight() - kPatternRing)
        return false;
    const double sigma = std::sqrt(noise.At(x, y));
    const float* row = image.GetRowAdr(y, 0);
    const float v = row[x];
    float middle = 0.0f;
    if (AboveNeighbours(image, x, y, &middle) > kPatternDeviations * sigma) {
        const float level = RingLevel(image, 0, x, y);
        if (middle - level < kPointEdge * (v - level)) return true;
    }
    for (int dy = -1; dy <= 1; ++dy) {
        const float* r = image.GetRowAdr(y + dy, 0);
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && r[x + dx] > v) return false;
    }
    // (a quick bound first: the eight pixels kPatternRing out, the ring's middle being about theirs)
    const float* above = image.GetRowAdr(y - kPatternRing, 0);
    const float* below = image.GetRowAdr(y + kPatternRing, 0);
    float compass[8] = {above[x - kPatternRing], above[x], above[x + kPatternRing], row[x - kPatternRing],
                        row[x + kPatternRing], below[x - kPatternRing], below[x], below[x + kPatternRing]};
    std::nth_element(compass, compass + 4, compass + 8);
    if (!(v - compass[4] > kPatternDeviations * sigma)) return false;
    const float level = RingLevel(image, 0, x, y);
    return IsBlock(image, sigma, x, y, level);
}

// A faint point of the pattern: a pixel above the sky about it (the middle of the eight pixels kPatternRing
// out, then of the ring) by kFaintDeviations times the noise, and above the lowest of its eight neighbours
// by kFaintStep of that: a cluster's pixel at its edge has the sky beside it, a star's core falls to its
// neighbours by a part of its height only (a half for FWHM 2 px). Alone it is no sign of the pattern (a
// pixel of noise in a few hundred, a faint star's flank): it is taken only where both pictures show one at
// the same chip place, away from the reference's stars (see PatternPointsAt), with the pixels within
// kFaintReach, so that a faint star of an unmoved frame that passes is taken whole, not left as a ring.
// A cluster's pixels stand so down to a dark current of twice the noise, where the many faint clusters
// the cleaning leaves draw the frame to its chip place together (the second generated table's #10, beyond
// the reach, a chip of 0.07 % hot pixels, noise 30 ADU: with only its clusters' pixels under 150 ADU taken
// out of the frame it is left out; with them its light places it at (0, 0) after the points above are
// taken). Judged on the second table's first 200 nights (its unmoved frames of elongated, ring,
// undersampled and gaussian stars, the Moon and a planet stay placed; without kFaintReach #24's faint
// elongated stars, left as rings, move its likeness's top 2 px); checked on the first table's 1,000 nights.
// Both pictures' points stand at the same level, a pixel's dark current, within kFaintSameLevel times
// the noise of their difference (a cluster's pixel in about 7 of 8): the light of stars a pixel or less
// beside the chip place differs more (the second table's #366, ring stars turned 0.24 degree 0.7 px off
// its chip place: placed at 1.0 and 1.5, left out at 2.0 as their light was taken with the clusters'; #10 is left out
// at 1.0 - 2.0).
constexpr double kFaintDeviations = 2.0;
constexpr float kFaintStep = 0.8f;
constexpr double kFaintSameLevel = 1.5;
// Nothing brighter than kFaintTop times the noise stands within two pixels of a faint point, but for
// PatternPoint's own points (the flanks of brighter stars are no faint points: the second table's #338,
// unmoved undersampled stars, placed 1 px off without it; the faint rim a bright defect's cleaning leaves
// is: the first table's #12, unmoved under clouds with a bad row and column, left out without it). And the faint
// points are taken only where the chip shows at least kFaintAfter of PatternPoint's at that chip place: a
// chip's faint clusters are as many as its bright ones (their levels spread evenly in magnitude), and on
// a chip that shows a handful the faint points both pictures hold are an unmoved frame's faint stars (the
// first generated table's #886, an unmoved frame under a trail, 2 such points: left out with its faint
// stars taken, at any kFaintStep from 0.8 to 1.2; #10 of the second shows 821, its unmoved frames 52 -
// 531 (#24: 52)). Both judged on those nights with the second table's first 200; checked on the first
// table's 1,000.
constexpr double kFaintTop = 6.0;
constexpr size_t kFaintAfter = 64;
constexpr int kFaintReach = 1;
// A faint point lies on the sky, not on the light of content (a planet's disk and limb, a nebula, a star's
// flank that either picture shows): the upper quartile of the ring about it (RingLevel) stands above the
// picture's sky (SkyLevel) by less than kContentDeviations times the noise; the sky's own upper quartile
// lies 0.7 times the noise above it, and a ring of 24 pixels scatters by about a quarter of the noise.
// (The second generated table's #243, a planet moved a pixel: 55 faint points on its disk and at its limb
// that both pictures showed at the same level held the frame 0.27 px off its truth; without them it is
// placed 0.04 px off, and #10 stays left out. Checked on the second table's first 200 nights and on the
// first table's 1,000.)
constexpr double kContentDeviations = 2.0;
float FaintPoint(const CVelImage& image, const NoiseMap& noise, float sky, int x, int y, bool& bright)
{
    if (x < kPatternRing || y < kPatternRing || x >= image.GetWidth() - kPatternRing ||
        y >= image.GetHeight() - kPatternRing)
        return 0.0f;
    const float* row = image.GetRowAdr(y, 0);
    const float* above = image.GetRowAdr(y - kPatternRing, 0);
    const float* below = image.GetRowAdr(y + kPatternRing, 0);
    const float v = row[x];
    const double least = kFaintDeviations * std::sqrt(noise.At(x, y));
    // (a quick bound first: the eight pixels kPatternRing out, the ring's middle being about theirs)
    float compass[8] = {above[x - kPatternRing], above[x], above[x + kPatternRing], row[x - kPatternRing],
                        row[x + kPatternRing], below[x - kPatternRing], below[x], below[x + kPatternRing]};
    std::nth_element(compass, compass + 4, compass + 8);
    if (!(v - compass[4] > least)) return 0.0f;
    float lowest = v, top = v;
    for (int dy = -1; dy <= 1; ++dy) {
        const float* r = image.GetRowAdr(y + dy, 0);
        lowest = std::min({lowest, r[x - 1], r[x], r[x + 1]});
    }
    for (int dy = -2; dy <= 2; ++dy) {
        const float* r = image.GetRowAdr(y + dy, 0);
        for (int dx = -2; dx <= 2; ++dx) top = std::max(top, r[x + dx]);
    }
    float upper = 0.0f;
    const float level = RingLevel(image, 0, x, y, &upper);
    if (upper - sky > kContentDeviations * least / kFaintDeviations) return 0.0f;
    bright = top - level > kFaintTop * least / kFaintDeviations;
    return v - level > least && v - lowest > kFaintStep * (v - level) ? v - level : 0.0f;
}

// The sky's level of a picture's first plane (its cleaned copy, whose smooth light is flattened to it):
// the middle of every kSkyStep-th pixel.
float SkyLevel(const CVelImage& image)
{
    constexpr int kSkyStep = 7;
    std::vector<float> samples;
    const int w = image.GetWidth(), h = image.GetHeight();
    samples.reserve(static_cast<size_t>(w / kSkyStep + 1) * (h / kSkyStep + 1));
    for (int y = kSkyStep / 2; y < h; y += kSkyStep) {
        const float* row = image.GetRowAdr(y, 0);
        for (int x = kSkyStep / 2; x < w; x += kSkyStep) samples.push_back(row[x]);
    }
    if (samples.empty()) return 0.0f;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

// A mask of w x h, 1 within kStarKeep of each star's place, or as far as its light stands above the faint
// points' bound (sigma the picture's noise), times kStarKeepWidths: where a star, not the pattern, stands
// at the same place in both pictures of an unmoved frame (a star not fitted taken as of kStarKeepUnfitted
// px sigma). (Judged with kFaintDeviations.)
constexpr int kStarKeep = 3;
constexpr double kStarKeepWidths = 1.5, kStarKeepUnfitted = 2.0;
std::vector<unsigned char> StarSquares(const std::vector<PointStar>& stars, int w, int h, double sigma)
{
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0);
    for (const PointStar& s : stars) {
        // (as far as its light stands above the faint points' bound, as a gaussian, and half as far again
        // for a star drawn out or of another profile)
        const double bound = kFaintDeviations * sigma;
        const double fall = s.height > bound ? std::sqrt(2.0 * std::log(s.height / bound)) : 0.0;
        const double width = s.width > 0.0 ? s.width : kStarKeepUnfitted;
        const int reach = std::max(kStarKeep, static_cast<int>(std::ceil(kStarKeepWidths * width * std::max(1.0, fall))));
        const int cx = static_cast<int>(std::lround(s.x)), cy = static_cast<int>(std::lround(s.y));
        for (int y = std::max(cy - reach, 0); y <= std::min(cy + reach, h - 1); ++y)
            std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * w + std::max(cx - reach, 0),
                        std::max(std::min(cx + reach, w - 1) - std::max(cx - reach, 0) + 1, 0), 1);
    }
    return mask;
}

}  // namespace

float RingLevel(const CVelImage& image, int plane, int x, int y, float* upper)
{
    float ring[8 * kPatternRing];
    int r = 0;
    for (int d = -kPatternRing; d < kPatternRing; ++d) {
        ring[r++] = image.GetRowAdr(y - kPatternRing, plane)[x + d];
        ring[r++] = image.GetRowAdr(y + kPatternRing, plane)[x - d];
        ring[r++] = image.GetRowAdr(y - d, plane)[x - kPatternRing];
        ring[r++] = image.GetRowAdr(y + d, plane)[x + kPatternRing];
    }
    std::nth_element(ring, ring + r / 2, ring + r);
    const float middle = ring[r / 2];
    if (upper) {
        // (the ring's upper quartile: the pixels past the middle hold it)
        std::nth_element(ring + r / 2, ring + 3 * r / 4, ring + r);
        *upper = ring[3 * r / 4];
    }
    return middle;
}

ChipPlace SameSizeChipPlace(const CVelImage& ref, const DefectBoxes& refDefects, const CVelImage& frame, int plane)
{
    ChipPlace place;
    place.known = true;
    if (plane >= static_cast<int>(refDefects.size()) || plane >= frame.GetPlanes()) return place;
    const std::vector<Peak> peaks = Peaks(ref, plane, refDefects[static_cast<size_t>(plane)], kSameSizePoints);
    if (peaks.size() < static_cast<size_t>(kLeastAgreeing)) return place;
    const double least = kStandsOut * NoiseOf(frame, plane);
    // (the places a pixel over: the frame's pixel p the reference's p + (dx, dy))
    int count[3][3] = {};
    for (const Peak& p : peaks)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) count[dy + 1][dx + 1] += StandsOut(frame, plane, p.x - dx, p.y - dy, least);
    place.agreeing = count[1][1];
    // (the place a pixel over where most stand, clearly more than where the chips would meet unmoved: a
    // cluster's points stand at the places beside it too, so another place a pixel over may hold a
    // third of its count or more)
    int most = 0, next = 0, mx = 0, my = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int n = count[dy + 1][dx + 1];
            if (!dx && !dy) continue;
            if (n > most) {
                next = most;
                most = n;
                mx = dx;
                my = dy;
            } else {
                next = std::max(next, n);
            }
        }
    if (most >= kLeastAgreeing && most > kClearlyMore * count[1][1] && most > kClearlyMoreBeside * next) {
        place.x = mx;
        place.y = my;
        place.agreeing = most;
    }
    return place;
}

ChipPlace WindowChipPlace(const CVelImage& ref, const DefectBoxes& refDefects, const CVelImage& frame,
                          const DefectBoxes& frameDefects, int plane)
{
    ChipPlace place;
    if (plane >= static_cast<int>(refDefects.size()) || plane >= static_cast<int>(frameDefects.size()) ||
        plane >= frame.GetPlanes())
        return place;
    const std::vector<Peak> theirs = Peaks(ref, plane, refDefects[static_cast<size_t>(plane)], kReferencePoints);
    // (the window's points no brighter than the reference's brightest allow (kSameLevel): brighter ones
    // are of its sky, its stars' sharp parts that its cleaning took for defects, and pair with nothing;
    // a window of ring stars showed only such among its 256 brightest)
    std::vector<Peak> own = Peaks(frame, plane, frameDefects[static_cast<size_t>(plane)], std::numeric_limits<size_t>::max());
    if (!theirs.empty()) {
        const float brightest = kSameLevel * theirs.front().excess;
        own.erase(std::remove_if(own.begin(), own.end(), [&](const Peak& p) { return p.excess > brightest; }), own.end());
    }
    if (own.size() > kWindowPoints) own.resize(kWindowPoints);
    if (own.size() < static_cast<size_t>(kLeastAgreeing) || theirs.size() < static_cast<size_t>(kLeastAgreeing)) return place;
    // (the window lies on the reference's chip: its places run from one edge to the other; a counter a
    // place, fewer than the chip's pixels)
    const int W = ref.GetWidth(), H = ref.GetHeight(), w = frame.GetWidth(), h = frame.GetHeight();
    const int x0 = std::min(0, W - w), x1 = std::max(0, W - w), y0 = std::min(0, H - h), y1 = std::max(0, H - h);
    const int columns = x1 - x0 + 1;
    std::vector<std::uint16_t> votes(static_cast<size_t>(columns) * (y1 - y0 + 1), 0);
    for (const Peak& f : own)
        for (const Peak& r : theirs) {
            // (the same chip pixel holds the same dark current in both: as bright within kSameLevel)
            const int dx = r.x - f.x, dy = r.y - f.y;
            if (dx < x0 || dx > x1 || dy < y0 || dy > y1 || r.excess > kSameLevel * f.excess || f.excess > kSameLevel * r.excess)
                continue;
            std::uint16_t& n = votes[static_cast<size_t>(dy - y0) * columns + (dx - x0)];
            if (n < 0xffff) ++n;
        }
    const auto most = std::max_element(votes.begin(), votes.end());
    const int at = static_cast<int>(most - votes.begin()), bx = x0 + at % columns, by = y0 + at / columns, best = *most;
    int next = 0;
    for (size_t k = 0; k < votes.size(); ++k) {
        const int kx = x0 + static_cast<int>(k % columns), ky = y0 + static_cast<int>(k / columns);
        if (std::max(std::abs(kx - bx), std::abs(ky - by)) > 1) next = std::max<int>(next, votes[k]);
    }
    if (best < kLeastAgreeing || best <= kClearlyMore * next) return place;
    place.known = true;
    place.x = bx;
    place.y = by;
    place.agreeing = best;
    return place;
}

DefectBoxes Shifted(const DefectBoxes& boxes, int dx, int dy)
{
    DefectBoxes moved(boxes);
    for (std::vector<DefectBox>& plane : moved)
        for (DefectBox& b : plane) {
            b.x0 += dx;
            b.x1 += dx;
            b.y0 += dy;
            b.y1 += dy;
        }
    return moved;
}

std::vector<unsigned char> StillPointsAt(const CVelImage& ref, const CVelImage& frame, const NoiseMaps& refNoise,
                                         const NoiseMaps& frameNoise, const ChipPlace& place)
{
    return StillPointsShifted(ref, frame, refNoise, frameNoise, place.x, place.y);
}

std::vector<unsigned char> PatternPointsAt(const CVelImage& ref, const CVelImage& frame, const NoiseMaps& refNoise,
                                           const NoiseMaps& frameNoise, const ChipPlace& place,
                                           const std::vector<PointStar>* stars)
{
    const int w = ref.GetWidth(), h = ref.GetHeight();
    std::vector<unsigned char> points(static_cast<size_t>(w) * h, 0);
    if (refNoise.empty() || frameNoise.empty()) return points;
    // (the reference's stars, kept from the faint points: the squares about them)
    std::vector<unsigned char> starry;
    if (stars) starry = StarSquares(*stars, w, h, std::sqrt(refNoise[0].At(w / 2, h / 2)));
    PoolFor(1, h - 1, 16, [&](int y) {
        for (int x = 1; x < w - 1; ++x)
            points[static_cast<size_t>(y) * w + x] =
                PatternPoint(ref, refNoise[0], x, y) && PatternPoint(frame, frameNoise[0], x - place.x, y - place.y);
    });
    const size_t strong = static_cast<size_t>(std::count(points.begin(), points.end(), 1));
    if (strong < kFaintAfter) stars = nullptr;
    const std::vector<unsigned char> strongOnes = stars ? Widened(points, w, h, 2) : std::vector<unsigned char>();
    const float refSky = stars ? SkyLevel(ref) : 0.0f, frameSky = stars ? SkyLevel(frame) : 0.0f;
    if (stars)
        PoolFor(1, h - 1, 16, [&](int y) {
            for (int x = 1; x < w - 1; ++x) {
                const size_t k = static_cast<size_t>(y) * w + x;
                if (points[k] || starry[k]) continue;
                bool brightA = false, brightB = false;
                const float a = FaintPoint(ref, refNoise[0], refSky, x, y, brightA);
                const float b = a > 0.0f ? FaintPoint(frame, frameNoise[0], frameSky, x - place.x, y - place.y, brightB) : 0.0f;
                const double apart = kFaintSameLevel * std::sqrt(refNoise[0].At(x, y) + frameNoise[0].At(x - place.x, y - place.y));
                if (b > 0.0f && std::fabs(a - b) < apart && (!(brightA || brightB) || strongOnes[k])) points[k] = 2;
            }
        });
    // (a faint point's cluster about it: its brightest pixel may lie at its corner)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (points[static_cast<size_t>(y) * w + x] == 2)
                for (int v = std::max(y - kFaintReach, 0); v <= std::min(y + kFaintReach, h - 1); ++v)
                    for (int u = std::max(x - kFaintReach, 0); u <= std::min(x + kFaintReach, w - 1); ++u)
                        points[static_cast<size_t>(v) * w + u] = std::max<unsigned char>(points[static_cast<size_t>(v) * w + u], 1);
    return Widened(points, w, h, kPatternReach);
}

size_t FillStill(CVelImage& frame, const std::vector<unsigned char>& mask, int refWidth, const ChipPlace& place,
                 FilledPixels* was)
{
    // (the middle of the unmarked pixels within this many of a marked one: beyond StillPointsAt's reach of
    // two about each point, so that a point's own ring is read)
    constexpr int kFillReach = 4;
    const int w = frame.GetWidth(), h = frame.GetHeight();
    if (refWidth <= 0 || mask.empty()) return 0;
    const int refHeight = static_cast<int>(mask.size() / static_cast<size_t>(refWidth));
    // (the mask on the frame's pixels)
    std::vector<unsigned char> on(static_cast<size_t>(w) * h, 0);
    size_t marked = 0;
    for (int y = 0; y < h; ++y) {
        const int ry = y + place.y;
        if (ry < 0 || ry >= refHeight) continue;
        for (int x = 0; x < w; ++x) {
            const int rx = x + place.x;
            if (rx >= 0 && rx < refWidth && mask[static_cast<size_t>(ry) * refWidth + rx]) {
                on[static_cast<size_t>(y) * w + x] = 1;
                ++marked;
            }
        }
    }
    if (marked == 0) return 0;
    for (int pl = 0; pl < frame.GetPlanes(); ++pl) {
        std::vector<std::pair<size_t, float>> fills;
        std::vector<float> around;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!on[static_cast<size_t>(y) * w + x]) continue;
                around.clear();
                for (int v = std::max(y - kFillReach, 0); v <= std::min(y + kFillReach, h - 1); ++v) {
                    const float* row = frame.GetRowAdr(v, pl);
                    for (int u = std::max(x - kFillReach, 0); u <= std::min(x + kFillReach, w - 1); ++u)
                        if (!on[static_cast<size_t>(v) * w + u]) around.push_back(row[u]);
                }
                if (around.empty()) continue;
                std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
                fills.emplace_back(static_cast<size_t>(y) * w + x, around[around.size() / 2]);
            }
        const size_t planeAt = static_cast<size_t>(pl) * w * h;
        for (const auto& [k, value] : fills) {
            float& pixel = frame.GetRowAdr(static_cast<int>(k / static_cast<size_t>(w)), pl)[k % static_cast<size_t>(w)];
            if (was) was->emplace_back(planeAt + k, pixel);
            pixel = value;
        }
    }
    return marked;
}

void PutBack(CVelImage& frame, const FilledPixels& was)
{
    const size_t w = static_cast<size_t>(frame.GetWidth()), planePixels = w * static_cast<size_t>(frame.GetHeight());
    for (const auto& [at, value] : was) {
        const size_t k = at % planePixels;
        frame.GetRowAdr(static_cast<int>(k / w), static_cast<int>(at / planePixels))[k % w] = value;
    }
}

double LightOnMask(const CVelImage& frame, const std::vector<unsigned char>& mask, int refWidth, const ChipPlace& place)
{
    const int w = frame.GetWidth(), h = frame.GetHeight();
    if (refWidth <= 0 || mask.empty() || frame.IsEmpty()) return 0.0;
    const int refHeight = static_cast<int>(mask.size() / static_cast<size_t>(refWidth));
    const float sky = SkyLevel(frame);
    const double least = kLightDeviations * NoiseOf(frame, 0);
    double on = 0.0, all = 0.0;
    for (int y = 0; y < h; ++y) {
        const float* row = frame.GetRowAdr(y, 0);
        const int ry = y + place.y;
        for (int x = 0; x < w; ++x) {
            const double light = row[x] - sky;
            if (!(light >= least)) continue;
            all += light;
            const int rx = x + place.x;
            if (ry >= 0 && ry < refHeight && rx >= 0 && rx < refWidth && mask[static_cast<size_t>(ry) * refWidth + rx])
                on += light;
        }
    }
    return all > 0.0 ? on / all : 0.0;
}

bool StillStarsOnMask(const std::vector<PointStar>& stars, const CVelImage& picture, const std::vector<unsigned char>& mask,
                      int refWidth, const ChipPlace& place, std::vector<PointStar>* off)
{
    if (refWidth <= 0 || mask.empty()) return false;
    const int refHeight = static_cast<int>(mask.size() / static_cast<size_t>(refWidth));
    size_t on = 0;
    for (const PointStar& st : stars) {
        const long x = std::lround(st.x), y = std::lround(st.y);
        if (x >= 0 && y >= 0 && x < refWidth && y < refHeight && mask[static_cast<size_t>(y) * refWidth + x])
            ++on;
        else if (off)
            off->push_back(st);
    }
    return stars.size() >= static_cast<size_t>(kLeastStars) &&
           static_cast<double>(on) > kStarsStandStill * static_cast<double>(stars.size()) &&
           LightOnMask(picture, mask, refWidth, place) >= kLightOnPoints;
}

std::vector<PointStar> MovingStarsAt(const std::vector<PointStar>& stars, const StarPicture& frame, double gain,
                                     const ChipPlace& place)
{
    if (place.x == 0 && place.y == 0) return MovingStars(stars, frame, gain);
    std::vector<PointStar> onFrame(stars);
    for (PointStar& s : onFrame) {
        s.x -= place.x;
        s.y -= place.y;
    }
    std::vector<PointStar> moving = MovingStars(onFrame, frame, gain);
    for (PointStar& s : moving) {
        s.x += place.x;
        s.y += place.y;
    }
    return moving;
}

}  // namespace matching
