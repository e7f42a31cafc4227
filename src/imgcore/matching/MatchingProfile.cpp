#include "MatchingProfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VelImage.h"

namespace matching {

namespace profileparts {

// Points of light are looked for on blocks of this side (their mean), the brightest in each 5 x 5 of them.
constexpr int kCoarse = 4;
// The thresholds below were judged on the second generator's first 200 nights (its ring, Moffat, elongated
// and undersampled stars) and checked on the first generator's 1,000 nights: none misplaced or required
// left out.
//
// A point of light stands this many noise deviations (of a block's mean) above the blocks 16 px about it.
constexpr double kCoarseDeviations = 10.0;
// The brightest this many are measured.
constexpr size_t kMeasured = 40;
// A point's light is gathered within this radius of its centre (px), its sky the median of the square ring
// kProfileSky px about it; only pixels kLitDeviations noise deviations above the sky count.
constexpr int kProfileReach = 20;
constexpr int kProfileSky = 23;
constexpr double kLitDeviations = 3.0;
// and at least this part of its brightest pixel's light (the faint wings of stars close by, which run
// together in a crowded field, are left out, and a star's size does not grow with its light).
constexpr double kLitPart = 0.1;
// A point whose brightest pixel holds more than this part of its light is sharper than any star that the
// blocks would help (a gaussian star of FWHM 1.8 px holds about 0.24 of its light in its central pixel, a
// ring of 9 px less than 0.01): a cosmic hit, a hot pixel's cluster, or a star its own pixels measure well.
constexpr double kSharpPeak = 0.2;
// At least this many points measured, else no profile.
constexpr int kLeastMeasured = 5;
// Stars measured wider than this (px) are found on blocks: then each block's side is their size over
// kBlockSize. A gaussian star's size is its sigma times sqrt(2) (FWHM 5 px: 3.0), an out-of-focus ring's
// about its outer radius times 0.75. (Judged on the second generator's first 200 nights, whose ring
// stars of outer radius 4.5 - 12 px measured 4.1 - 10 and its gaussian, Moffat and elongated stars of
// FWHM up to 5 px at most 3.5; a block of size / 1.25 left rings of 6 - 12 px too coarse to place a frame
// there, a block of size / 2 placed them. Checked on the first generator's 1,000 nights, none misplaced
// and none that must be placed left out.)
constexpr double kBlockedSize = 4.0;
// A point of light longer than this many times its width is a trail's or a cosmic ray's track, not a
// star (elongated stars of the second generator reach 2.5).
constexpr double kLongest = 3.5;
// The lower quartile of the sizes lies at least at this part of their median. (Judged on the second
// generator's first 200 nights: its ring fields at 0.71 - 1.0, a planet with its bands and moons at 0.19,
// ring fields on chips 6 % hot at 0.21 - 0.25; checked on the first generator's 1,000 nights, whose trails
// made the profile before the long points were left out.)
constexpr double kLeastSpread = 0.6;
constexpr double kBlockSize = 2.0;

double MedianOf(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// The median of the square ring of pixels at Chebyshev distance r about (x, y), which lies within the plane.
double SquareRingMedian(const CVelImage& image, int plane, int x, int y, int r)
{
    std::vector<double> ring;
    ring.reserve(static_cast<size_t>(8 * r));
    for (int d = -r; d <= r; ++d) {
        ring.push_back(image.GetRowAdr(y - r, plane)[x + d]);
        ring.push_back(image.GetRowAdr(y + r, plane)[x + d]);
    }
    for (int d = -r + 1; d <= r - 1; ++d) {
        ring.push_back(image.GetRowAdr(y + d, plane)[x - r]);
        ring.push_back(image.GetRowAdr(y + d, plane)[x + r]);
    }
    return MedianOf(std::move(ring));
}

struct Point {
    double height = 0.0;
    int x = 0, y = 0;
};

// The candidates: each block brighter than every other in the 5 x 5 about it, well above the blocks about it.
std::vector<Point> Candidates(const CVelImage& coarse, double noise)
{
    std::vector<Point> points;
    const int w = coarse.GetWidth(), h = coarse.GetHeight();
    const double least = kCoarseDeviations * noise / kCoarse;
    for (int y = 4; y < h - 4; ++y) {
        const float* row = coarse.GetRowAdr(y, 0);
        for (int x = 4; x < w - 4; ++x) {
            const float v = row[x];
            bool top = true;
            for (int dy = -2; dy <= 2 && top; ++dy)
                for (int dx = -2; dx <= 2 && top; ++dx)
                    if ((dx || dy) && coarse.GetRowAdr(y + dy, 0)[x + dx] >= v) top = false;
            if (!top) continue;
            const double height = v - SquareRingMedian(coarse, 0, x, y, 4);
            if (height > least) points.push_back({height, x * kCoarse + kCoarse / 2, y * kCoarse + kCoarse / 2});
        }
    }
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.height > b.height; });
    if (points.size() > kMeasured) points.resize(kMeasured);
    return points;
}

// The point's size and the part of its light its brightest pixel holds, from the lit pixels joined to its
// brightest (a neighbouring star's light or a hot pixel apart from it are no part of it); false where it
// lies too near the edge or holds no light.
bool SizeOf(const CVelImage& image, int plane, double noise, int x, int y, double& size, double& peak)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    if (x < kProfileSky + 2 || y < kProfileSky + 2 || x >= w - kProfileSky - 2 || y >= h - kProfileSky - 2) return false;
    // (its brightest pixel within its block, which may lie on a ring's edge: the light joined to it is
    // followed twice as far)
    int bx = x, by = y;
    for (int dy = -kCoarse / 2; dy <= kCoarse / 2; ++dy)
        for (int dx = -kCoarse / 2; dx <= kCoarse / 2; ++dx)
            if (image.GetRowAdr(y + dy, plane)[x + dx] > image.GetRowAdr(by, plane)[bx]) {
                bx = x + dx;
                by = y + dy;
            }
    const double sky = SquareRingMedian(image, plane, x, y, kProfileSky);
    const double lit = std::max(kLitDeviations * noise, kLitPart * (image.GetRowAdr(by, plane)[bx] - sky));
    constexpr int kFollowed = 2 * kProfileReach, kSide = 2 * kFollowed + 1;
    std::vector<unsigned char> seen(static_cast<size_t>(kSide) * kSide, 0);
    std::vector<std::pair<int, int>> todo{{0, 0}};
    struct Lit {
        int dx, dy;
        double l;
    };
    std::vector<Lit> lights;
    seen[static_cast<size_t>(kFollowed) * kSide + kFollowed] = 1;
    while (!todo.empty()) {
        const auto [dx, dy] = todo.back();
        todo.pop_back();
        if (bx + dx < 0 || by + dy < 0 || bx + dx >= w || by + dy >= h) continue;
        const double l = image.GetRowAdr(by + dy, plane)[bx + dx] - sky;
        if (!(l > lit)) continue;
        lights.push_back({dx, dy, l});
        for (int ey = -1; ey <= 1; ++ey)
            for (int ex = -1; ex <= 1; ++ex) {
                const int nx = dx + ex, ny = dy + ey;
                if (std::abs(nx) > kFollowed || std::abs(ny) > kFollowed) return false;  // (extended light)
                unsigned char& s = seen[static_cast<size_t>(ny + kFollowed) * kSide + nx + kFollowed];
                if (s) continue;
                s = 1;
                todo.emplace_back(nx, ny);
            }
    }
    double sum = 0.0, sx = 0.0, sy = 0.0, most = 0.0;
    for (const Lit& p : lights) {
        sum += p.l;
        sx += p.l * p.dx;
        sy += p.l * p.dy;
        most = std::max(most, p.l);
    }
    if (!(sum > 0.0)) return false;
    const double mx = sx / sum, my = sy / sum;
    double vx = 0.0, vy = 0.0, vxy = 0.0, furthest = 0.0;
    for (const Lit& p : lights) {
        const double rx = p.dx - mx, ry = p.dy - my;
        vx += p.l * rx * rx;
        vy += p.l * ry * ry;
        vxy += p.l * rx * ry;
        furthest = std::max(furthest, rx * rx + ry * ry);
    }
    vx /= sum;
    vy /= sum;
    vxy /= sum;
    // (light that reaches as far as a star's is followed is extended light, the Moon's or a nebula's, or
    // stars run together)
    if (furthest >= (kProfileReach - 1.0) * (kProfileReach - 1.0)) return false;
    size = std::sqrt(std::max(vx + vy, 0.0));
    peak = most / sum;
    // (its long axis against its short one: a trail's light is no star's)
    const double half = 0.5 * (vx + vy), apart = std::sqrt(0.25 * (vx - vy) * (vx - vy) + vxy * vxy);
    if (half + apart > kLongest * kLongest * std::max(half - apart, 1e-9)) return false;
    return std::isfinite(size);
}

}  // namespace profileparts

CVelImage Binned(const CVelImage& image, int plane, int bin)
{
    const int w = image.GetWidth() / bin, h = image.GetHeight() / bin;
    CVelImage out(-32, std::max(w, 1), std::max(h, 1), 1, 1.0, 0.0, 1, nullptr, nullptr);
    const double scale = 1.0 / (static_cast<double>(bin) * bin);
    for (int v = 0; v < h; ++v) {
        float* to = out.GetRowAdr(v, 0);
        std::vector<double> sum(static_cast<size_t>(w), 0.0);
        for (int k = 0; k < bin; ++k) {
            const float* row = image.GetRowAdr(v * bin + k, plane);
            for (int u = 0; u < w; ++u)
                for (int j = 0; j < bin; ++j) sum[static_cast<size_t>(u)] += row[u * bin + j];
        }
        for (int u = 0; u < w; ++u) to[u] = static_cast<float>(sum[static_cast<size_t>(u)] * scale);
    }
    return out;
}

StarProfile MeasureProfile(const CVelImage& cleaned, int plane, double noise)
{
    using namespace profileparts;
    StarProfile profile;
    if (cleaned.GetWidth() < 8 * kCoarse * 2 || cleaned.GetHeight() < 8 * kCoarse * 2 || !(noise > 0.0)) return profile;
    const CVelImage coarse = Binned(cleaned, plane, kCoarse);
    std::vector<double> sizes;
    for (const Point& p : Candidates(coarse, noise)) {
        double size = 0.0, peak = 1.0;
        if (SizeOf(cleaned, plane, noise, p.x, p.y, size, peak) && peak <= kSharpPeak) sizes.push_back(size);
    }
    profile.measured = static_cast<int>(sizes.size());
    if (profile.measured < kLeastMeasured) return profile;
    profile.size = MedianOf(sizes);
    // (the stars of a field share one profile: points of light of many sizes, a planet's bands and its
    // moons, a nebula's knots, are none)
    std::sort(sizes.begin(), sizes.end());
    if (sizes[sizes.size() / 4] < kLeastSpread * profile.size) return profile;
    if (profile.size >= kBlockedSize) profile.bin = std::max(2, static_cast<int>(std::lround(profile.size / kBlockSize)));
    return profile;
}

std::vector<PointStar> ToBlocks(const std::vector<PointStar>& stars, int bin)
{
    std::vector<PointStar> out(stars);
    const double c = (bin - 1) / 2.0;
    for (PointStar& s : out) {
        s.x = (s.x - c) / bin;
        s.y = (s.y - c) / bin;
        s.error /= bin;
    }
    return out;
}

std::vector<PointStar> FromBlocks(const std::vector<PointStar>& stars, int bin)
{
    std::vector<PointStar> out(stars);
    const double c = (bin - 1) / 2.0;
    for (PointStar& s : out) {
        s.x = s.x * bin + c;
        s.y = s.y * bin + c;
        s.error *= bin;
    }
    return out;
}

}  // namespace matching
