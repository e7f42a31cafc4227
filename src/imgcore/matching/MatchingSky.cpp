#include "MatchingSky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "MatchingStars.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace {

// The blocks whose medians the sky is fitted to (pixels a side; every other pixel each way read: a block's
// median of its 256 samples scatters by about a thirteenth of the pixels' noise).
constexpr int kSkyBlock = 32;
// The least number of blocks a picture's sky is fitted to (a picture of 256 x 256 px holds 64).
constexpr int kLeastSkyBlocks = 16;
// Each threshold below was judged on the first generator's whole table (1,000 nights; with a start of a
// quarter of the blocks and no bound on their scatter, its Moon nights #450 and #821, whose limbs leave
// less than a quarter of the chip to the sky, lost their place: the limb was taken for sky) and checked on
// the second generator's first 200 nights (skies of their own, slopes up to 0.1 ADU/px, glows of 0.3 - 1.2
// times the picture's side: no night misplaced that was not before).
//
// A block is plain sky where its level lies less than kSkyDeviations robust deviations of the sky blocks
// above the surface (extended light only ever adds to the sky).
constexpr double kSkyDeviations = 3.0;
// The part of the blocks that starts the fit, the darkest: the sky, where the extended light leaves at
// least this much of the picture to it.
constexpr double kStartPart = 0.1;
// The most the sky blocks may scatter about the fitted surface, as a part of the pixels' noise, for the
// surface to be taken out: more, and what was taken for sky is the picture's extended light (a Moon's
// limb scatters by many times the noise), and the picture is left as it is.
constexpr double kSkyScatter = 0.5;
// A second-order surface is fitted only where at least this part of the blocks is sky (else it would be
// carried far over the extended light from a corner of sky).
constexpr double kCurvedPart = 0.5;

struct Block {
    double x, y, level;  // its centre, scaled to [-1, 1] over the picture, and its median
};

// The least squares' coefficients of the terms (1, x, y[, x^2, xy, y^2]) over the kept blocks; false where
// they leave the surface undetermined.
template <size_t N>
bool FitSurface(const std::vector<Block>& blocks, const std::vector<char>& kept, std::array<double, N>& c)
{
    double a[N][N + 1] = {};
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (!kept[b]) continue;
        const Block& k = blocks[b];
        const double t[6] = {1.0, k.x, k.y, k.x * k.x, k.x * k.y, k.y * k.y};
        for (size_t i = 0; i < N; ++i) {
            for (size_t j = 0; j < N; ++j) a[i][j] += t[i] * t[j];
            a[i][N] += t[i] * k.level;
        }
    }
    for (size_t col = 0; col < N; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < N; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 1e-9)) return false;
        for (size_t j = 0; j <= N; ++j) std::swap(a[col][j], a[pivot][j]);
        for (size_t r = 0; r < N; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (size_t j = col; j <= N; ++j) a[r][j] -= f * a[col][j];
        }
    }
    for (size_t i = 0; i < N; ++i) c[i] = a[i][N] / a[i][i];
    return true;
}

template <size_t N>
double SurfaceAt(const std::array<double, N>& c, double x, double y)
{
    const double t[6] = {1.0, x, y, x * x, x * y, y * y};
    double v = 0.0;
    for (size_t i = 0; i < N; ++i) v += c[i] * t[i];
    return v;
}

std::vector<Block> BlockLevels(const CVelImage& image, int plane)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    const int bx = w / kSkyBlock, by = h / kSkyBlock;
    std::vector<Block> blocks(static_cast<size_t>(bx) * by);
    // (the blocks laid out from the picture's centre, a part block at each edge left aside)
    const int x0 = (w - bx * kSkyBlock) / 2, y0 = (h - by * kSkyBlock) / 2;
    PoolFor(0, bx * by, 16, [&](int b) {
        const int left = x0 + (b % bx) * kSkyBlock, top = y0 + (b / bx) * kSkyBlock;
        std::array<float, (kSkyBlock / 2) * (kSkyBlock / 2)> v;
        size_t n = 0;
        for (int y = top; y < top + kSkyBlock; y += 2) {
            const float* row = image.GetRowAdr(y, plane);
            for (int x = left; x < left + kSkyBlock; x += 2) v[n++] = row[x];
        }
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.begin() + static_cast<std::ptrdiff_t>(n));
        Block& k = blocks[static_cast<size_t>(b)];
        k.x = (left + kSkyBlock / 2.0 - w / 2.0) / (w / 2.0);
        k.y = (top + kSkyBlock / 2.0 - h / 2.0) / (h / 2.0);
        k.level = v[n / 2];
    });
    return blocks;
}

double MedianOf(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Marks as kept the blocks that lie less than kSkyDeviations above the surface; false where too few do.
// deviation receives the robust deviation of the kept blocks about the surface (at least floor).
template <size_t N>
bool KeepSky(const std::vector<Block>& blocks, const std::array<double, N>& c, double floor, std::vector<char>& kept,
             double& deviation)
{
    std::vector<double> apart;
    for (size_t b = 0; b < blocks.size(); ++b)
        if (kept[b]) apart.push_back(std::fabs(blocks[b].level - SurfaceAt(c, blocks[b].x, blocks[b].y)));
    deviation = std::max(1.4826 * MedianOf(apart), floor);
    size_t count = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const double r = blocks[b].level - SurfaceAt(c, blocks[b].x, blocks[b].y);
        kept[b] = r < kSkyDeviations * deviation;
        count += kept[b];
    }
    return count >= static_cast<size_t>(kLeastSkyBlocks);
}

}  // namespace

double SkySurface::At(int x, int y) const
{
    if (!fitted) return 0.0;
    const double sx = (x + 0.5 - width / 2.0) / (width / 2.0), sy = (y + 0.5 - height / 2.0) / (height / 2.0);
    return SurfaceAt(c, sx, sy) - c[0];
}

SkySurfaces FitSky(const CVelImage& image, int planes)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    SkySurfaces skies(static_cast<size_t>(std::max(0, std::min(planes, image.GetPlanes()))));
    if ((w / kSkyBlock) * (h / kSkyBlock) < kLeastSkyBlocks) return skies;
    for (int pl = 0; pl < static_cast<int>(skies.size()); ++pl) {
        const std::vector<Block> blocks = BlockLevels(image, pl);
        std::vector<double> levels;
        for (const Block& b : blocks) levels.push_back(b.level);
        std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(kStartPart * levels.size()), levels.end());
        const double start = levels[static_cast<size_t>(kStartPart * levels.size())];
        std::vector<char> kept(blocks.size());
        for (size_t b = 0; b < blocks.size(); ++b) kept[b] = blocks[b].level <= start;
        std::array<double, 3> plane{};
        bool fitted = false;
        const double noise = NoiseOf(image, pl), floor = noise / 16.0;
        double deviation = 0.0;
        for (int pass = 0; pass < 4; ++pass) {
            if (!(fitted = FitSurface(blocks, kept, plane)) || !KeepSky(blocks, plane, floor, kept, deviation)) break;
        }
        // (sky blocks that scatter about the surface by more than kSkyScatter of the noise are no plain sky:
        // the picture's extended light fills it)
        if (!fitted || deviation > kSkyScatter * noise) continue;
        SkySurface& sky = skies[static_cast<size_t>(pl)];
        sky.fitted = true;
        sky.width = w;
        sky.height = h;
        std::copy(plane.begin(), plane.end(), sky.c.begin());
        std::array<double, 6> curved{};
        const size_t plain = static_cast<size_t>(std::count(kept.begin(), kept.end(), 1));
        if (plain >= kCurvedPart * blocks.size()) {
            bool curvedFitted = false;
            for (int pass = 0; pass < 3; ++pass) {
                if (!(curvedFitted = FitSurface(blocks, kept, curved)) || !KeepSky(blocks, curved, floor, kept, deviation)) break;
            }
            if (curvedFitted && FitSurface(blocks, kept, curved) && deviation <= kSkyScatter * noise) sky.c = curved;
        }
    }
    return skies;
}

void TakeOutSky(CVelImage& image, const SkySurfaces& own, const SkySurfaces& to)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int pl = 0; pl < std::min(static_cast<int>(own.size()), image.GetPlanes()); ++pl) {
        const SkySurface& from = own[static_cast<size_t>(pl)];
        static const SkySurface none;
        const SkySurface& onto = pl < static_cast<int>(to.size()) ? to[static_cast<size_t>(pl)] : none;
        if (!from.fitted && !onto.fitted) continue;
        PoolFor(0, h, 64, [&](int y) {
            float* row = image.GetRowAdr(y, pl);
            for (int x = 0; x < w; ++x) row[x] -= static_cast<float>(from.At(x, y) - onto.At(x, y));
        });
    }
}

}  // namespace matching
