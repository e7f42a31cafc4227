#include "ImgMatching.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "MatchingCells.h"
#include "MatchingParts.h"
#include "MatchingStars.h"
#include "MatchingTransforms.h"
#include "WorkPool.h"

using matching::kNoOverlap;
using matching::kPlanesMost;
using matching::Offset;
using matching::Square;
using matching::SquareSums;

namespace {

constexpr UINT IDS_MATCHING = 6152;
// A single evaluation with at least this many overlap rows sums its rows in parallel.
constexpr int kParallelRows = 64;
// Up to this many offsets are evaluated one after another, each on all threads; more side by side.
constexpr int kOneAfterAnother = 4;
// A square of at most this many offsets is searched one by one: fewer evaluations than the transforms cost.
constexpr int kOneByOneOffsets = 9;
// The lowest this many of them at most (a picture without features has many that close).
constexpr int kMostExact = 48;

}  // namespace

namespace matching {

namespace {

// Mean squared difference of reference and gain x template with the template's top-left pixel at
// (x, y): rowSum(in, r, p, c0, c1, gain) gives one overlap row's sum of squares, in the reference row's
// samples in. Every row's sum is kept and the rows are added in order, so the value is the same whether
// the rows ran in parallel or not.
template <typename RowSum>
double MeanSquare(const CVelImage& ref, const CVelImage& templ, double x, double y, const double* gains,
                  bool parallel, RowSum rowSum)
{
    if (templ.IsEmpty() || ref.IsEmpty()) return kNoOverlap;
    const int c0 = std::max(static_cast<int>(std::ceil(x)), 0);
    const int c1 = std::min(static_cast<int>(std::floor(x)) + templ.GetWidth(), ref.GetWidth());
    const int r0 = std::max(static_cast<int>(std::ceil(y)), 0);
    const int r1 = std::min(static_cast<int>(std::floor(y)) + templ.GetHeight(), ref.GetHeight());
    if (c1 <= c0 || r1 <= r0) return kNoOverlap;
    const int planes = std::min(ref.GetPlanes(), templ.GetPlanes());
    std::vector<double> rows(static_cast<size_t>(r1 - r0));
    double total = 0.0;
    for (int p = 0; p < planes; ++p) {
        const double gain = gains[p];
        PoolFor(
            r0, r1, 16,
            [&](int r) { rows[static_cast<size_t>(r - r0)] = rowSum(ref.GetRowAdr(r, p), r, p, c0, c1, gain); },
            parallel && r1 - r0 >= kParallelRows);
        for (const double row : rows) total += row;
    }
    return total / (static_cast<double>(c1 - c0) * (r1 - r0) * planes);
}

// The sum of (in[c] - gain x value(c)) squared over [c0, c1), in four interleaved partial sums.
template <typename Value>
inline double SquaresOfRow(const float* in, int c0, int c1, double gain, Value value)
{
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    int c = c0;
    for (; c + 4 <= c1; c += 4)
        for (int k = 0; k < 4; ++k) {
            const double d = in[c + k] - gain * value(c + k);
            s[k] += d * d;
        }
    for (; c < c1; ++c) {
        const double d = in[c] - gain * value(c);
        s[0] += d * d;
    }
    return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

double WholeValue(const CVelImage& ref, const CVelImage& templ, int x, int y, const double* gains, bool parallel)
{
    return MeanSquare(ref, templ, x, y, gains, parallel, [&](const float* in, int r, int p, int c0, int c1, double gain) {
        const float* t = templ.GetRowAdr(r - y, p) - x;
        return SquaresOfRow(in, c0, c1, gain, [t](int c) { return t[c]; });
    });
}

double FractionalValue(const CVelImage& ref, const CVelImage& templ, double x, double y, const double* gains,
                       bool parallel)
{
    const int tw = templ.GetWidth(), th = templ.GetHeight();
    if (tw < 2 || th < 2)
        return MeanSquare(ref, templ, x, y, gains, parallel, [&](const float* in, int r, int p, int c0, int c1, double gain) {
            return SquaresOfRow(in, c0, c1, gain, [&](int c) { return templ.GetPixelGrayRaw(c - x, r - y, p); });
        });
    // With the fractional parts fixed the bilinear weights are the same for every pixel: the template
    // value at (c - x, r - y) blends the cell at (c - cx, r - cy), cx and cy the offset rounded up; at the
    // template's last column or row (reached only at a whole offset) the rule reads the edge sample.
    const int cx = static_cast<int>(std::ceil(x)), cy = static_cast<int>(std::ceil(y));
    const double fx = cx - x, fy = cy - y;
    return MeanSquare(ref, templ, x, y, gains, parallel, [&](const float* in, int r, int p, int c0, int c1, double gain) {
        int j = r - cy;
        double gy = fy;
        if (j >= th - 1) {
            j = th - 2;
            gy = 1.0;
        }
        const float* t0 = templ.GetRowAdr(j, p) - cx;
        const float* t1 = templ.GetRowAdr(j + 1, p) - cx;
        const auto blend = [&](int c, double gx) {
            const double top = gx * t0[c + 1] + (1.0 - gx) * t0[c];
            const double bottom = gx * t1[c + 1] + (1.0 - gx) * t1[c];
            return static_cast<float>(top * (1.0 - gy) + gy * bottom);
        };
        const int inner = std::min(c1, cx + tw - 1);  // the columns before the template's last
        // The blended row first, in a loop the compiler can run in vector registers, then its squares.
        thread_local std::vector<float> blended;
        if (blended.size() < static_cast<size_t>(std::max(inner - c0, 0))) blended.resize(static_cast<size_t>(inner - c0));
        float* const b = blended.data() - c0;
        const double a00 = (1.0 - fx) * (1.0 - gy), a01 = fx * (1.0 - gy), a10 = (1.0 - fx) * gy, a11 = fx * gy;
        for (int c = c0; c < inner; ++c)
            b[c] = static_cast<float>(a00 * t0[c] + a01 * t0[c + 1] + a10 * t1[c] + a11 * t1[c + 1]);
        double sum = SquaresOfRow(in, c0, inner, gain, [b](int c) { return b[c]; });
        for (int c = std::max(inner, c0); c < c1; ++c) {
            const double d = in[c] - gain * blend(c - 1, 1.0);
            sum += d * d;
        }
        return sum;
    });
}


}  // namespace matching

namespace {

using matching::FractionalValue;
using matching::WholeValue;

// The offsets of the square to evaluate exactly, by their index in the square (rows, then columns), in
// that order: every offset that could be the best within the transforms' rounding (values and slack from
// them), the lowest kMostExact of them at most. Empty when no offset overlaps.
std::vector<int> CloseToTheBest(const std::vector<double>& values, const std::vector<double>& slack)
{
    std::vector<int> exact;
    double bound = kNoOverlap;
    for (size_t k = 0; k < values.size(); ++k)
        if (values[k] < kNoOverlap) bound = std::min(bound, values[k] + slack[k]);
    if (!(bound < kNoOverlap)) return exact;
    for (size_t k = 0; k < values.size(); ++k)
        if (values[k] < kNoOverlap && values[k] - slack[k] <= bound) exact.push_back(static_cast<int>(k));
    if (exact.size() > static_cast<size_t>(kMostExact)) {
        std::partial_sort(exact.begin(), exact.begin() + kMostExact, exact.end(),
                          [&](int a, int b) { return values[static_cast<size_t>(a)] < values[static_cast<size_t>(b)]; });
        exact.resize(kMostExact);
        std::sort(exact.begin(), exact.end());
    }
    return exact;
}

// Both pictures' sums for a square.
struct SquareOfSums {
    std::shared_ptr<const SquareSums> ref;
    SquareSums templ;

    void Make(matching::ReferenceStore& store, const CVelImage& templImage, const Square& s)
    {
        const int planes = std::min({store.image.GetPlanes(), templImage.GetPlanes(), kPlanesMost});
        ref = store.Sums(s, planes);
        templ.Make(templImage, planes, s, false, store.image.GetWidth(), store.image.GetHeight());
    }
};

// CImgMatching::FindWhole of the reference in store, with both pictures' sums for the square made already
// (or null). settleOne: when the transforms leave one offset that could be the best, it is taken with
// their estimate of its value, not evaluated again (a caller that goes on to evaluate around it anyway).
double FindWholeOf(matching::ReferenceStore& store, const CVelImage* templ, const Square& s, const double* gains,
                   int& x, int& y, bool exhaustive, std::vector<double>* landscape, const SquareOfSums* sums,
                   bool settleOne = false)
{
    const CVelImage& ref = store.image;
    if (landscape) landscape->clear();
    if (!templ || templ->IsEmpty() || ref.IsEmpty() || s.x1 < s.x0 || s.y1 < s.y0) return kNoOverlap;
    const int nx = s.Columns();
    const long long count = static_cast<long long>(nx) * s.Rows();
    // The offsets to evaluate exactly, in the order of the square (rows, then columns), so that a value
    // strictly below the best wins and ties keep the earlier offset.
    std::vector<int> exact;
    std::vector<double> values, slack;
    bool estimated = false;
    if (!exhaustive && count > kOneByOneOffsets) {
        SquareOfSums own;
        if (!sums) own.Make(store, *templ, s);
        const SquareOfSums& both = sums ? *sums : own;
        estimated = matching::SquareByTransforms(store, *templ, *both.ref, both.templ, gains, values, slack);
    }
    if (estimated) {
        exact = CloseToTheBest(values, slack);
        if (exact.empty()) return kNoOverlap;
    } else {
        values.clear();
        exact.resize(static_cast<size_t>(count));
        for (size_t k = 0; k < exact.size(); ++k) exact[k] = static_cast<int>(k);
    }
    // Evaluated side by side, then taken in order.
    std::vector<double> exactValues(exact.size());
    const bool settled = settleOne && exact.size() == 1 && values.size() == static_cast<size_t>(count);
    if (settled) exactValues[0] = values[static_cast<size_t>(exact[0])];
    const int evaluations = settled ? 0 : static_cast<int>(exact.size());
    const bool oneAfterAnother = evaluations <= kOneAfterAnother;
    PoolFor(
        0, evaluations, 1,
        [&](int i) {
            const int k = exact[static_cast<size_t>(i)];
            exactValues[static_cast<size_t>(i)] = WholeValue(ref, *templ, s.x0 + k % nx, s.y0 + k / nx, gains, oneAfterAnother);
        },
        !oneAfterAnother);
    if (landscape) {
        if (values.size() == static_cast<size_t>(count)) *landscape = values;
        else landscape->assign(static_cast<size_t>(count), kNoOverlap);
        for (size_t i = 0; i < exact.size(); ++i) (*landscape)[static_cast<size_t>(exact[i])] = exactValues[i];
    }
    double best = kNoOverlap;
    int bestX = x, bestY = y;
    for (size_t i = 0; i < exact.size(); ++i)
        if (exactValues[i] < best) {
            best = exactValues[i];
            bestX = s.x0 + exact[i] % nx;
            bestY = s.y0 + exact[i] / nx;
        }
    if (!(best < kNoOverlap)) return kNoOverlap;
    x = bestX;
    y = bestY;
    return best;
}

// A dip of the square's best value below its median is the stars' place when it is deep against the level
// (a quarter of the median: the stars make most of the difference) or against the square's own scatter
// (eight robust standard deviations: faint stars in a noisy sky dip little, but far more than the noise
// of the values). A dip shallow on both counts is what the frames share at every pointing (the
// calibration's own noise, hot pixels) or a chance overlap of a few stars.
constexpr double kLeastDip = 0.25;
constexpr double kLeastDipScatters = 8.0;
// Squares of fewer offsets are not judged.
constexpr int kLeastJudged = 25;

// Whether the best value, at (bestX, bestY) of a square nx offsets wide, dips clearly below the square's
// median; the scatter is that of the offsets two or more away from the best (its own dip's sides aside).
bool ClearDip(const std::vector<double>& landscape, int nx, int bestX, int bestY, double best)
{
    std::vector<double> values, apart;
    for (size_t k = 0; k < landscape.size(); ++k) {
        const double v = landscape[k];
        if (!(v < kNoOverlap)) continue;
        values.push_back(v);
        const int kx = static_cast<int>(k) % nx, ky = static_cast<int>(k) / nx;
        if (std::max(std::abs(kx - bestX), std::abs(ky - bestY)) > 2) apart.push_back(v);
    }
    if (static_cast<int>(values.size()) < kLeastJudged || apart.size() < values.size() / 2) return true;
    const auto middleOf = [](std::vector<double>& v) {
        const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), middle, v.end());
        return *middle;
    };
    const double median = middleOf(values);
    const double depth = median - best;
    if (depth >= kLeastDip * median) return true;
    const double level = middleOf(apart);
    for (double& v : apart) v = std::fabs(v - level);
    const double scatter = 1.4826 * middleOf(apart);
    return depth >= kLeastDipScatters * scatter;
}

// The landscape with every dip one offset narrow along either axis filled up to the lower of that axis's
// two neighbours (an offset on the square's edge has one there): stars are a few pixels wide, so the
// difference dips at their place and about it; what dips at one offset alone, or along a line one
// offset narrow, is a pattern of single pixels, columns or rows that the frames share where their own
// pixels meet (hot pixels, bad columns), not their stars.
std::vector<double> Closed(const std::vector<double>& landscape, int nx)
{
    const int ny = nx > 0 ? static_cast<int>(landscape.size()) / nx : 0;
    std::vector<double> closed(landscape);
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= nx || y >= ny ? kNoOverlap : landscape[static_cast<size_t>(y) * nx + x];
    };
    // the lower of two neighbours, the one there where the other lies off the square or overlaps nothing
    const auto lower = [](double a, double b) {
        if (!(a < kNoOverlap)) return b;
        if (!(b < kNoOverlap)) return a;
        return std::min(a, b);
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            double& v = closed[static_cast<size_t>(y) * nx + x];
            if (!(v < kNoOverlap)) continue;
            const double along = std::max(lower(at(x - 1, y), at(x + 1, y)), lower(at(x, y - 1), at(x, y + 1)));
            if (along < kNoOverlap) v = std::max(v, along);
        }
    return closed;
}


// The whole offset (wx, wy) of the square that places the template, chosen from the landscape of its
// values with least value best there: false when it lies beyond the reach or no dip there is clear (see
// CImgMatching::Do).
bool PlaceWhole(const Square& s, const std::vector<double>& landscape, int& wx, int& wy, double& best)
{
    const auto onEdge = [&](int ox, int oy) { return ox == s.x0 || ox == s.x1 || oy == s.y0 || oy == s.y1; };
    if (!(best < kNoOverlap) || onEdge(wx, wy)) return false;
    // The dip is judged without the dips of single pixels the frames share: where such a pattern made the
    // least value, the stars' place is the least of the rest, if they have one within the reach.
    const int nx = s.Columns();
    const std::vector<double> closed = Closed(landscape, nx);
    const auto clear = [&](int ox, int oy) {
        return ClearDip(closed, nx, ox - s.x0, oy - s.y0, closed[static_cast<size_t>(oy - s.y0) * nx + (ox - s.x0)]);
    };
    if (clear(wx, wy)) return true;
    const size_t least = static_cast<size_t>(std::min_element(closed.begin(), closed.end()) - closed.begin());
    const int lx = s.x0 + static_cast<int>(least) % nx, ly = s.y0 + static_cast<int>(least) / nx;
    const bool found = (lx != wx || ly != wy) && !onEdge(lx, ly) && clear(lx, ly);
    wx = lx;
    wy = ly;
    best = landscape[least];
    return found;
}

// The fractional offset about the whole one (x, y) of least value best, to a tenth of a pixel: the
// offsets taken in listed order, a value strictly below the best wins. One report on progress per step.
// The square's dips tried for the stars at most.
constexpr int kMostDips = 24;
// The offsets the stars' pairs give tried for the stars at most.
constexpr int kMostPaired = 8;

// The offsets of the landscape (nx offsets wide) lower than their eight neighbours, by their index,
// lowest first, at most most of them.
std::vector<int> Dips(const std::vector<double>& landscape, int nx, int most)
{
    const int ny = nx > 0 ? static_cast<int>(landscape.size()) / nx : 0;
    std::vector<int> dips;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double v = landscape[static_cast<size_t>(y) * nx + x];
            if (!(v < kNoOverlap)) continue;
            bool lowest = true;
            for (int ey = -1; ey <= 1 && lowest; ++ey)
                for (int ex = -1; ex <= 1 && lowest; ++ex) {
                    const int u = x + ex, w = y + ey;
                    if ((ex || ey) && u >= 0 && w >= 0 && u < nx && w < ny && landscape[static_cast<size_t>(w) * nx + u] < v)
                        lowest = false;
                }
            if (lowest) dips.push_back(y * nx + x);
        }
    std::sort(dips.begin(), dips.end(),
              [&](int a, int b) { return landscape[static_cast<size_t>(a)] < landscape[static_cast<size_t>(b)]; });
    if (dips.size() > static_cast<size_t>(most)) dips.resize(static_cast<size_t>(most));
    return dips;
}

// The template's noise as the refinement sees it: each plane's standard deviation, and the correlation
// of neighbouring pixels' noise (0 for a picture as the camera gave it; a softened one's neighbours share
// most of theirs, and their blend averages little of it away).
struct TemplateNoise {
    double sigma[kPlanesMost] = {0.0, 0.0, 0.0};
    double neighbours = 0.0;
};

// The blend of the template's samples at a fractional offset averages their noise away: at half a pixel
// each way its variance is a quarter of theirs (for independent samples), which lowers the squared
// difference there by more than a faint field's stars raise it, and every frame would settle on a half
// pixel. The values compared are therefore those the template's noise would give unblended.

double BlendedNoise(const CVelImage& templ, const double* gains, const TemplateNoise& noise, double x, double y)
{
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    const double share = 1.0 - noise.neighbours;
    const double kept = (1.0 - 2.0 * fx * (1.0 - fx) * share) * (1.0 - 2.0 * fy * (1.0 - fy) * share);
    const int planes = std::min(templ.GetPlanes(), kPlanesMost);
    double lost = 0.0;
    for (int p = 0; p < planes; ++p) lost += gains[p] * gains[p] * noise.sigma[p] * noise.sigma[p] * (1.0 - kept);
    return lost / planes;
}

// noiseModel: the template's noise where the caller knows it (a softened picture's), else measured;
// between: on to the vertex between the tenths (see below).
void RefineFraction(const CVelImage& ref, const CVelImage& templ, const double* gains, double& x, double& y,
                    CVelImage* progress, const TemplateNoise* noiseModel = nullptr, bool between = false)
{
    TemplateNoise noise;
    if (noiseModel) noise = *noiseModel;
    else
        for (int p = 0; p < std::min(templ.GetPlanes(), kPlanesMost); ++p) noise.sigma[p] = matching::NoiseOf(templ, p);
    matching::FractionalCells cells(ref, templ, gains);
    // The whole offset's own value from its cell too, so that every value compared comes from the same
    // sums (the transforms may have given only their estimate of it).
    // (the four cells the steps reach, made in one pass)
    cells.Prepare({{x, y}, {x + 0.5, y}, {x, y + 0.5}, {x + 0.5, y + 0.5}});
    double best = cells.Value(x, y) + BlendedNoise(templ, gains, noise, x, y);
    for (const double stepSize : {0.3, 0.1}) {
        const double cx = x, cy = y;
        std::vector<Offset> around;
        for (int oy = -2; oy <= 2; ++oy)
            for (int ox = -2; ox <= 2; ++ox)
                if (ox || oy) around.push_back({cx + ox * stepSize, cy + oy * stepSize});
        cells.Prepare(around);
        std::vector<double> values(around.size());
        for (size_t i = 0; i < around.size(); ++i)
            values[i] = cells.Value(around[i].x, around[i].y) + BlendedNoise(templ, gains, noise, around[i].x, around[i].y);
        for (size_t i = 0; i < around.size(); ++i)
            if (values[i] < best) {
                best = values[i];
                x = around[i].x;
                y = around[i].y;
            }
        // (once per step: each report also lets the windows repaint)
        if (progress) progress->ShowProgress(6 * static_cast<int>(around.size()));
    }
    // Between the tenths: the vertex of the parabola through the best and its neighbours a tenth away each
    // way (a tenth's grid alone leaves up to 0.07 px of the placement's error).
    if (!between) return;
    constexpr double kTenth = 0.1;
    const std::vector<Offset> sides{{x - kTenth, y}, {x + kTenth, y}, {x, y - kTenth}, {x, y + kTenth}};
    cells.Prepare(sides);
    double v[4];
    for (size_t i = 0; i < sides.size(); ++i)
        v[i] = cells.Value(sides[i].x, sides[i].y) + BlendedNoise(templ, gains, noise, sides[i].x, sides[i].y);
    const auto vertex = [&](double lower, double upper) {
        const double curve = lower + upper - 2.0 * best;
        return curve > 0.0 ? std::clamp(0.5 * kTenth * (lower - upper) / curve, -kTenth / 2, kTenth / 2) : 0.0;
    };
    x += vertex(v[0], v[1]);
    y += vertex(v[2], v[3]);
}

// How precisely the least squares can place the template on the reference's light in their overlap at
// (x, y): the standard error of the place each way (pixels), from the slopes of the reference's light
// against the noise of the difference. noise receives that noise's variance (a plane's mean) and light
// the variance of the reference's light over the overlap.
double SearchPrecision(const CVelImage& ref, const CVelImage& templ, const double* gains, double x, double y,
                       double* noise = nullptr, double* light = nullptr)
{
    const int c0 = std::max(static_cast<int>(std::ceil(x)), 0) + 1;
    const int c1 = std::min(static_cast<int>(std::floor(x)) + templ.GetWidth(), ref.GetWidth()) - 1;
    const int r0 = std::max(static_cast<int>(std::ceil(y)), 0) + 1;
    const int r1 = std::min(static_cast<int>(std::floor(y)) + templ.GetHeight(), ref.GetHeight()) - 1;
    if (c1 <= c0 || r1 <= r0) return kNoOverlap;
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost});
    double slopeX = 0.0, slopeY = 0.0, variance = 0.0, spread = 0.0;
    const double count = static_cast<double>(c1 - c0) * (r1 - r0);
    for (int p = 0; p < planes; ++p) {
        const double refNoise = matching::NoiseOf(ref, p), templNoise = matching::NoiseOf(templ, p);
        double sx = 0.0, sy = 0.0, sum = 0.0, squares = 0.0;
        for (int r = r0; r < r1; ++r) {
            const float* up = ref.GetRowAdr(r - 1, p);
            const float* row = ref.GetRowAdr(r, p);
            const float* down = ref.GetRowAdr(r + 1, p);
            for (int c = c0; c < c1; ++c) {
                const double ax = 0.5 * (row[c + 1] - row[c - 1]), ay = 0.5 * (down[c] - up[c]);
                sx += ax * ax;
                sy += ay * ay;
                sum += row[c];
                squares += static_cast<double>(row[c]) * row[c];
            }
        }
        // (the reference's own noise adds half its variance to each squared slope)
        slopeX += sx - 0.5 * count * refNoise * refNoise;
        slopeY += sy - 0.5 * count * refNoise * refNoise;
        variance += refNoise * refNoise + gains[p] * gains[p] * templNoise * templNoise;
        spread += std::max(squares / count - (sum / count) * (sum / count), 0.0);
    }
    if (noise) *noise = variance / planes;
    if (light) *light = spread / planes;
    const double least = std::min(slopeX, slopeY);
    return least > 0.0 ? std::sqrt(variance / least) : kNoOverlap;
}

// A part of a 32-bit picture: width x height pixels from (x0, y0), every plane.
CVelImage PartOf(const CVelImage& image, int x0, int y0, int width, int height)
{
    CVelImage part(-32, width, height, image.GetPlanes(), 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < height; ++y) std::copy_n(image.GetRowAdr(y0 + y, p) + x0, width, part.GetRowAdr(y, p));
    return part;
}

// (its noise: the kernel's squares summed are 70 / 256 each way; neighbours share 56 / 70 of it)
constexpr double kSoftVariance = (70.0 / 256.0) * (70.0 / 256.0);
constexpr double kSoftNeighbours = 56.0 / 70.0;

// A softened picture's border (kSoftBorder pixels) is softened with the picture's edge, not with the light
// beyond it: a softened frame is compared without it.
constexpr int kSoftBorder = 2;

// A copy of a picture softened by a gaussian of about a pixel's sigma (the binomial 1 2 1 twice along
// rows and columns): the least squares at fractional offsets then compares light the bilinear blend
// follows, not single sharp pixels that it smooths (which draw the place to whole or half pixels).
CVelImage Softened(const CVelImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    CVelImage soft(-32, w, h, image.GetPlanes(), 1.0, 0.0, 1, nullptr, nullptr);
    if (w < 3 || h < 3) {
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < h; ++y) std::copy_n(image.GetRowAdr(y, p), w, soft.GetRowAdr(y, p));
        return soft;
    }
    std::vector<float> a(static_cast<size_t>(w) * h), b(a.size());
    for (int p = 0; p < image.GetPlanes(); ++p) {
        PoolFor(0, h, 64, [&](int y) { std::copy_n(image.GetRowAdr(y, p), w, a.data() + static_cast<size_t>(y) * w); });
        for (int pass = 0; pass < 2; ++pass) {
            PoolFor(0, h, 64, [&](int y) {
                const float* in = a.data() + static_cast<size_t>(y) * w;
                float* to = b.data() + static_cast<size_t>(y) * w;
                to[0] = 0.75f * in[0] + 0.25f * in[1];
                for (int x = 1; x < w - 1; ++x) to[x] = 0.25f * in[x - 1] + 0.5f * in[x] + 0.25f * in[x + 1];
                to[w - 1] = 0.25f * in[w - 2] + 0.75f * in[w - 1];
            });
            PoolFor(0, h, 64, [&](int y) {
                const float* up = b.data() + static_cast<size_t>(std::max(y - 1, 0)) * w;
                const float* row = b.data() + static_cast<size_t>(y) * w;
                const float* down = b.data() + static_cast<size_t>(std::min(y + 1, h - 1)) * w;
                float* to = a.data() + static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) to[x] = 0.25f * up[x] + 0.5f * row[x] + 0.25f * down[x];
            });
        }
        PoolFor(0, h, 64, [&](int y) { std::copy_n(a.data() + static_cast<size_t>(y) * w, w, soft.GetRowAdr(y, p)); });
    }
    return soft;
}

// A frame the search alone places must be placed well by its own light: the least squares' standard
// error at most kSearchPrecision, and the pictures there, softened and the template's scale and level
// fitted, no further apart than kMatchNoise times the noise of their difference (what the frames of one
// chip share at the same places, an amplifier's glow, draws a frame toward where the chips meet, where
// its own sky differs from the reference's). Pictures whose noise is below a part kNoiseless of their
// light's variance are taken as made without noise (a scaled cut of the reference): refined as they are,
// and no further apart there than a part kNoiselessApart of that light (the blend's own error).
constexpr double kSearchPrecision = 0.03;
constexpr double kMatchNoise = 2.5;
constexpr double kNoiseless = 1e-6;
constexpr double kNoiselessApart = 1e-2;

// The mean squared difference of the reference and the template at the fractional offset (x, y) (read
// bilinearly) left when the template's scale and level are fitted to the reference (each plane's
// least squares), a mean of the planes.
double FittedApart(const CVelImage& ref, const CVelImage& templ, double x, double y)
{
    const int tw = templ.GetWidth(), th = templ.GetHeight();
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    const double fx = x - cx, fy = y - cy;
    // reference pixels whose blend reads four template pixels
    const int c0 = std::max(cx + 1, 0), c1 = std::min(cx + tw - 1, ref.GetWidth());
    const int r0 = std::max(cy + 1, 0), r1 = std::min(cy + th - 1, ref.GetHeight());
    if (c1 <= c0 || r1 <= r0) return kNoOverlap;
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost});
    double total = 0.0;
    for (int p = 0; p < planes; ++p) {
        double n = 0.0, sr = 0.0, st = 0.0, srr = 0.0, stt = 0.0, srt = 0.0;
        for (int r = r0; r < r1; ++r) {
            const float* in = ref.GetRowAdr(r, p);
            // the template's rows about r - y: r - cy - 1 and the next, weighed fy and 1 - fy (columns alike)
            const float* t0 = templ.GetRowAdr(r - cy - 1, p);
            const float* t1 = templ.GetRowAdr(r - cy, p);
            for (int c = c0; c < c1; ++c) {
                const int i = c - cx - 1;
                const double t = fy * (fx * t0[i] + (1.0 - fx) * t0[i + 1]) + (1.0 - fy) * (fx * t1[i] + (1.0 - fx) * t1[i + 1]);
                const double v = in[c];
                n += 1.0;
                sr += v;
                st += t;
                srr += v * v;
                stt += t * t;
                srt += v * t;
            }
        }
        const double vr = srr / n - (sr / n) * (sr / n), vt = stt / n - (st / n) * (st / n);
        const double cov = srt / n - (sr / n) * (st / n);
        total += vt > 0.0 ? std::max(vr - cov * cov / vt, 0.0) : vr;
    }
    return total / planes;
}

// The fractional offset about the whole one (x, y) on softened copies of the reference (soft) and the
// frame (the frame without its softened border), and whether the pictures there, the template's scale and
// level fitted, lie no further apart than kMatchNoise times the noise of their difference (noise: its
// variance unsoftened; at 0 not judged).
bool RefineSoftened(const CVelImage& soft, const CVelImage& frame, const double* gains, double noise, double& x,
                    double& y, CVelImage* progress)
{
    const bool border = frame.GetWidth() > 4 * kSoftBorder && frame.GetHeight() > 4 * kSoftBorder;
    const int inset = border ? kSoftBorder : 0;
    const CVelImage softFrame =
        border ? PartOf(Softened(frame), inset, inset, frame.GetWidth() - 2 * inset, frame.GetHeight() - 2 * inset)
               : Softened(frame);
    TemplateNoise softNoise;
    softNoise.neighbours = kSoftNeighbours;
    for (int p = 0; p < std::min(frame.GetPlanes(), kPlanesMost); ++p)
        softNoise.sigma[p] = matching::NoiseOf(frame, p) * std::sqrt(kSoftVariance);
    double sx = x + inset, sy = y + inset;
    RefineFraction(soft, softFrame, gains, sx, sy, progress, &softNoise, true);
    x = sx - inset;
    y = sy - inset;
    return !(noise > 0.0) || FittedApart(soft, softFrame, sx, sy) <= kMatchNoise * noise * kSoftVariance;
}

}  // namespace

double CImgMatching::CalcValue(const CVelImage* templ, int x, int y, const double* gains) const
{
    return templ ? WholeValue(*this, *templ, x, y, gains, true) : kNoOverlap;
}

double CImgMatching::CalcValue(const CVelImage* templ, double x, double y, const double* gains) const
{
    return templ ? FractionalValue(*this, *templ, x, y, gains, true) : kNoOverlap;
}

double CImgMatching::FindWhole(const CVelImage* templ, int x0, int y0, int x1, int y1, const double* gains, int& x,
                               int& y, bool exhaustive, std::vector<double>* landscape) const
{
    // (the pictures as they are: the search alone)
    matching::ReferenceStore store(*this, false);
    const Square s{x0, y0, x1, y1, templ ? templ->GetWidth() : 0, templ ? templ->GetHeight() : 0};
    return FindWholeOf(store, templ, s, gains, x, y, exhaustive, landscape, nullptr);
}

int CImgMatching::Do(const CVelImage* templ, double& x, double& y, int maxGap, int subpixel, int final)
{
    return Match(*this, templ, x, y, maxGap, subpixel, final ? this : nullptr);
}

int CImgMatching::Match(const CVelImage& ref, const CVelImage* templ, double& x, double& y, int maxGap, int subpixel,
                        CVelImage* progress)
{
    const CMatchingReference reference(ref);
    return Match(reference, templ, x, y, maxGap, subpixel, progress);
}

int CImgMatching::Match(const CMatchingReference& reference, const CVelImage* templ, double& x, double& y, int maxGap,
                        int subpixel, CVelImage* progress)
{
    const CVelImage& picture = reference.Image();
    if (!templ || templ->IsEmpty() || picture.IsEmpty()) return 0;
    matching::ReferenceStore& store = reference.Store();
    const CVelImage& ref = store.image;  // the reference's cleaned copy
    // The frame's own cleaned copy: what no star makes never draws the frame anywhere.
    CVelImage frame;
    // (a frame of the reference's size comes from the same chip: its defects lie where the reference's do)
    const bool sameChip = templ->GetWidth() == picture.GetWidth() && templ->GetHeight() == picture.GetHeight();
    matching::DefectBoxes frameDefects;
    matching::CleanForMatching(*templ, kPlanesMost, frame, store.stars.size() >= matching::kStarField,
                               sameChip ? &store.defects : nullptr, &frameDefects);
    // The reach is half the gap either way; the square searched goes one offset beyond it, so that a
    // frame anywhere within the reach has its best inside and one beyond it has its best on the edge.
    const int half = std::max(maxGap, 0) / 2;
    const Square s{static_cast<int>(x - half) - 1, static_cast<int>(y - half) - 1, static_cast<int>(x + half) + 1,
                   static_cast<int>(y + half) + 1, frame.GetWidth(), frame.GetHeight()};
    const int wholeSteps = s.Columns() * s.Rows();
    if (progress) progress->ShowProgressInit(TRUE, IDS_MATCHING, wholeSteps + (subpixel ? 288 : 0));
    // One pass over each picture gives the means for the gains and the sums for the square.
    SquareOfSums sums;
    sums.Make(store, frame, s);
    double gains[kPlanesMost] = {1.0, 1.0, 1.0};
    const int gainPlanes = ref.IsColor() && frame.IsColor() ? 3 : 1;
    for (int p = 0; p < gainPlanes; ++p) {
        // A template of mean 0 (or a frame of one row, whose mean is undefined) cannot be scaled to the
        // reference; it is compared as it is.
        const double gain = p < sums.templ.planes ? sums.ref->mean[p] / sums.templ.mean[p]
                                                  : ref.GetAvrGrayRaw(p) / frame.GetAvrGrayRaw(p);
        gains[p] = std::isfinite(gain) ? gain : 1.0;
    }
    // Every whole offset of the square: a star a pixel or two wide makes the squared difference dip only
    // within a pixel of the true offset, so a coarser grid can step over it and settle anywhere.
    int wx = 0, wy = 0;
    std::vector<double> landscape;
    double best = FindWholeOf(store, &frame, s, gains, wx, wy, false, &landscape, &sums, subpixel != 0);
    if (progress) progress->ShowProgress(wholeSteps);
    const auto fail = [&] {
        if (progress) progress->ShowProgressEnd(nullptr);
        return 0;
    };
    if (!(best < kNoOverlap)) return fail();
    // Where the reference holds enough point stars, they judge the offset: the frame is placed only where
    // they lie. Else the search's own landscape judges it.
    const int starPlane = std::min(store.starPlane, frame.GetPlanes() - 1);
    const double starGain = gains[std::min(starPlane, gainPlanes - 1)];
    // The stars' places are fitted on both cleaned copies, what the cleaning filled in either left out.
    // (where both come from one chip, one mask of both pictures' defects serves both)
    const std::vector<unsigned char> frameMask = matching::DefectMask(
        frame.GetWidth(), frame.GetHeight(), frameDefects, starPlane, sameChip ? &store.defects : nullptr);
    const std::vector<unsigned char> refMask =
        sameChip ? std::vector<unsigned char>() : matching::DefectMask(ref.GetWidth(), ref.GetHeight(), store.defects, store.starPlane);
    std::vector<matching::MeasuredStar> measured;
    const matching::StarPicture framePicture{frame, starPlane, matching::NoiseOf(frame, starPlane), frameMask, &measured};
    // The reference's stars were fitted with its own defects left out; those by one of the frame's are
    // fitted again without them.
    const matching::StarPicture refPicture{ref, store.starPlane, store.starNoise,
                                           sameChip ? frameMask : refMask};
    const std::vector<matching::PointStar> refStars =
        sameChip ? matching::FitStarsBy(store.stars, refPicture, frameDefects, starPlane) : store.stars;
    const auto checkAt = [&](double ox, double oy, int least = matching::kLeastStars, double turn = 0.0) {
        return matching::CheckStars(refStars, framePicture, ox, oy, starGain, least, turn);
    };
    matching::StarCheck check = checkAt(wx, wy);
    const auto near = [&](const matching::StarCheck& c) {
        return matching::Agree(c, sameChip) && std::hypot(c.dx, c.dy) <= matching::kStarsNear;
    };
    if (!near(check) && (check.judged || store.stars.size() >= matching::kStarField)) {
        // The least value is not where the stars lie (something no star makes and the cleaning left drew
        // it, or, where the square reaches beyond the pictures, an overlap of a few pixels that hold no
        // star of a star field): the square's next dips, lowest first, where the stars lie.
        // Then, where none is, the offsets that pairs of the reference's and the frame's own stars give
        // most often within the square (a faint field's stars dip the squared difference less than what
        // the cleaning left of the chip's pattern).
        const auto tryAt = [&](int dx, int dy) {
            if (dx == wx && dy == wy) return false;
            const matching::StarCheck other = checkAt(dx, dy);
            if (!near(other)) return false;
            wx = dx;
            wy = dy;
            check = other;
            return true;
        };
        bool found = false;
        for (const int k : Dips(landscape, s.Columns(), kMostDips))
            if ((found = tryAt(s.x0 + k % s.Columns(), s.y0 + k / s.Columns()))) break;
        if (!found)
            for (const auto& [dx, dy] :
                 matching::PairedOffsets(refStars, matching::PointStars(framePicture), s.x0, s.y0, s.x1, s.y1, kMostPaired))
                if (tryAt(dx, dy)) break;
    }
    double bestX = wx, bestY = wy;
    if (!check.judged) {
        // On the square's edge, a step beyond the reach, the squared difference was still falling where
        // the search stopped: the template lies further off than the reach. A shallow dip inside is what
        // the frames share at every pointing, not their stars.
        if (!PlaceWhole(s, landscape, wx, wy, best)) return fail();
        bestX = wx;
        bestY = wy;
        if (subpixel) {
            double noise = 0.0, light = 0.0;
            const double precision = SearchPrecision(ref, frame, gains, wx, wy, &noise, &light);
            if (precision > kSearchPrecision) return fail();
            if (noise * kSoftVariance > kNoiseless * light) {
                if (!RefineSoftened(*store.Made(Softened), frame, gains, noise, bestX, bestY, progress)) return fail();
            } else {
                RefineFraction(ref, frame, gains, bestX, bestY, progress);
                if (FittedApart(ref, frame, bestX, bestY) > kNoiselessApart * light) return fail();
            }
        }
        // The few point stars the picture holds, where two or more of them lie together elsewhere than
        // where the offset puts them, tell that the search followed the light the frames share at the
        // same chip places (an amplifier's glow over a nebula): the frame is left out. (One star alone,
        // or stars that do not agree among themselves, may be a nebula's slope or a star cut by the
        // frame's edge: the search stands.)
        const matching::StarCheck few = checkAt(bestX, bestY, 1);
        if (few.judged && few.compared >= 2 && few.agreeing == few.compared &&
            std::hypot(few.dx, few.dy) > matching::kFewStarsNear)
            return fail();
    } else {
        // Where the stars are many and agree closely, they place the frame: it goes where they lie, their
        // shift at its centre (a frame turned a little lies there, while the squared difference weighs its
        // brightest stars wherever they are, and what is left of a pattern by a star pulls it). (There the
        // refinement's tenths would go unused.)
        const auto agrees = [&](const matching::StarCheck& c) { return matching::Agree(c, sameChip); };
        const auto placing = [&](const matching::StarCheck& c) {
            return agrees(c) && c.error <= (c.agreeing >= matching::kStarsPlacingCount ? matching::kStarsPlacing
                                                                                       : matching::kStarsPlacingFew);
        };
        bool starsPlace = placing(check);
        if (subpixel && !starsPlace) {
            // (on softened copies where the pictures have noise: what is left of a defect by a star then
            // draws the tenths less)
            double noise = 0.0, light = 0.0;
            SearchPrecision(ref, frame, gains, wx, wy, &noise, &light);
            if (noise * kSoftVariance > kNoiseless * light)
                RefineSoftened(*store.Made(Softened), frame, gains, 0.0, bestX, bestY, progress);
            else RefineFraction(ref, frame, gains, bestX, bestY, progress);
            check = checkAt(bestX, bestY);
            starsPlace = placing(check);
        }
        // Else the stars judge the search's offset: most of them must lie within a pixel or two of where it
        // puts them (any further and the search followed something else), and within what their scatter
        // allows; else the frame is left out. Without the refinement, to the nearest whole pixel.
        bool agree = agrees(check) && std::hypot(check.dx, check.dy) <= matching::kStarsNear;
        const double allowed = subpixel ? matching::kStarsStand - 2.0 * check.error : 0.5 + 2.0 * check.error;
        if (starsPlace || (agree && std::max(std::fabs(check.dx), std::fabs(check.dy)) > allowed)) {
            agree = starsPlace;
            // (moved onto them, looked for where their turn puts them, until they lie where it puts them)
            for (int round = 0; agree && round < 4 && std::hypot(check.dx, check.dy) > matching::kStarsSettled; ++round) {
                bestX -= check.dx;
                bestY -= check.dy;
                check = checkAt(bestX, bestY, matching::kLeastStars, check.turn);
                agree = placing(check);
            }
            agree = agree && std::hypot(check.dx, check.dy) <= matching::kStarsPlaced;
            if (agree) {
                bestX -= check.dx;
                bestY -= check.dy;
                if (!subpixel) {
                    bestX = std::round(bestX);
                    bestY = std::round(bestY);
                }
            }
        }
        // A frame placed beyond the ring is further off than the reach.
        const bool beyond = bestX < s.x0 || bestX > s.x1 || bestY < s.y0 || bestY > s.y1;
        if (beyond || !agree) return fail();
    }
    if (progress) progress->ShowProgressEnd(nullptr);
    x = bestX;
    y = bestY;
    return 1;
}
