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
// on it and more than kClearlyMore times as many as on any other (for a frame of the reference's size, on
// (0, 0) too). Judged on the second generated table's readout windows and frames read a pixel over among
// its first 200 nights: where the chip shows a pattern, 25 - 386 of a window's points agree on its chip
// place and at most 18 on any other place, 18 - 243 of the reference's points stand at a pixel-over
// frame's chip place and at most 31 at another; windows of chips without one give at most 13 at any place
// and as many at the next. Checked on the first generated table's 1,000 nights (frames cut from a larger
// chip among them): none misplaced or required left out.
constexpr int kLeastAgreeing = kPatternPointsAgreeing;
constexpr int kClearlyMore = 3;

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

}  // namespace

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
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int n = count[dy + 1][dx + 1];
            if ((dx || dy) && n >= kLeastAgreeing && n > kClearlyMore * place.agreeing && n > kClearlyMore * count[1][1]) {
                place.x = dx;
                place.y = dy;
                place.agreeing = n;
            }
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
    const std::vector<Peak> own = Peaks(frame, plane, frameDefects[static_cast<size_t>(plane)], kWindowPoints);
    const std::vector<Peak> theirs = Peaks(ref, plane, refDefects[static_cast<size_t>(plane)], kReferencePoints);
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
                                           const NoiseMaps& frameNoise, const ChipPlace& place)
{
    constexpr int kReach = 1, kRing = 3;
    const int w = ref.GetWidth(), h = ref.GetHeight();
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0);
    if (refNoise.empty() || frameNoise.empty()) return mask;
    // (a point: above the middle of its eight neighbours by kStillDeviations times the noise, and those
    // neighbours within kPointEdge of its height above the ring kRing pixels out)
    const auto point = [](const CVelImage& image, const NoiseMap& noise, int x, int y) {
        if (x < kRing || y < kRing || x >= image.GetWidth() - kRing || y >= image.GetHeight() - kRing) return false;
        const float v = image.GetRowAdr(y, 0)[x];
        float middle = 0.0f;
        if (!(AboveNeighbours(image, x, y, &middle) > kPatternDeviations * std::sqrt(noise.At(x, y)))) return false;
        float ring[8 * kRing];
        int r = 0;
        for (int d = -kRing; d < kRing; ++d) {
            ring[r++] = image.GetRowAdr(y - kRing, 0)[x + d];
            ring[r++] = image.GetRowAdr(y + kRing, 0)[x - d];
            ring[r++] = image.GetRowAdr(y - d, 0)[x - kRing];
            ring[r++] = image.GetRowAdr(y + d, 0)[x + kRing];
        }
        std::nth_element(ring, ring + r / 2, ring + r);
        const float level = ring[r / 2];
        return middle - level < kPointEdge * (v - level);
    };
    std::vector<unsigned char> points(mask.size(), 0);
    PoolFor(1, h - 1, 16, [&](int y) {
        for (int x = 1; x < w - 1; ++x)
            points[static_cast<size_t>(y) * w + x] =
                point(ref, refNoise[0], x, y) && point(frame, frameNoise[0], x - place.x, y - place.y);
    });
    return Widened(points, w, h, kReach);
}

size_t FillStill(CVelImage& frame, const std::vector<unsigned char>& mask, int refWidth, const ChipPlace& place)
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
        for (const auto& [k, value] : fills)
            frame.GetRowAdr(static_cast<int>(k / static_cast<size_t>(w)), pl)[k % static_cast<size_t>(w)] = value;
    }
    return marked;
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
