#include "ImgMatching.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <limits>

#include "MatchingCells.h"
#include "MatchingParts.h"
#include "MatchingProfile.h"
#include "MatchingSky.h"
#include "MatchingStackPoints.h"
#include "MatchingPattern.h"
#include "MatchingStars.h"
#include "MatchingTransforms.h"
#include "MatchingVerify.h"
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

// WholeValue over the pixels a mask of still points (of the reference's size, 1 about them: matching::
// PatternPointsAt) leaves, those off the reference's points and off the frame's at its chip place (so that
// neither picture's points meet anything there, nor the smooth filling of one the other's light), each
// square bounded by kOutlierErrors times the difference's noise: a cosmic hit's track the cleaning left in
// one picture counts no more than a star's flank where the other shows sky, while the noise's own
// differences pass it once in 1.7 million. (Judged on an unmoved copy of the second generated table's #502,
// three stars whose frame kept tracks of 10,000 - 26,000 ADU: unbounded, they alone put its search without
// the points 14 px off; checked on both generated tables' nights and the wide table's unmoved copies.)
constexpr double kOutlierErrors = 5.0;
double WholeValueOff(const CVelImage& ref, const CVelImage& templ, int x, int y, const double* gains,
                     const std::vector<unsigned char>& still, const matching::ChipPlace& chip)
{
    const int rw = ref.GetWidth(), rh = ref.GetHeight();
    const int c0 = std::max(x, 0), c1 = std::min(x + templ.GetWidth(), rw);
    const int r0 = std::max(y, 0), r1 = std::min(y + templ.GetHeight(), rh);
    if (c1 <= c0 || r1 <= r0 || still.size() != static_cast<size_t>(rw) * rh) return kNoOverlap;
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost});
    double total = 0.0;
    long long counted = 0;
    for (int p = 0; p < planes; ++p) {
        const double refNoise = matching::NoiseOf(ref, p), frameNoise = gains[p] * matching::NoiseOf(templ, p);
        const double bound = kOutlierErrors * kOutlierErrors * (refNoise * refNoise + frameNoise * frameNoise);
        for (int r = r0; r < r1; ++r) {
            const float* in = ref.GetRowAdr(r, p);
            const float* t = templ.GetRowAdr(r - y, p) - x;
            const unsigned char* refStill = still.data() + static_cast<size_t>(r) * rw;
            // (the frame's pixel at (c - x, r - y) lies at (c - x + chip.x, r - y + chip.y) on the chip)
            const int own = r - y + chip.y;
            const unsigned char* ownStill = own >= 0 && own < rh ? still.data() + static_cast<size_t>(own) * rw : nullptr;
            for (int c = c0; c < c1; ++c) {
                const int oc = c - x + chip.x;
                if (refStill[c] || (ownStill && oc >= 0 && oc < rw && ownStill[oc])) continue;
                const double d = in[c] - gains[p] * t[c];
                total += bound > 0.0 ? std::min(d * d, bound) : d * d;
                ++counted;
            }
        }
    }
    return counted ? total / static_cast<double>(counted) : kNoOverlap;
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

// Each plane's gain of the template to the reference (into gains): the ratio of their means over the first
// planes planes (refMean and templMean), of GetAvrGrayRaw's beyond them (all of them with planes 0). A template of mean 0 (or a frame
// of one row, whose mean is undefined) cannot be scaled to the reference; it is compared as it is.
void GainsOf(const CVelImage& ref, const CVelImage& templ, const double* refMean, const double* templMean, int planes,
             double* gains)
{
    const int gainPlanes = ref.IsColor() && templ.IsColor() ? 3 : 1;
    for (int p = 0; p < gainPlanes; ++p) {
        const double gain = p < planes ? refMean[p] / templMean[p] : ref.GetAvrGrayRaw(p) / templ.GetAvrGrayRaw(p);
        gains[p] = std::isfinite(gain) ? gain : 1.0;
    }
}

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
// calibration's own noise, hot pixels) or a chance overlap of a few stars. (Judged on the night scenario's
// dithered series; checked on the first generator's 1,000 nights by their tally. On the second's 600 nights
// it does not tell right from wrong: 24 of the 99 whole offsets judged within 1.5 px of a truth dip only
// 0.004 - 0.22 of the median and 1.0 - 6.7 scatters (Moon, planet, nebula and a few star frames: #7, #9,
// #89, #153 among those left out), and 71 of the 247 three or more pixels off pass, up to 0.98 of the
// median or 48 scatters, for the later steps to refuse.)
constexpr double kLeastDip = 0.25;
constexpr double kLeastDipScatters = 8.0;
// Squares of fewer offsets are not judged.
constexpr int kLeastJudged = 25;
// How much wider a square too small to judge is looked at, each way, to tell whether the light falls
// beyond it.
constexpr int kLookBeyond = 4;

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


// A frame's light lies on the reference's light where it explains most of what the reference holds
// there: offsets explaining less than this part of the most any offset explains are not where it lies
// (an overlap of plain sky on plain sky, as a square reaching far beyond a planet gives, differs by no more
// than its noise, less than a planet's own photons differ, and explains nothing). (Judged on the first
// generator's planet nights, checked on the second's 600 nights by their table's tally with it in force.)
constexpr double kExplainedPart = 0.5;

// What the template explains of the reference at each offset of the square (the landscape's order): the
// reference's variance over the overlap less the squared differences left there with the template's
// level fitted, both summed over the overlap's pixels and the planes. landscape holds the mean squared
// differences; gains scale the template.
std::vector<double> Explained(const Square& s, const SquareOfSums& sums, const std::vector<double>& landscape,
                              const double* gains, int refWidth, int refHeight)
{
    const int nx = s.Columns();
    const int planes = std::min(sums.ref->planes, sums.templ.planes);
    std::vector<double> explained(landscape.size(), -kNoOverlap);
    for (size_t k = 0; k < landscape.size(); ++k) {
        if (!(landscape[k] < kNoOverlap) || planes < 1) continue;
        const int ox = s.x0 + static_cast<int>(k) % nx, oy = s.y0 + static_cast<int>(k) / nx;
        const int c0 = std::clamp(ox, 0, refWidth), c1 = std::clamp(ox + s.tw, 0, refWidth);
        const int r0 = std::clamp(oy, 0, refHeight), r1 = std::clamp(oy + s.th, 0, refHeight);
        const double n = static_cast<double>(c1 - c0) * (r1 - r0);
        if (!(n > 0.0)) continue;
        double held = 0.0;
        for (int p = 0; p < planes; ++p) {
            double rs = 0.0, rq = 0.0, ts = 0.0, tq = 0.0;
            sums.ref->sums[p].Sum(c0, c1, r0, r1, rs, rq);
            sums.templ.sums[p].Sum(c0 - ox, c1 - ox, r0 - oy, r1 - oy, ts, tq);
            const double level = rs / n - gains[p] * ts / n;
            held += rq - rs * rs / n + n * level * level;
        }
        explained[k] = held - n * planes * landscape[k];
    }
    return explained;
}

// Where PlaceWhole puts a frame: inside the square, on its edge (beyond the reach), or nowhere clearly.
enum class Placed { kInside, kOnEdge, kUnclear };

// The whole offset (wx, wy) of the square that places the template, chosen from the landscape of its
// values with least value best there: on the edge when it lies beyond the reach, unclear when no dip
// there is clear (see CImgMatching::Do). explained, where given, what the template explains at each
// offset (Explained): the offset is chosen among those that explain at least kExplainedPart of the most.
Placed PlaceWhole(const Square& s, const std::vector<double>& landscape, const std::vector<double>* explained, int& wx,
                int& wy, double& best)
{
    const int nx = s.Columns();
    std::vector<bool> apart(landscape.size(), false);  // offsets not considered
    if (explained && explained->size() == landscape.size()) {
        const double most = *std::max_element(explained->begin(), explained->end());
        if (most > 0.0) {
            size_t least = landscape.size();
            for (size_t k = 0; k < landscape.size(); ++k) {
                apart[k] = (*explained)[k] < kExplainedPart * most;
                if (!apart[k] && (least == landscape.size() || landscape[k] < landscape[least])) least = k;
            }
            if (least < landscape.size()) {
                wx = s.x0 + static_cast<int>(least) % nx;
                wy = s.y0 + static_cast<int>(least) / nx;
                best = landscape[least];
            }
        }
    }
    const auto onEdge = [&](int ox, int oy) { return ox == s.x0 || ox == s.x1 || oy == s.y0 || oy == s.y1; };
    if (!(best < kNoOverlap)) return Placed::kOnEdge;
    // The dip is judged without the dips of single pixels the frames share: where such a pattern made the
    // least value, the stars' place is the least of the rest, if they have one within the reach.
    // (judged against the offsets considered alone: the plain sky that a square reaching far beyond the
    // pictures overlaps would make every dip look shallow)
    std::vector<double> closed = Closed(landscape, nx);
    for (size_t k = 0; k < closed.size(); ++k)
        if (apart[k]) closed[k] = kNoOverlap;
    const auto clear = [&](int ox, int oy) {
        return ClearDip(closed, nx, ox - s.x0, oy - s.y0, closed[static_cast<size_t>(oy - s.y0) * nx + (ox - s.x0)]);
    };
    // (on the edge, the light still falling beyond the reach: where that is no clear dip either, the
    // light falls nowhere clearly, and the frame is not said to lie beyond)
    if (onEdge(wx, wy)) return clear(wx, wy) ? Placed::kOnEdge : Placed::kUnclear;
    if (clear(wx, wy)) return Placed::kInside;
    const size_t least = static_cast<size_t>(std::min_element(closed.begin(), closed.end()) - closed.begin());
    if (!(closed[least] < kNoOverlap)) return Placed::kUnclear;
    const int lx = s.x0 + static_cast<int>(least) % nx, ly = s.y0 + static_cast<int>(least) / nx;
    const bool found = (lx != wx || ly != wy) && !onEdge(lx, ly) && clear(lx, ly);
    wx = lx;
    wy = ly;
    best = landscape[least];
    return found ? Placed::kInside : Placed::kUnclear;
}

// The fractional offset about the whole one (x, y) of least value best, to a tenth of a pixel: the
// offsets taken in listed order, a value strictly below the best wins. One report on progress per step.
// The square's dips tried for the stars at most.
constexpr int kMostDips = 24;
// The offsets the stars' pairs give tried for the stars at most. (Both judged on the first generator's star
// fields, checked on the second's 600 nights by their table's tally with them in force.)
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

using matching::NoiseMaps;

// How precisely the least squares can place the template on the reference's light in their overlap at
// (x, y): the standard error of the place in its least certain direction (pixels), from the slopes of the
// reference's light against the noise of the difference there (each picture's noise where it lies, from
// its map; a light drawn out along one direction places a frame along it least). noise receives that
// noise's variance over the overlap (a plane's mean) and light the variance of the reference's light over
// the overlap; apart, where given, marks the reference's pixels left out (1).
double SearchPrecision(const CVelImage& ref, const CVelImage& templ, const NoiseMaps& refNoise,
                       const NoiseMaps& templNoise, const double* gains, double x, double y, double* noise = nullptr,
                       double* light = nullptr, const std::vector<unsigned char>* apart = nullptr)
{
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const int c0 = std::max(static_cast<int>(std::ceil(x)), 0) + 1;
    const int c1 = std::min(ix + templ.GetWidth(), ref.GetWidth()) - 1;
    const int r0 = std::max(static_cast<int>(std::ceil(y)), 0) + 1;
    const int r1 = std::min(iy + templ.GetHeight(), ref.GetHeight()) - 1;
    if (c1 <= c0 || r1 <= r0) return kNoOverlap;
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost, static_cast<int>(refNoise.size()),
                                 static_cast<int>(templNoise.size())});
    // the slopes' products (xx, xy, yy), the same weighed by the noise, the light's sum and squares
    constexpr int kSums = 8;
    double total[kSums] = {};
    double variance = 0.0, spread = 0.0;
    const double count = static_cast<double>(c1 - c0) * (r1 - r0);
    for (int p = 0; p < planes; ++p) {
        const matching::NoiseMap& rn = refNoise[static_cast<size_t>(p)];
        const matching::NoiseMap& tn = templNoise[static_cast<size_t>(p)];
        const double g2 = gains[p] * gains[p];
        std::vector<double> rows(static_cast<size_t>(r1 - r0) * kSums, 0.0);
        PoolFor(r0, r1, 16, [&](int r) {
            const float* up = ref.GetRowAdr(r - 1, p);
            const float* row = ref.GetRowAdr(r, p);
            const float* down = ref.GetRowAdr(r + 1, p);
            double a[kSums] = {};
            for (int c = c0; c < c1; ++c) {
                if (apart && (*apart)[static_cast<size_t>(r) * ref.GetWidth() + c]) continue;
                const double refVar = rn.At(c, r), both = refVar + g2 * tn.At(c - ix, r - iy);
                // (the reference's own noise adds half its variance to each squared slope)
                const double ax = 0.5 * (row[c + 1] - row[c - 1]), ay = 0.5 * (down[c] - up[c]);
                const double xx = ax * ax - 0.5 * refVar, xy = ax * ay, yy = ay * ay - 0.5 * refVar;
                a[0] += xx;
                a[1] += xy;
                a[2] += yy;
                a[3] += xx * both;
                a[4] += xy * both;
                a[5] += yy * both;
                a[6] += row[c];
                a[7] += static_cast<double>(row[c]) * row[c];
            }
            std::copy_n(a, kSums, rows.data() + static_cast<size_t>(r - r0) * kSums);
        });
        double a[kSums] = {};
        for (size_t k = 0; k < rows.size(); ++k) a[k % kSums] += rows[k];
        for (int k = 0; k < 6; ++k) total[k] += a[k];
        double mean = 0.0;
        int samples = 0;
        for (int r = r0; r < r1; r += 4)
            for (int c = c0; c < c1; c += 4) {
                mean += rn.At(c, r) + g2 * tn.At(c - ix, r - iy);
                ++samples;
            }
        variance += samples ? mean / samples : 0.0;
        spread += std::max(a[7] / count - (a[6] / count) * (a[6] / count), 0.0);
    }
    if (noise) *noise = variance / std::max(planes, 1);
    if (light) *light = spread / std::max(planes, 1);
    // (the least squares' covariance: the slopes' matrix inverted about their products weighed by the
    // noise where they lie; its larger eigenvalue)
    const double h00 = total[0], h01 = total[1], h11 = total[2];
    const double det = h00 * h11 - h01 * h01;
    if (!(h00 > 0.0) || !(h11 > 0.0) || !(det > 0.0)) return kNoOverlap;
    const double i00 = h11 / det, i01 = -h01 / det, i11 = h00 / det;
    const double g00 = total[3], g01 = total[4], g11 = total[5];
    // C = H^-1 G H^-1
    const double m00 = i00 * g00 + i01 * g01, m01 = i00 * g01 + i01 * g11;
    const double m10 = i01 * g00 + i11 * g01, m11 = i01 * g01 + i11 * g11;
    const double c00 = m00 * i00 + m01 * i01, c01 = m00 * i01 + m01 * i11, c11 = m10 * i01 + m11 * i11;
    const double half = 0.5 * (c00 + c11), apartHalf = std::sqrt(0.25 * (c00 - c11) * (c00 - c11) + c01 * c01);
    const double largest = half + apartHalf;
    return largest > 0.0 ? std::sqrt(largest) : kNoOverlap;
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

// The variance a softened picture's noise gives a slope (half the difference of the neighbours either
// way), as a part of its own: the neighbours two apart share 28 / 70 of it.
constexpr double kSoftSlopeNoise = 0.5 * (1.0 - 28.0 / 70.0);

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
// error at most kSearchPrecision (the placement's tolerance, 0.15 px, five of them away), and the
// pictures there, softened and the template's scale and level fitted, no further apart than kMatchNoise
// times the noise of their difference (what the frames of one chip share at the same places, an
// amplifier's glow, draws a frame toward where the chips meet, where its own sky differs from the
// reference's; on generated Moon, planet and nebula frames placed within a tenth of the tolerance the
// bilinear reads of undersampled crater rims leave up to 2.7 times the noise, a glow that drew the frame
// 3 to 20 times). Right places reach 18.8 times too and wrong ones lie down to 1.0, so the part is no
// line between them: further apart, a place stands where three or more of the reference's stars lie on
// it (MatchRun::StarsLieOn; judged on the second generated table's 600 nights: planet #261, 14.8 times,
// its six moons 0.01 px from its place, was left out; checked on the first table's 1,000 nights: its #43,
// without stars, and #102, seven stars 0.34 px and 19 of their errors off, 4.5 and 8.2 times, stay out).
// Pictures whose noise is below a part kNoiseless of their light's variance are taken as made without
// noise (a scaled cut of the reference): refined as they are, and no further apart there
// than a part kNoiselessApart of that light (the blend's own error). (A picture made without noise in
// floats keeps the floats' rounding, 3.5e-10 of its light's variance for a nebula of 2000 above 1000;
// the Moon's limb of 30,000 ADU on a frame of noise 26 holds 4.6e-7 of it, a millionth took it for a cut
// and placed it at the tenths 0.2 px off: the part lies between them, a camera's frame at a noise of
// 3 ADU reaching it only where half its pixels are black and half clipped.) Judged on the first generator's
// nights; checked on the second's 600: the precision of the 152 whole offsets within 1.5 px of a truth
// reaches 0.024, but kMatchNoise does not hold there: 42 of the 144 refinements that ended within the
// tolerance lie 3.0 - 24.7 times the noise apart (Moon frames up to 10.3, planets 18.2; #9, #76, #193,
// #261, #386 and #493 among those left out), 16 have a robust error of 0.036 - 0.19 px, and 8 of the 64
// that ended more than twice the tolerance off pass both (0.89 - 2.99 apart).
constexpr double kSearchPrecision = 0.03;
constexpr double kMatchNoise = 3.0;
constexpr double kNoiseless = 1e-8;
constexpr double kNoiselessApart = 1e-2;

// Whether the pictures are taken as made without noise (see kNoiseless) in their overlap at (x, y): their
// noise (the whole pictures') against the variance of the reference's light there.
bool Noiseless(const CVelImage& ref, const CVelImage& templ, const double* gains, int x, int y)
{
    const int c0 = std::max(x, 0), c1 = std::min(x + templ.GetWidth(), ref.GetWidth());
    const int r0 = std::max(y, 0), r1 = std::min(y + templ.GetHeight(), ref.GetHeight());
    if (c1 <= c0 || r1 <= r0) return false;
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost});
    double noise = 0.0, light = 0.0;
    for (int p = 0; p < planes; ++p) {
        const double rn = matching::NoiseOf(ref, p), tn = matching::NoiseOf(templ, p);
        noise += rn * rn + gains[p] * gains[p] * tn * tn;
        // (every fourth pixel of every fourth row)
        double n = 0.0, sum = 0.0, squares = 0.0;
        for (int r = r0; r < r1; r += 4) {
            const float* row = ref.GetRowAdr(r, p);
            for (int c = c0; c < c1; c += 4) {
                n += 1.0;
                sum += row[c];
                squares += static_cast<double>(row[c]) * row[c];
            }
        }
        light += std::max(squares / n - (sum / n) * (sum / n), 0.0);
    }
    return !(noise * kSoftVariance > kNoiseless * light);
}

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

// Each pixel's part of ApartRatio at most: what the cleaning left of a defect or a cosmic hit (a pixel or
// a few, far off) weighs no more than a few pixels off by five times their noise. (Judged on the first
// generator's nights, checked on the second's 600 by their table's tally with it in force.)
constexpr double kApartMost = 25.0;

// The template read bilinearly where reference pixel (c, r) falls on it with its centre's offset (x, y)
// and turned by turn (radians, small) about its centre: false where that lies less than a pixel within
// it; (ix, iy) the template pixel read from.
inline bool ReadTurned(const CVelImage& templ, int plane, double x, double y, double turn, int c, int r, double& value,
                       int& ix, int& iy)
{
    const int tw = templ.GetWidth(), th = templ.GetHeight();
    const double tcx = (tw - 1) / 2.0, tcy = (th - 1) / 2.0;
    const double ux = c - x - tcx, uy = r - y - tcy;
    const double qx = tcx + ux + turn * uy, qy = tcy + uy - turn * ux;
    ix = static_cast<int>(std::floor(qx));
    iy = static_cast<int>(std::floor(qy));
    if (ix < 0 || iy < 0 || ix + 1 >= tw || iy + 1 >= th) return false;
    const double fx = qx - ix, fy = qy - iy;
    const float* t0 = templ.GetRowAdr(iy, plane);
    const float* t1 = templ.GetRowAdr(iy + 1, plane);
    value = (1.0 - fy) * ((1.0 - fx) * t0[ix] + fx * t0[ix + 1]) + fy * ((1.0 - fx) * t1[ix] + fx * t1[ix + 1]);
    return true;
}

// How far apart the reference and the template lie at the centre's offset (x, y) and turn (the
// template read bilinearly, its scale and level fitted, each plane's least squares): the mean over the
// overlap of each pixel's squared difference against the variance of the noise both pictures have
// there (their noise maps times scale, the template's read inset pixels further on), each at most
// kApartMost; the clipped pixels of either (masks, empty where none) left out. About 1 where the pictures
// differ by their noise alone.
double ApartRatio(const CVelImage& ref, const CVelImage& templ, double x, double y, double turn,
                  const NoiseMaps& refNoise, const NoiseMaps& templNoise, double scale, int inset,
                  const std::vector<unsigned char>& refClipped, const std::vector<unsigned char>& templClipped)
{
    const int tw = templ.GetWidth(), th = templ.GetHeight(), rw = ref.GetWidth(), rh = ref.GetHeight();
    const int spare = static_cast<int>(std::ceil(std::fabs(turn) * std::hypot(tw, th) / 2.0)) + 1;
    const int c0 = std::max(static_cast<int>(std::floor(x)) + spare, 0), c1 = std::min(static_cast<int>(std::floor(x)) + tw - spare, rw);
    const int r0 = std::max(static_cast<int>(std::floor(y)) + spare, 0), r1 = std::min(static_cast<int>(std::floor(y)) + th - spare, rh);
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost, static_cast<int>(refNoise.size()),
                                 static_cast<int>(templNoise.size())});
    if (c1 <= c0 || r1 <= r0 || planes < 1) return kNoOverlap;
    // each pixel of the overlap read: use(c, v, t, ix, iy)
    const auto visit = [&](int p, int r, auto&& use) {
        const float* in = ref.GetRowAdr(r, p);
        for (int c = c0; c < c1; ++c) {
            if (!refClipped.empty() && refClipped[static_cast<size_t>(r) * rw + c]) continue;
            double t = 0.0;
            int ix = 0, iy = 0;
            if (!ReadTurned(templ, p, x, y, turn, c, r, t, ix, iy)) continue;
            if (!templClipped.empty() && templClipped[static_cast<size_t>(iy + inset) * (tw + 2 * inset) + ix + inset]) continue;
            use(c, static_cast<double>(in[c]), t, ix, iy);
        }
    };
    double total = 0.0;
    for (int p = 0; p < planes; ++p) {
        // the template's scale and level
        std::vector<double> rows(static_cast<size_t>(r1 - r0) * 6, 0.0);
        PoolFor(r0, r1, 16, [&](int r) {
            double* to = rows.data() + static_cast<size_t>(r - r0) * 6;
            visit(p, r, [&](int, double v, double t, int, int) {
                to[0] += 1.0;
                to[1] += v;
                to[2] += t;
                to[3] += t * t;
                to[4] += v * t;
            });
        });
        double n = 0.0, sr = 0.0, st = 0.0, stt = 0.0, srt = 0.0;
        for (size_t k = 0; k < rows.size(); k += 6) {
            n += rows[k];
            sr += rows[k + 1];
            st += rows[k + 2];
            stt += rows[k + 3];
            srt += rows[k + 4];
        }
        if (!(n > 0.0)) return kNoOverlap;
        const double vt = stt / n - (st / n) * (st / n);
        const double a = vt > 0.0 ? (srt / n - (sr / n) * (st / n)) / vt : 0.0, b = sr / n - a * st / n;
        const matching::NoiseMap& rn = refNoise[static_cast<size_t>(p)];
        const matching::NoiseMap& tn = templNoise[static_cast<size_t>(p)];
        PoolFor(r0, r1, 16, [&](int r) {
            double sum = 0.0;
            visit(p, r, [&](int c, double v, double t, int ix, int iy) {
                const double d = v - (a * t + b);
                const double variance = scale * (rn.At(c, r) + a * a * tn.At(ix + inset, iy + inset));
                sum += variance > 0.0 ? std::min(d * d / variance, kApartMost) : kApartMost;
            });
            rows[static_cast<size_t>(r - r0) * 6 + 5] = sum;
        });
        double sum = 0.0;
        for (size_t k = 5; k < rows.size(); k += 6) sum += rows[k];
        total += sum / n;
    }
    return total / planes;
}

// The 3 x 3 system m v = r solved in place (v into r); false when singular or its answer is no number.
bool Solve3(double (&m)[3][3], double (&r)[3])
{
    return matching::SolveSystem<3>(m, r) && std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]);
}

// The inverse of a 3 x 3 matrix; false when singular.
bool Invert3(const double m[3][3], double out[3][3])
{
    for (int col = 0; col < 3; ++col) {
        double a[3][3], e[3] = {0.0, 0.0, 0.0};
        std::copy_n(&m[0][0], 9, &a[0][0]);
        e[col] = 1.0;
        if (!Solve3(a, e)) return false;
        for (int row = 0; row < 3; ++row) out[row][col] = e[row];
    }
    return true;
}

// A frame placed by its light: the offset of its centre and its turn about it (radians, small), with the
// standard error of the centre's place in its least certain direction from the noise alone (precision)
// and from the least squares' own residuals added block by block (robust: what the two pictures differ
// by beyond their noise, an amplifier's glow that stands still while the sky moves, leans the place as
// far as it lines up with the light's slopes within a block, and so makes that error larger).
struct LightPlace {
    double x = 0.0, y = 0.0, turn = 0.0;
    double precision = kNoOverlap, robust = kNoOverlap;
    double turnError = kNoOverlap;  // the turn's standard error from the residuals (radians)
};

// The blocks the residuals are added by (pixels a side).
constexpr int kRobustBlock = 32;

// The template's place on the reference from place by Gauss-Newton steps on the least squares of the
// reference less the template (read bilinearly at its offset and turn about its centre, its scale and
// level fitted), the reference's slopes (central differences) standing for the template's: the noise
// enters the steps only linearly, as much either way, where the squared differences at blended offsets
// lose a part of the template's noise that grows toward the half pixel (a smooth picture's light then
// pulls the place less than the correction for that loss is sure). Each pixel weighs as Huber's: one off
// the fit by more than kHuber times the noise both pictures have there (their maps' variances times
// noiseScale, the template's read inset pixels further on) weighs that much less than its difference
// (what the cleaning left of a defect or a hit, a single pixel far off, would pull a faint nebula's place
// by tenths); the clipped pixels of either (masks of each picture, empty where none) not at all. Steps
// until they move the frame's corners less than kSettledStep, at most kMostSteps, each at most half a
// pixel either way; false, place unchanged, where the overlap gives no step (the light has no slopes
// there). Turning, while the turn still moves the corners half a pixel a step, kMostSteps more after each
// such step, as far as a turn of kMostLightTurn (a frame of 768 x 512 px turned a degree moves its corners
// 8 px: twelve steps stopped a field of ring stars so turned at three quarters of its turn, its place 1.7 px
// off; a fit that settles to no turn is not drawn out).
constexpr double kSettledStep = 1e-3;
constexpr int kMostSteps = 12;
constexpr double kMostLightTurn = M_PI / 180.0;
constexpr double kHuber = 3.0;
constexpr double kMostTravel = 1.0;

// What the steps of RefineByGradient read: both pictures, their noise maps (variances times noiseScale),
// the template's inset and the clipped pixels of either (masks, empty where none).
struct GradientPictures {
    const CVelImage& ref;
    const CVelImage& templ;
    const NoiseMaps& refNoise;
    const NoiseMaps& templNoise;
    double noiseScale;
    int inset;
    const std::vector<unsigned char>& refClipped;
    const std::vector<unsigned char>& templClipped;
};

// One step's overlap: the reference's pixels [c0, c1) x [r0, r1) whose template place lies within the
// template with a pixel to spare, at the template's offset (px, py) and turn about its centre (tcx, tcy),
// and the blocks of kRobustBlock pixels it covers (bnx x bny from block (bx0, by0)).
struct GradientOverlap {
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    int bx0 = 0, by0 = 0, bnx = 0, bny = 0;
    double px = 0.0, py = 0.0, turn = 0.0, tcx = 0.0, tcy = 0.0;
};

// The overlap of the template at (px, py) turned by turn (a turn moves the corners by at most the spare
// pixels); false where none.
bool GradientOverlapAt(const GradientPictures& in, double px, double py, double turn, GradientOverlap& o)
{
    const int tw = in.templ.GetWidth(), th = in.templ.GetHeight(), rw = in.ref.GetWidth(), rh = in.ref.GetHeight();
    const double corner = std::hypot(tw, th) / 2.0;
    const int spare = static_cast<int>(std::ceil(std::fabs(turn) * corner)) + 1;
    o.c0 = std::max(static_cast<int>(std::floor(px)) + spare, 1);
    o.c1 = std::min(static_cast<int>(std::floor(px)) + tw - spare, rw - 1);
    o.r0 = std::max(static_cast<int>(std::floor(py)) + spare, 1);
    o.r1 = std::min(static_cast<int>(std::floor(py)) + th - spare, rh - 1);
    o.bx0 = o.c0 / kRobustBlock;
    o.by0 = o.r0 / kRobustBlock;
    o.bnx = (o.c1 - 1) / kRobustBlock - o.bx0 + 1;
    o.bny = (o.r1 - 1) / kRobustBlock - o.by0 + 1;
    o.px = px;
    o.py = py;
    o.turn = turn;
    o.tcx = (tw - 1) / 2.0;
    o.tcy = (th - 1) / 2.0;
    return o.c1 > o.c0 && o.r1 > o.r0;
}

// What each pixel of the overlap's row r tells on plane p: its regressors and weighed difference, given
// to use. The template's scale a0 and level b0 are the last step's fit; each pixel weighs as Huber's
// once fitted, the clipped ones not at all.
template <typename Use>
void VisitGradientRow(const GradientPictures& in, const GradientOverlap& o, int p, double a0, double b0, bool fitted,
                      int r, Use&& use)
{
    const matching::NoiseMap& rn = in.refNoise[static_cast<size_t>(p)];
    const matching::NoiseMap& tn = in.templNoise[static_cast<size_t>(p)];
    const int rw = in.ref.GetWidth(), tw = in.templ.GetWidth(), inset = in.inset;
    const float* up = in.ref.GetRowAdr(r - 1, p);
    const float* mid = in.ref.GetRowAdr(r, p);
    const float* down = in.ref.GetRowAdr(r + 1, p);
    for (int c = o.c0; c < o.c1; ++c) {
        if (!in.refClipped.empty() && in.refClipped[static_cast<size_t>(r) * rw + c]) continue;
        // the template's place: the reference's less the offset, turned back about the centre
        double t = 0.0;
        int ix = 0, iy = 0;
        if (!ReadTurned(in.templ, p, o.px, o.py, o.turn, c, r, t, ix, iy)) continue;
        if (!in.templClipped.empty() && in.templClipped[static_cast<size_t>(iy + inset) * (tw + 2 * inset) + ix + inset])
            continue;
        const double v = mid[c], gx = 0.5 * (mid[c + 1] - mid[c - 1]), gy = 0.5 * (down[c] - up[c]);
        // (the turn moves the pixel across its radius from the centre)
        const double ux = c - o.px - o.tcx, uy = r - o.py - o.tcy;
        const double gt = -gx * uy + gy * ux;
        const double templVariance = in.noiseScale * tn.At(ix + inset, iy + inset);
        const double refVariance = in.noiseScale * rn.At(c, r);
        const double variance = refVariance + a0 * a0 * templVariance;
        double wt = 1.0;
        if (fitted) {
            const double off = std::fabs(v - (a0 * t + b0));
            const double sd = std::sqrt(variance);
            if (off > kHuber * sd) wt = kHuber * sd / off;
        }
        use(c, v, t, gx, gy, gt, wt, variance, templVariance, refVariance * kSoftSlopeNoise, ux, uy);
    }
}

// The weighed sums of a plane over the overlap: for the scale and level (w, v, t, tt, vt), the
// regressors' (3), their products with v and with t (3 + 3), their matrix (6) and its noise (6), the
// template's noise (1) and what the reference's own noise adds to the slopes' products (6).
constexpr int kGradientSums = 5 + 3 + 6 + 6 + 6 + 1 + 6;

void GradientPlaneSums(const GradientPictures& in, const GradientOverlap& o, int p, double a0, double b0, bool fitted,
                       double (&sums)[kGradientSums])
{
    std::vector<double> rows(static_cast<size_t>(o.r1 - o.r0) * kGradientSums, 0.0);
    PoolFor(o.r0, o.r1, 8, [&](int r) {
        double a[kGradientSums] = {};
        VisitGradientRow(in, o, p, a0, b0, fitted, r, [&](int, double v, double t, double gx, double gy, double gt, double wt,
                                                          double variance, double templVariance, double slopeNoise,
                                                          double ux, double uy) {
            const double g[3] = {gx, gy, gt};
            a[26] += wt * templVariance;
            // (what the reference's own noise adds to the slopes' products: xx, xy, xt, yy, yt, tt)
            const double sn[6] = {slopeNoise, 0.0, -uy * slopeNoise, slopeNoise, ux * slopeNoise, (ux * ux + uy * uy) * slopeNoise};
            for (int k = 0; k < 6; ++k) a[27 + k] += wt * sn[k];
            a[0] += wt;
            a[1] += wt * v;
            a[2] += wt * t;
            a[3] += wt * t * t;
            a[4] += wt * v * t;
            for (int k = 0; k < 3; ++k) {
                a[5 + k] += wt * g[k];
                a[8 + k] += wt * g[k] * v;
                a[11 + k] += wt * g[k] * t;
            }
            int m = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = k; l < 3; ++l, ++m) {
                    a[14 + m] += wt * g[k] * g[l];
                    a[20 + m] += wt * wt * g[k] * g[l] * variance;
                }
        });
        std::copy_n(a, kGradientSums, rows.data() + static_cast<size_t>(r - o.r0) * kGradientSums);
    });
    std::fill_n(sums, kGradientSums, 0.0);
    for (size_t k = 0; k < rows.size(); ++k) sums[k % kGradientSums] += rows[k];
}

// Adds the blocks' sums of g e of plane p at the fit (sa, sb) just made, the regressors less their mean
// (for the robust error of the last step); the pixels weigh as in the sums of the fit (a0, b0, fitted).
void AddGradientBlocks(const GradientPictures& in, const GradientOverlap& o, int p, double a0, double b0, bool fitted,
                       double sa, double sb, const double (&mean)[3], std::vector<double>& blocks)
{
    const int bnx = o.bnx;
    std::vector<double> rowBlocks(static_cast<size_t>(o.r1 - o.r0) * bnx * 3, 0.0);
    PoolFor(o.r0, o.r1, 8, [&](int r) {
        double* to = rowBlocks.data() + static_cast<size_t>(r - o.r0) * bnx * 3;
        VisitGradientRow(in, o, p, a0, b0, fitted, r, [&](int c, double v, double t, double gx, double gy, double gt, double wt,
                                                        double, double, double, double, double) {
            const double e = wt * (v - sa * t - sb);
            double* b = to + static_cast<size_t>(c / kRobustBlock - o.bx0) * 3;
            b[0] += (gx - mean[0]) * e;
            b[1] += (gy - mean[1]) * e;
            b[2] += (gt - mean[2]) * e;
        });
    });
    for (int r = o.r0; r < o.r1; ++r)
        for (int bx = 0; bx < bnx * 3; ++bx)
            blocks[static_cast<size_t>((r / kRobustBlock - o.by0) * bnx) * 3 + bx] += rowBlocks[static_cast<size_t>(r - o.r0) * bnx * 3 + bx];
}

// One step's sums of plane p: its scale and level fitted (from the last step's, the first without
// weights), added to the step's J (j), its matrix H (h) and the noise's (noise) and to the blocks' sums;
// false where no pixel of the overlap counts.
bool AddGradientPlane(const GradientPictures& in, const GradientOverlap& o, int p, bool fitted, double& scale,
                      double& level, double (&j)[3], double (&h)[6], double (&noise)[6], std::vector<double>& blocks)
{
    const double a0 = scale, b0 = level;
    double a[kGradientSums];
    GradientPlaneSums(in, o, p, a0, b0, fitted, a);
    const double n = a[0];
    if (!(n > 0.0)) return false;
    // (the template's spread less its noise's: its noise would lower the fitted scale, faint light's
    // most)
    const double vt = a[3] / n - (a[2] / n) * (a[2] / n) - a[26] / n;
    scale = vt > 0.0 ? (a[4] / n - (a[1] / n) * (a[2] / n)) / vt : 0.0;
    level = a[1] / n - scale * a[2] / n;
    // (the regressors less their weighed mean over the overlap: the fitted level takes what they
    // share); the weighed sums of g e, e = v - scale t - level
    const double mean[3] = {a[5] / n, a[6] / n, a[7] / n};
    for (int k = 0; k < 3; ++k) j[k] += a[8 + k] - scale * a[11 + k] - level * a[5 + k];
    int m = 0;
    for (int k = 0; k < 3; ++k)
        for (int l = k; l < 3; ++l, ++m) {
            h[m] += a[14 + m] - n * mean[k] * mean[l] - a[27 + m];
            noise[m] += a[20 + m];
        }
    // the blocks' sums of g e at the fit just made (for the robust error of the last step)
    AddGradientBlocks(in, o, p, a0, b0, fitted, scale, level, mean, blocks);
    return true;
}

// The errors of the centre's place from the last step's sums: H^-1 S H^-1 for S the noise's sums and the
// blocks' (their outer products), its offset's part, largest eigenvalue; and the turn's from the blocks'.
// False where H has no inverse.
bool SetGradientErrors(const double (&h)[6], const double (&noise)[6], const std::vector<double>& blocks,
                       LightPlace& place)
{
    const double hm[3][3] = {{h[0], h[1], h[2]}, {h[1], h[3], h[4]}, {h[2], h[4], h[5]}};
    double inverse[3][3];
    if (!Invert3(hm, inverse)) return false;
    const auto error = [&](const double sm[3][3]) {
        double c[3][3] = {};
        for (int k = 0; k < 2; ++k)
            for (int l = 0; l < 2; ++l)
                for (int u = 0; u < 3; ++u)
                    for (int v = 0; v < 3; ++v) c[k][l] += inverse[k][u] * sm[u][v] * inverse[v][l];
        const double half = 0.5 * (c[0][0] + c[1][1]), apart = std::sqrt(0.25 * (c[0][0] - c[1][1]) * (c[0][0] - c[1][1]) + c[0][1] * c[0][1]);
        return half + apart > 0.0 ? std::sqrt(half + apart) : kNoOverlap;
    };
    const double sn[3][3] = {{noise[0], noise[1], noise[2]}, {noise[1], noise[3], noise[4]}, {noise[2], noise[4], noise[5]}};
    double sb[3][3] = {};
    for (size_t k = 0; k < blocks.size(); k += 3)
        for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 3; ++v) sb[u][v] += blocks[k + u] * blocks[k + v];
    place.precision = error(sn);
    place.robust = std::max(error(sb), place.precision);
    double turnVariance = 0.0;
    for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 3; ++v) turnVariance += inverse[2][u] * std::max(sb[u][v], 0.0 * sn[u][v]) * inverse[v][2];
    place.turnError = turnVariance > 0.0 ? std::sqrt(turnVariance) : kNoOverlap;
    return true;
}

// The refinement by the light's slopes, as described above its constants (kSettledStep ...), from the
// steps above.
bool RefineByGradient(const CVelImage& ref, const CVelImage& templ, const NoiseMaps& refNoise,
                      const NoiseMaps& templNoise, double noiseScale, int inset, const std::vector<unsigned char>& refClipped,
                      const std::vector<unsigned char>& templClipped, bool turning, LightPlace& place)
{
    const GradientPictures in{ref, templ, refNoise, templNoise, noiseScale, inset, refClipped, templClipped};
    const int planes = std::min({ref.GetPlanes(), templ.GetPlanes(), kPlanesMost, static_cast<int>(refNoise.size()),
                                 static_cast<int>(templNoise.size())});
    const double corner = std::hypot(templ.GetWidth(), templ.GetHeight()) / 2.0;
    double px = place.x, py = place.y, turn = place.turn;
    // each plane's scale and level of the template, from the last step's fit (the first without weights)
    double scale[kPlanesMost] = {0.0, 0.0, 0.0}, level[kPlanesMost] = {0.0, 0.0, 0.0};
    bool fitted = false;
    // the last step's sums for the errors: the slopes' matrix, the noise's and the blocks' (x, y, turn)
    double h[6] = {}, noise[6] = {};
    std::vector<double> blocks;
    const int mostSteps = kMostSteps + (turning ? static_cast<int>(std::ceil(kMostLightTurn * corner / 0.5)) : 0);
    int steps = kMostSteps;
    for (int step = 0; step < steps; ++step) {
        GradientOverlap o;
        if (!GradientOverlapAt(in, px, py, turn, o) || planes < 1) return false;
        double j[3] = {0.0, 0.0, 0.0};
        std::fill_n(h, 6, 0.0);
        std::fill_n(noise, 6, 0.0);
        blocks.assign(static_cast<size_t>(o.bnx) * o.bny * 3, 0.0);
        for (int p = 0; p < planes; ++p)
            if (!AddGradientPlane(in, o, p, fitted, scale[p], level[p], j, h, noise, blocks)) return false;
        fitted = true;
        if (!turning) {
            // (the turn held: its row and column apart from the offset's)
            h[2] = h[4] = 0.0;
            h[5] = 1.0;
            j[2] = 0.0;
        }
        // the step: H d = J (H symmetric, held as xx, xy, xt, yy, yt, tt)
        double m3[3][3] = {{h[0], h[1], h[2]}, {h[1], h[3], h[4]}, {h[2], h[4], h[5]}};
        double d[3] = {j[0], j[1], j[2]};
        if (!Solve3(m3, d)) return false;
        const double dx = std::clamp(d[0], -0.5, 0.5), dy = std::clamp(d[1], -0.5, 0.5);
        const double dt = std::clamp(d[2], -0.5 / corner, 0.5 / corner);
        // (while the turn still travels half a pixel a step at the corners, kMostSteps more after it)
        if (dt != d[2]) steps = std::min(std::max(steps, step + 1 + kMostSteps), mostSteps);
        px -= dx;
        py -= dy;
        turn -= dt;
        // (the whole offset the search found lies within a pixel of the place: steps that lead further
        // follow something else; a turn moves the centre's place off where the light lies by the turn
        // times the light's distance from the centre, at most to the frame's corner)
        const double travel = kMostTravel + std::fabs(turn - place.turn) * corner;
        if (std::fabs(px - place.x) > travel || std::fabs(py - place.y) > travel) return false;
        if (std::hypot(dx, dy) + std::fabs(dt) * corner < kSettledStep && step > 0) break;
    }
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(turn)) return false;
    if (!SetGradientErrors(h, noise, blocks, place)) return false;
    place.x = px;
    place.y = py;
    place.turn = turn;
    return true;
}

// The softened frame (without its softened border) and its inset.
CVelImage SoftenedFrame(const CVelImage& frame, int& inset)
{
    const bool border = frame.GetWidth() > 4 * kSoftBorder && frame.GetHeight() > 4 * kSoftBorder;
    inset = border ? kSoftBorder : 0;
    return border ? PartOf(Softened(frame), inset, inset, frame.GetWidth() - 2 * inset, frame.GetHeight() - 2 * inset)
                  : Softened(frame);
}

// The fractional offset about the whole one (x, y) on softened copies of the reference (soft) and the
// frame by the tenths of the least squares (the noise its blending loses put back; see RefineFraction).
void RefineSoftened(const CVelImage& soft, const CVelImage& frame, const double* gains, double& x, double& y,
                    CVelImage* progress)
{
    int inset = 0;
    const CVelImage softFrame = SoftenedFrame(frame, inset);
    TemplateNoise softNoise;
    softNoise.neighbours = kSoftNeighbours;
    for (int p = 0; p < std::min(frame.GetPlanes(), kPlanesMost); ++p)
        softNoise.sigma[p] = matching::NoiseOf(frame, p) * std::sqrt(kSoftVariance);
    double sx = x + inset, sy = y + inset;
    RefineFraction(soft, softFrame, gains, sx, sy, progress, &softNoise, true);
    x = sx - inset;
    y = sy - inset;
}

// A frame is taken as turned where its turn moves its centre's place by at least kTurnMoves (a third of
// the placement's tolerance) and the turn stands matching::kTurnErrors of its errors from none: the turn of a
// compact light (a planet) far from the frame's centre is little known, and the reads at a fraction of a
// pixel that differs from pixel to pixel lean its fit (unturned planets come out turned by up to two of
// their errors). (Judged on the first generator's planets. On the second's 600 nights unturned frames come
// out turned by up to 19 errors: of 134 refinements of unturned frames whose unturned place lay within the
// tolerance, 14 were taken as turned (3.1 - 19.3 errors), 5 frames then outside it, #158, #239, #279, #341
// and #554; truly turned frames stood 5.2 - 1,274 errors from none.)
constexpr double kTurnMoves = 0.05;

// The place of a frame its light alone places, from the whole offset in place, on softened copies of the
// reference (soft) and the frame by RefineByGradient (their clipped pixels, matching::ClippedMask,
// refClipped and frameClipped): unturned, and where a
// turn moves its centre's place by more than kTurnMoves, turned about its centre; ratio receives how far
// the pictures lie apart there (ApartRatio, from their noise maps).
bool RefineByLight(const CVelImage& soft, const CVelImage& frame, const NoiseMaps& refNoise, const NoiseMaps& frameNoise,
                   const std::vector<unsigned char>& refClipped, const std::vector<unsigned char>& frameClipped,
                   LightPlace& place, double& ratio)
{
    int inset = 0;
    const CVelImage softFrame = SoftenedFrame(frame, inset);
    LightPlace still = place;
    still.x += inset;
    still.y += inset;
    still.turn = 0.0;
    if (!RefineByGradient(soft, softFrame, refNoise, frameNoise, kSoftVariance, inset, refClipped, frameClipped, false, still))
        return false;
    // (the turned light's best unturned place lies off its centre's by up to the turn times the light's
    // distance from the centre: a turn that moves the centre further than kMostTravel from where the frame
    // unturned settled stands only where it explains the pictures better than none, its robust error the
    // smaller. Judged on the second generator's first 200 nights: a Moon's limb turned 0.49 degree settled
    // unturned 3.4 px off its centre's place, robust error 0.094 px, and turned at it, 0.004 px; an unturned
    // star field's turned fit went 1.5 px off with a robust error of 0.12 px against the unturned 0.002 px.
    // Checked on the first generator's 1,000 nights: none misplaced or required left out.)
    LightPlace turned = still;
    const bool turns =
        RefineByGradient(soft, softFrame, refNoise, frameNoise, kSoftVariance, inset, refClipped, frameClipped, true, turned) &&
        std::hypot(turned.x - still.x, turned.y - still.y) > kTurnMoves &&
        (std::max(std::fabs(turned.x - still.x), std::fabs(turned.y - still.y)) <= kMostTravel || turned.robust < still.robust) &&
        std::fabs(turned.turn) > matching::kTurnErrors * turned.turnError;
    place = turns ? turned : still;
    ratio = ApartRatio(soft, softFrame, place.x, place.y, place.turn, refNoise, frameNoise, kSoftVariance, inset, refClipped,
                       frameClipped);
    place.x -= inset;
    place.y -= inset;
    return true;
}


// A chip whose fixed pattern covers at least this part of it shows one: its points may pass for stars.
// (Judged on the first generator's chips; on the second's 600 nights 130 of the 402 frames of chips up to
// 1 % hot show one, and 17 of the 145 of denser chips do not.)
constexpr double kPatternShown = 0.0025;
// A frame placed by its light where the chips meet needs at least this many blocks of the reference's
// noise map made noisy by extended light (a planet of radius 15 px covers one of 32 x 32 px). (Judged on
// the first generator's smallest planets, checked on the second's 600 nights, planets of 8 - 60 px, by
// their table's tally with it in force.)
constexpr int kLeastBrightBlocks = 1;

// A frame is placed only where this part of its side at the least overlaps the reference (the
// verification's own least overlap); a star field's frame placed nowhere within the square is looked for
// by its stars' pairs beyond it as far as that.
constexpr double kLeastOverlapPart = matching::kLeastOverlapSide;
// A chip whose fixed pattern (the defects of the reference that the frame shows at the same places too)
// covers more than this part of it is dense: its pattern's own dip where the chips meet outweighs the
// stars. Chips with up to 1 % of their pixels hot show 1.15 % at the most (the defects' boxes hold a
// few of their cold neighbours): none of them is taken as dense. (Judged on the first generator's chips;
// checked on the second's 600 nights, whose chips up to 1 % hot show at most 0.97 % over 402 frames.)
constexpr double kDenseCover = 0.015;
// Stars found on blocks (MatchingProfile.h) judge a frame placed by its light where their shift from it
// is at most kBlockStarsApart times its standard error and that error at most kBlockStarsError (px): out
// of focus rings measured on blocks of 3 - 5 px place a frame to 0.1 - 0.2 px, the light's refinement to
// a few hundredths, and a place a pixel over (the chip's pattern) lies five errors or more from them.
// (Judged on the second generator's first 200 nights, its ring fields on blocks of 3 - 4 px whose stars
// lay 0.11 - 0.36 px from the light's place with errors of 0.11 - 0.21 px, the light's place 0.01 - 0.02 px
// from the truth; checked on the first generator's 1,000 nights, none misplaced.)
constexpr double kBlockStarsError = 0.25;
constexpr double kBlockStarsApart = 2.0;
// Moves (x, y) onto the stars a check found, looking for them again where their turn puts them, until they
// lie where it puts them; false where they stop placing the frame on the way (placing) or never settle.
template <class Look, class Placing>
bool SettleOnStars(matching::StarCheck& check, double& x, double& y, Look look, Placing placing)
{
    for (int round = 0; round < 4 && std::hypot(check.dx, check.dy) > matching::kStarsSettled; ++round) {
        x -= check.dx;
        y -= check.dy;
        check = look(x, y, check.turn);
        if (!placing(check)) return false;
    }
    if (std::hypot(check.dx, check.dy) > matching::kStarsPlaced) return false;
    x -= check.dx;
    y -= check.dy;
    return true;
}

// A frame is first placed on its plain picture only where the square holds at most this part of its
// pixels in offsets (see MatchRun::OnPlainFrame).
constexpr double kPlainSearchPart = 1.0 / 16.0;
// A wider square's landscape costs several times the rest of a star field's match (a gap of 3000 on
// 512 px frames: a million offsets, as many as the frame's pixels). The stars' pairs put such a frame
// where its stars lie within kStarsNear of their offset, and the least value lies within a pixel or two
// of the stars' place (a frame turned half a degree): on the generated star fields of every kind at gaps
// of 500 and 3000 it lay at most 3 offsets from the pairs' offset (mostly one: their count keeps the
// first of two neighbours that tie). The landscape is first made only within this many offsets of it,
// one more; where its least value falls on the edge of those (a trail across the reference draws it
// along the trail), or the stars do not place the frame from there, the whole square is searched. (The
// fields measured were the first generator's; checked on the second's 600 nights, gaps of up to 3000, by
// their table's tally with it in force.)
constexpr int kPairedReach = 4;

// A square of fewer offsets than this (a gap under 24) holds too few away from a place's hill to verify it
// there (MatchingVerify.h): the verification looks at the offsets within kVerifyHalf of the place.
constexpr int kVerifiedOffsets = 625;
constexpr int kVerifyHalf = 12;
constexpr int kVerifyMost = 160;

// A place within kOnChipPlace of the frame's chip place (where the chips' patterns meet; (0, 0) for a frame
// read where the reference was) is one the pattern's dip makes: it puts a frame there within a few
// hundredths (seven frames of the second generated table's first 200 nights, readout windows and frames
// read a pixel over: at most 0.04 px). Such a place stands, whatever search proposed it, only where the
// frame without the pattern's points still places it there (StandsWithoutPattern): the likeness's top of
// the square about it lies within a pixel of it (a turned frame's whole offsets peak a pixel off: the first
// table's #232, unmoved and turned 0.49 degree, at (-1, 1)), and it stands above every place away from its
// hill (a score above 0, and the verification's margin where that is higher). Judged on the second table's
// first 200 nights: its frames truly at their chip place scored 2.0 - 228 (unmoved: #21, #24, #46, #49, #86,
// #98, #127, #136), those placed there wrongly -1.4 and -0.8 (#65, #101, beyond the reach) or had their top
// 2 - 17 px away (#79, #84, #139, #187: the sky's light beside the pattern's); checked on the first table's
// 1,000 nights (its unmoved frames under clouds, whose light the clouds draw away, #12 and #232, scored 141
// and 71; its lowest right place 2.7, #630), none left out so. The pattern's points here are its wider
// clusters and faint points too (PatternPointsAt given the reference's stars): #10 of the second table, a
// frame beyond the reach on a chip of faint clusters up to 3 x 3, scored 5.1 at (0, 0) with its hot pixels
// and small clusters only taken out, 3.7 with its wider clusters too, and is refused with its faint ones.
// "Within a pixel" does not tell a frame at its chip place from one whose content lies a pixel or two beside
// it (the second table's #243, #356, #366: 0.7 - 1.9 px off): the frame without the pattern's points is
// refined by its light from the best offset about the place, or about the likeness's top where that lies
// within kBesideChipPlace of it. Where the light places it as a light placement must (RefineByLight within
// kSearchPrecision and kMatchNoise) away from the chip place, the frame goes there (then verified as any
// place); where it refines within kSearchPrecision away from the chip place but the pictures lie apart by
// more than kMatchNoise there, or less surely but more than kElsewhereErrors of its robust errors beyond
// kOnChipPlace away, its content does not lie at the chip place and it is left out; else the likeness's
// top judges as before (an unmoved field of undersampled stars, #308, refines at its chip place 5.2 noise
// apart: the filling took its stars' peaks). Judged on the second table's 600 nights: #356 and #366 go to
// their light's place (within 0.01 px); #243's light refines 0.93 px off with a robust error of 0.031 px
// (22 of them beyond kOnChipPlace, just less sure than a placement needs: left out), #203's 0.41 px off,
// 4.8 noise apart (left out). Checked on the first table's 1,000 nights: its unmoved frames under clouds
// and a trail, placed by their stars, refine 0.0 - 0.48 px off (#239: 0.48 px, 6.1 robust errors beyond
// kOnChipPlace; #886: 24.9 noise apart with a robust error of 0.10 px) and keep their places.
constexpr double kOnChipPlace = 0.25;
// A chip whose mapped pattern covers at most this part of it: what the map leaves of its pattern does not
// place a frame at its chip place by the light. (Judged on the second generated table's nights as lists of
// six: an unmoved ring-star frame, #136, its map 0.59 % of the chip, placed there right; a planet on a chip
// of 9.4 % hot pixels, #291, its map 3.6 %, put there 5 px off. The bound is the tables' sparse chip, where
// the rules require a frame placed.)
constexpr double kMappedSparse = 0.01;
constexpr int kBesideChipPlace = 2;
constexpr double kElsewhereErrors = 10.0;

// Whether a least value where the chips meet that is no longer a clear dip without the pattern's points
// leaves the frame out. Off: frames under clouds of the first generated table within a pixel of (0, 0)
// (#172, #232, #672, #679, #772) lose their clear dip too and were left out; the verification of every
// place is to judge them.
constexpr bool kJudgePatternDip = false;

// A star tells where a frame placed by its light lies only where the frame would show it at least
// kTellingNoise times its noise: twice the least light (three times the noise) a star looked for must show
// not to be missing, so that the frame's noise alone never makes a star that is there look missing.
// (Judged on the second generator's first 200 nights: its Moon night #103, placed by its light within
// 0.01 px, was left out for two of the reference's three stars of 3 - 5 times a frame's noise, and no
// night placed before changes; checked on the first generator's whole table of 1,000 nights, none
// misplaced or required left out.)
constexpr double kTellingNoise = 6.0;

// A place the stars handed to the light (ByLight) stands where they lie within this many of their shift's
// standard errors of it. (Judged on the second generator's first 200 nights: planets #159 and #189, whose
// moons lay 0.06 and 0.01 px from their light's place with errors of 0.05 px, placed 0.08 and 0.004 px
// from their truth; a planet on a readout window, #93, whose moons lay 0.37 px off with an error of
// 0.063 px (six errors), its light 0.28 px off its truth. Checked on the first generator's 1,000 nights:
// two turned frames of one bright star's bloom, #431 and #531, their stars seven and six errors off the
// light drawn 0.53 and 0.30 px off by the bloom, are left out; none misplaced or required left out.)
constexpr double kHandedErrors = 3.0;

// Stars that lie on a place its light gives within this many of their shift's standard errors keep it, whatever
// else of the reference the frame lacks there. (Judged on the second generator's first 200 nights: planet
// #129, placed by its light 0.01 px from its truth, three of its moons on it 0.057 px off with an error of
// 0.022 px, eight further points of the reference's without light in the frame; no night of either
// generator that the rule of the missing ones left out is placed wrongly without it: the second's #8,
// #74, #125, #180, the first's #14, #290, #430, #477, #594.)
constexpr double kStarsOnErrors = 3.0;

// Whether the stars at a frame placed by its light (the check of its stars there) tell that it lies
// elsewhere: three or more were looked for and most of them show no light where the place puts them (the
// light followed what the frames share at the same chip places, and the sky lies elsewhere; one or two
// may be a knot of a nebula or a crater's rim that the sky about it hides); or two or
// more of them, most of those found, agree on a place further than three of their errors from it and
// kStarsStand where they are many, kFewStarsNear where few (an amplifier's glow drew the search; of a few
// stars one may be what the cleaning left of the chip's pattern). One star alone, or stars that do not agree among
// themselves, may be a nebula's slope or a star cut by the frame's edge: the light stands.
bool StarsElsewhere(const matching::StarCheck& c)
{
    if (!c.judged) return false;
    // (three or more found that lie on the place, within kStarsOnErrors of their shift's error and
    // kFewStarsNear, keep it: the reference's points the frame does not show there are not the sky's)
    const double shift = std::hypot(c.dx, c.dy);
    if (c.agreeing >= matching::kLeastStars && shift <= kStarsOnErrors * c.error && shift <= matching::kFewStarsNear)
        return false;
    if (c.compared >= matching::kLeastStars && 2 * c.missing > c.compared) return true;
    const double near = c.agreeing >= matching::kStarsPlacingCount ? matching::kStarsStand : matching::kFewStarsNear;
    return c.agreeing >= 2 && 2 * c.agreeing >= c.found && 2 * c.agreeing >= c.compared &&
           std::hypot(c.dx, c.dy) > std::max(near, 3.0 * c.error);
}

// The frame turned back by turn (radians, the stars' fit's sense: the reference's star q from the frame's
// centre shows in the frame at q turned by turn) about its centre, bilinear; what falls outside it takes
// the nearest edge sample.
CVelImage TurnedBack(const CVelImage& frame, double turn)
{
    CVelImage back(frame);
    const int w = frame.GetWidth(), h = frame.GetHeight();
    if (w < 2 || h < 2) return back;
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, c = std::cos(turn), s = std::sin(turn);
    for (int p = 0; p < frame.GetPlanes(); ++p)
        PoolFor(0, h, 16, [&](int y) {
            float* out = back.GetRowAdr(y, p);
            for (int x = 0; x < w; ++x) {
                // (where the turn put what the reference shows at (x, y))
                const double ux = x - cx, uy = y - cy;
                const double fx = std::clamp(cx + c * ux - s * uy, 0.0, w - 1.0);
                const double fy = std::clamp(cy + s * ux + c * uy, 0.0, h - 1.0);
                const int x0 = std::min(static_cast<int>(fx), w - 2), y0 = std::min(static_cast<int>(fy), h - 2);
                const double gx = fx - x0, gy = fy - y0;
                const float* r0 = frame.GetRowAdr(y0, p);
                const float* r1 = frame.GetRowAdr(y0 + 1, p);
                out[x] = static_cast<float>((1.0 - gy) * ((1.0 - gx) * r0[x0] + gx * r0[x0 + 1]) +
                                            gy * ((1.0 - gx) * r1[x0] + gx * r1[x0 + 1]));
            }
        }, h >= kParallelRows);
    return back;
}

// One match of a frame onto a run's reference (CImgMatching::Match).
class MatchRun {
public:
    MatchRun(matching::ReferenceStore& store, const CVelImage& templ, const CVelImage& picture, double guessX,
             double guessY, int maxGap, bool subpixel, CVelImage* progress,
             const std::vector<unsigned char>* patternMap = nullptr)
        : m_Store(store), m_Ref(store.image), m_Picture(picture), m_Templ(templ), m_Subpixel(subpixel), m_Progress(progress),
          m_PatternMap(patternMap && !patternMap->empty() ? patternMap : nullptr)
    {
        // (a frame of the reference's size comes from the same chip: its defects lie where the reference's do)
        m_SameChip = templ.GetWidth() == picture.GetWidth() && templ.GetHeight() == picture.GetHeight();
        // The reach is half the gap either way; the square searched goes one offset beyond it, so that a
        // frame anywhere within the reach has its best inside and one beyond it has its best on the edge.
        const int half = std::max(maxGap, 0) / 2;
        m_Square = Square{static_cast<int>(guessX - half) - 1, static_cast<int>(guessY - half) - 1,
                          static_cast<int>(guessX + half) + 1, static_cast<int>(guessY + half) + 1, templ.GetWidth(),
                          templ.GetHeight()};
        // Offsets where the pictures do not overlap by a pixel hold nothing: a square reaching beyond them (a
        // gap of 3000 on pictures of 500 px, nine times the offsets they can overlap at) is searched only
        // where they overlap (the edge it gets there is no frame's best: an overlap of a pixel's width).
        Square within = m_Square;
        within.x0 = std::max(within.x0, 1 - within.tw);
        within.y0 = std::max(within.y0, 1 - within.th);
        within.x1 = std::min(within.x1, picture.GetWidth() - 1);
        within.y1 = std::min(within.y1, picture.GetHeight() - 1);
        if (within.x0 <= within.x1 && within.y0 <= within.y1) m_Square = within;
    }

    // Where the frame lies (placeX, placeY) or why it is left out.
    MatchOutcome Place();

    double placeX = 0.0, placeY = 0.0;

private:
    enum class Found { kPlaced, kBeyond, kUnclear };
    // The frame placed on the frame as it is, its stars fitted where the reference's put them: where many
    // agree closely far from where the chips meet (see Place). False leaves it to the cleaned copies.
    bool OnPlainFrame();
    // Whether the frame at (x, y) overlaps the reference by less than kLeastOverlapPart of its side.
    bool OnSliver(double x, double y) const
    {
        const auto overlap = [](double at, int own, int other) {
            return std::min(at + own, static_cast<double>(other)) - std::max(at, 0.0);
        };
        return overlap(x, m_Templ.GetWidth(), m_Ref.GetWidth()) < kLeastOverlapPart * m_Templ.GetWidth() ||
               overlap(y, m_Templ.GetHeight(), m_Ref.GetHeight()) < kLeastOverlapPart * m_Templ.GetHeight();
    }
    // The frame's own cleaned copy: what no star makes never draws the frame anywhere.
    void Clean()
    {
        if (!m_SameChip) {
            // (a readout window: where the pattern's points place it on the reference's chip, it is cleaned
            // again with the reference's defects at their places on it)
            matching::CleanForMatching(m_Templ, kPlanesMost, m_Frame, m_Store.flattened, nullptr, &m_FrameDefects);
            m_Chip = matching::WindowChipPlace(m_Picture, m_Store.defects, m_Templ, m_FrameDefects, m_Store.starPlane);
            m_SameChip = m_Chip.known;
        }
        if (m_SameChip)
            matching::CleanForMatching(m_Templ, kPlanesMost, m_Frame, m_Store.flattened, &RefDefectsOnFrame(),
                                       &m_FrameDefects, &m_Standing);
        // (the chip's pattern mapped from the run's list, at the frame's chip place: the reference's copy is
        // without it already)
        // (what the filling took from each pixel kept, see StandsWithoutPattern)
        if (m_SameChip && m_PatternMap && matching::FillStill(m_Frame, *m_PatternMap, m_Ref.GetWidth(), m_Chip, &m_MapFilled) > 0)
            for (auto& [at, value] : m_MapFilled) value -= PixelAt(m_Frame, at);
        // (with the reference's sky where that was fitted; the frame's own kept for the refinement, see
        // ByLight)
        if (!m_Store.sky.empty()) {
            const matching::SkySurfaces own = matching::FitSky(m_Frame, kPlanesMost);
            if (std::any_of(own.begin(), own.end(), [](const matching::SkySurface& k) { return k.fitted; }) ||
                std::any_of(m_Store.sky.begin(), m_Store.sky.end(), [](const matching::SkySurface& k) { return k.fitted; })) {
                m_OwnSky = m_Frame;
                matching::TakeOutSky(m_Frame, own, m_Store.sky);
            }
        }
        // (the map's points are the chip's pattern too: the frame shows at least as much of it as the map)
        m_Pattern = m_SameChip ? std::max(matching::Cover(m_Standing, m_Frame.GetWidth(), m_Frame.GetHeight()), MapCover()) : 0.0;
        m_Dense = m_Pattern > kDenseCover;
    }
    // The frame placed by its light alone (the search's least value, refined).
    // beyondStars: only where the light beyond the reference's stars places it (a planet with its moons,
    // not a field of a few stars).
    Found ByLight(bool beyondStars = false);
    // The frame placed by its light once its stars (with those the map of the chip's pattern took out of
    // the reference's) did not place it.
    Found LightAfterStars();
    // ByLight's steps. Whether the light beyond the reference's stars places the frame at the square's
    // middle at all.
    bool LightBeyondStarsPlaces(const NoiseMaps& frameNoise);
    // The whole offset (wx, wy) the light's least value gives (from the search's), or the one the stars
    // handed on (handed), and whether it lies inside the square.
    Placed WholeOffsetByLight(int& wx, int& wy, bool& handed);
    // The place refined from (wx, wy) to fractions (bestX, bestY), with its turn where the fit took one
    // (the stars' fit's sense, TurnedBack); false where the light does not place the frame so, refused
    // then why.
    bool RefinedByLight(const NoiseMaps& frameNoise, int wx, int wy, bool noiseless, double& bestX, double& bestY,
                        double& turn, Found& refused);
    // Whether the light places the frame where the chips meet, at (wx, wy), by more than the chip's own.
    bool LightPlacesWhereChipsMeet(const NoiseMaps& frameNoise, int wx, int wy);
    // The frame placed by the reference's point stars.
    Found ByStars();
    // Where the stars do not lie near the search's offset (wx, wy): the next offset where they do, its
    // check into check; false where none is.
    bool StarsNearElsewhere(int& wx, int& wy, matching::StarCheck& check);
    // The same, the landscape made only about where the stars' pairs put the frame (see kPairedReach).
    Found WherePaired();
    // Place's steps. The gains of the pictures (and the square's sums where the search starts with them),
    // the masks of both pictures' defects and the pictures the stars are fitted on, the reference's stars.
    void PrepareStars(bool pairedFirst);
    // The least value over every whole offset of the square; false where that already tells the outcome.
    bool SearchSquare(bool pairedFirst, int wholeSteps, MatchOutcome& outcome);
    // The frame placed by its light or its stars (whichever the picture holds more in first), into found.
    void ByLightAndStars(bool lightFirst, bool starsJudge, Found& found, bool& lightBeyond, bool& placedByStars);
    // Whether the place found (placeX, placeY) stands: never the chip's pattern, nor a sliver of an
    // overlap, and verified.
    MatchOutcome Judged(bool placedByStars);
    // Whether the square holds more than kPlainSearchPart of the frame's pixels in offsets.
    bool Wide() const
    {
        return static_cast<double>(m_Square.Columns()) * m_Square.Rows() >
               kPlainSearchPart * m_Templ.GetWidth() * m_Templ.GetHeight();
    }
    // The verification of the place (x, y) (MatchingVerify.h) on the cleaned copies' landscape of the
    // whole square (made here where the search made it only about the stars' pairs), or, on a square too
    // small to verify on, of the offsets about it; a place beyond the square is judged at the square's
    // offset next to it.
    matching::Verification Verified(double x, double y);
    // Whether the frame's place, where its stars' pairs put it, lies beyond the square (there into
    // m_BeyondX, m_BeyondY).
    bool StarsBeyond();
    // The same on a square of its own, half offsets each way about the place (VerifiedOn), wider where
    // the place's hill asks for it.
    matching::Verification VerifiedAround(double x, double y, int half, const CVelImage* frame = nullptr);
    matching::Verification VerifiedOn(double x, double y, int half, const CVelImage* frame = nullptr);
    // matching::Judged and matching::Verify where the chips meet at the frame's chip place (a readout
    // window's pattern meets the reference's about its own offset and along the axes through it).
    bool JudgedOnChip(double x, double y) const { return matching::Judged(x - m_Chip.x, y - m_Chip.y, m_SameChip); }
    matching::Verification VerifyOnChip(const Square& s, const std::vector<double>& likeness, double x, double y,
                                        bool sameChip) const
    {
        const Square onChip{s.x0 - m_Chip.x, s.y0 - m_Chip.y, s.x1 - m_Chip.x, s.y1 - m_Chip.y, s.tw, s.th};
        matching::Verification v = matching::Verify(onChip, likeness, x - m_Chip.x, y - m_Chip.y, sameChip);
        v.rivalX += m_Chip.x;
        v.rivalY += m_Chip.y;
        return v;
    }
    // Whether a place at the frame's chip place stands on the frame without the pattern's points: there
    // only the sky's light can make it beat every other place (see kOnChipPlace); where that light places
    // the frame a pixel or two beside it, (x, y) is moved there.
    // With lightDecides (what placed it there may be the chip's pattern), only the light without the points
    // places it, only at the chip place, and only where the light with them places it there too
    // (LightPlacesWhereChipsMeet).
    bool StandsWithoutPattern(double& x, double& y, bool lightDecides = false);
    // Whether the frame's stars place it at (x, y) as closely as stars that place a frame themselves do,
    // and lie off the light's place (bx, by) by more than kStarsOnErrors of their shift's error.
    bool StarsKeepTheirPlace(double x, double y, double bx, double by) const;
    // Whether the frame's own stars stand still on the points both pictures show at its chip place (still,
    // PatternPointsAt's mask), within near of the place (x, y): see matching::kStarsStandStill. The stars
    // off the points judge only where the frame shows them: judged on guided series (GuidedNight: 20 - 100
    // stars of FWHM 1.0 - 3 px, gaussian and elongated, chips 0 - 1 % hot, drifts 0 - 0.3 px; 292 of their
    // 324 frames placed, none off its truth, against 182 when the cleaned frame's missing stars refused the
    // place), checked on the wide table's 600 nights (none placed off its truth) and the first table's 1,000.
    bool StarsStandStill(const std::vector<unsigned char>& still, double x, double y, double near = kOnChipPlace) const
    {
        std::vector<matching::PointStar> off;
        if (!matching::StillStarsOnMask(m_RefStars, m_Frame, still, m_Ref.GetWidth(), m_Chip, &off)) return false;
        // (those off them are the fainter: only those the frame would show clearly judge, see kTellingNoise)
        const std::vector<matching::PointStar> moving = ClearlyShown(off);
        if (moving.size() < static_cast<size_t>(matching::kLeastStars)) return true;
        // (on the frame as given: its cleaning may take a sharp star's core that the reference's kept)
        static const std::vector<unsigned char> none;
        // (its noise read only where its own pixels are looked at: stars found on blocks are looked for there)
        const double givenNoise = m_Store.starBin == 1 ? matching::NoiseOf(m_Templ, m_StarPlane) : 0.0;
        const matching::StarPicture given{m_Templ, m_StarPlane, givenNoise, none};
        const matching::StarCheck c = matching::CheckStars(moving, m_Store.starBin == 1 ? given : *m_FramePicture, x, y,
                                                           m_StarGain, matching::kLeastStars);
        // (judged by those the frame shows as stars about where the place puts them; fewer than kLeastStars
        // found are too few to judge, unless most of those looked for are missing)
        if (!c.judged) return true;
        if (c.found < matching::kLeastStars) return 2 * c.missing <= c.compared;
        return 2 * c.agreeing > c.found && std::hypot(c.dx, c.dy) <= near;
    }
    // Whether (x, y) lies at the chip place and the frame's own stars stand still there on the points both
    // pictures show (StarsStandStill): an unmoved frame of sharp stars, whose stars the points hold.
    bool OwnStarsStandStill(double x, double y)
    {
        if (!OnChipPlace(x, y)) return false;
        const std::vector<unsigned char> still =
            matching::PatternPointsAt(m_Ref, m_Frame, m_Store.Noise(), matching::NoiseMapsOf(m_Frame, kPlanesMost), m_Chip);
        return StarsStandStill(still, x, y);
    }
    // What the light of the frame without the pattern's points (frame, the points still) says, refined to
    // fractions from the whole offset (wx, wy) (into (bx, by)): it places the frame there as a
    // light placement does, or less surely but clearly away from the chip place, or nothing clear.
    enum class LightSays { kPlaces, kElsewhere, kUnclear };
    LightSays LightWithoutPattern(CVelImage& frame, const std::vector<unsigned char>& still, const NoiseMaps& frameNoise,
                                  int wx, int wy, double& bx, double& by);
    // Why a frame the verification refused is left out.
    MatchOutcome Refused(const matching::Verification& v) const
    {
        return v.verdict == matching::Verdict::kPatternOutweighs || m_Dense ? MatchOutcome::kFixedPattern
                                                                             : MatchOutcome::kNotPlaced;
    }
    // Whether kLeastStars or more of the telling stars (TellingStars), more than half of those looked for,
    // lie on the place (x, y) within kStarsOnErrors of their shift's error and kFewStarsNear.
    bool StarsLieOn(double x, double y) const
    {
        const matching::StarCheck c = matching::CheckStars(TellingStars(), *m_FramePicture, x, y, m_StarGain, 1);
        const double shift = std::hypot(c.dx, c.dy);
        return c.judged && c.agreeing >= matching::kLeastStars && 2 * c.agreeing > c.compared &&
               shift <= kStarsOnErrors * c.error && shift <= matching::kFewStarsNear;
    }
    // The reference's stars that can tell a place its light gives from another (StarsElsewhere): those the
    // frame would show clearly (at least kTellingNoise times its noise) and, on one chip, not those the
    // frame shows at their own chip places (the chip's pattern, which no place of the sky explains).
    std::vector<matching::PointStar> TellingStars() const
    {
        std::vector<matching::PointStar> moving =
            m_SameChip ? matching::MovingStarsAt(m_RefStars, *m_FramePicture, m_StarGain, m_Chip) : m_RefStars;
        // (nor, on one chip, the copies of its points that a reference stacked from its frames holds at the
        // stack's offsets, MatchingStackPoints.h: the frame's points are its own defects and those of the
        // reference's it shows too)
        const size_t plane = static_cast<size_t>(m_StarPlane);
        if (m_SameChip && plane < m_FrameDefects.size()) {
            std::vector<matching::DefectBox> points = m_FrameDefects[plane];
            if (plane < m_Standing.size()) points.insert(points.end(), m_Standing[plane].begin(), m_Standing[plane].end());
            moving = matching::WithoutStackedPoints(moving, points, m_Chip.x, m_Chip.y);
        }
        return ClearlyShown(moving);
    }
    // Whether the telling stars lie elsewhere than (x, y) (StarsElsewhere), both all of them and those off
    // the frame's own defects at their chip places: the chip's points that the frame's cleaning took out and
    // the reference's kept are missing wherever the frame lies (hot clusters on out-of-focus stars' rings:
    // a guided series of rings of 6 px on a chip of 1 % hot pixels, three of the reference's clusters missing
    // in every frame, was left out; taking them out of the telling stars altogether left out a Moon frame,
    // #590 of the first table, whose one found star on such a point keeps the missing ones to half).
    bool TellingStarsElsewhere(double x, double y) const
    {
        const std::vector<matching::PointStar> telling = TellingStars();
        if (!StarsElsewhere(matching::CheckStars(telling, *m_FramePicture, x, y, m_StarGain, 1))) return false;
        const size_t plane = static_cast<size_t>(m_StarPlane);
        if (!m_SameChip || plane >= m_FrameDefects.size()) return true;
        const std::vector<matching::PointStar> off = matching::WithoutPointsAt(telling, m_FrameDefects[plane], m_Chip.x, m_Chip.y);
        return off.size() == telling.size() || StarsElsewhere(matching::CheckStars(off, *m_FramePicture, x, y, m_StarGain, 1));
    }
    // Of the stars, those the frame would show clearly: at least kTellingNoise times its noise.
    std::vector<matching::PointStar> ClearlyShown(const std::vector<matching::PointStar>& stars) const
    {
        std::vector<matching::PointStar> shown;
        const double least = kTellingNoise * m_FramePicture->noise * m_StarGain;
        for (const matching::PointStar& st : stars)
            if (st.height >= least) shown.push_back(st);
        return shown;
    }
    matching::StarCheck CheckAt(double ox, double oy, int least = matching::kLeastStars, double turn = 0.0) const
    {
        return matching::CheckStars(m_RefStars, *m_FramePicture, ox, oy, m_StarGain, least, turn);
    }
    bool Near(const matching::StarCheck& c) const
    {
        return AgreeOnChip(c) && std::hypot(c.dx, c.dy) <= matching::kStarsNear;
    }
    // matching::Agree, where the chips meet being the frame's chip place.
    bool AgreeOnChip(const matching::StarCheck& c) const
    {
        matching::StarCheck onChip = c;
        onChip.x -= m_Chip.x;
        onChip.y -= m_Chip.y;
        return matching::Agree(onChip, m_SameChip);
    }
    // Where the chips meet: a frame placed there falls on the reference with its chip's pattern on the
    // reference's (unmoved, for a frame read where the reference was).
    bool ChipsMeet(double ox, double oy) const
    {
        return m_SameChip && std::max(std::fabs(ox - m_Chip.x), std::fabs(oy - m_Chip.y)) <= matching::kChipsMeet;
    }
    // What the frame shows at the same chip places as the reference (matching::PatternPointsAt on the
    // cleaned copies: what their cleaning left of the chip's pattern) taken out of the frame's copy, so
    // that it no longer meets the reference's where the chips meet; false where the frame shows none.
    // (was: the pixels taken out, with their values, for matching::PutBack)
    bool TakeOutStillPattern(matching::FilledPixels& was, std::vector<unsigned char>& still)
    {
        const NoiseMaps frameNoise = matching::NoiseMapsOf(m_Frame, kPlanesMost);
        still = matching::PatternPointsAt(m_Ref, m_Frame, m_Store.Noise(), frameNoise, m_Chip);
        // (the frame's own stars standing still on them, within a pixel of the search's whole offset (a frame
        // moved 0.3 px has its stars 0.3 px from it), are not the pattern: without them what is left, their
        // flanks, would lead the search anywhere; see StarsStandStill)
        if (StarsStandStill(still, m_BestX, m_BestY, 1.0)) return false;
        return matching::FillStill(m_Frame, still, m_Ref.GetWidth(), m_Chip, &was) > 0;
    }
    // Whether (x, y) lies at the chip place itself, where the pattern's dip puts a frame (kOnChipPlace).
    // Whether the run's map of the chip's pattern covers at most kMappedSparse of the chip.
    bool MappedSparsely() const { return m_PatternMap && MapCover() <= kMappedSparse; }
    // The part of the chip the run's map of its pattern covers (0 without one).
    double MapCover() const
    {
        if (!m_PatternMap || m_PatternMap->empty()) return 0.0;
        const size_t marked = static_cast<size_t>(std::count(m_PatternMap->begin(), m_PatternMap->end(), 1));
        return static_cast<double>(marked) / static_cast<double>(m_PatternMap->size());
    }
    static float& PixelAt(CVelImage& image, size_t at)
    {
        const size_t w = static_cast<size_t>(image.GetWidth()), plane = w * static_cast<size_t>(image.GetHeight());
        return image.GetRowAdr(static_cast<int>(at % plane / w), static_cast<int>(at / plane))[at % plane % w];
    }
    // The frame's half diagonal: how far its corners lie from its centre.
    double Corner() const { return std::hypot(m_Templ.GetWidth(), m_Templ.GetHeight()) / 2.0; }
    bool OnChipPlace(double x, double y) const
    {
        return m_SameChip && std::max(std::fabs(x - m_Chip.x), std::fabs(y - m_Chip.y)) <= kOnChipPlace;
    }
    // The search again on the frame without the pattern's points (TakeOutStillPattern), where its least
    // value lies where the chips meet: where it still lies there, the light places it there and the frame
    // stays as it was (a star field's unmoved frame keeps every pixel for its refinement); else it follows
    // the light elsewhere, on the frame without them.
    void SearchWithoutPattern()
    {
        // (the frame as it was kept as the pixels taken out: a copy of it would cost each matching thread
        // a whole picture more at once)
        matching::FilledPixels was;
        std::vector<unsigned char> still;
        if (!TakeOutStillPattern(was, still)) return;
        const Square& s = m_Square;
        SquareOfSums sums;
        sums.Make(m_Store, m_Frame, s);
        std::vector<double> landscape;
        int bx = 0, by = 0;
        const double best = FindWholeOf(m_Store, &m_Frame, s, m_Gains, bx, by, false, &landscape, &sums, m_Subpixel);
        if (!(best < kNoOverlap) || ChipsMeet(bx, by)) {
            // (still there: the light places it there where its dip stays clear, else the pattern's
            // points made it)
            m_PatternDip = kJudgePatternDip && best < kNoOverlap && !ClearDip(landscape, s.Columns(), bx - s.x0, by - s.y0, best);
            matching::PutBack(m_Frame, was);
            return;
        }
        // (elsewhere only where, with the points left out of both pictures, it explains the frame better than
        // the chip place does: the frame's own stars standing still on them are filled with the pattern where
        // they are too few to tell (StarsStandStill), and what the filling leaves, their flanks and the sky,
        // may lead the search anywhere)
        if (WholeValueOff(m_Ref, m_Frame, bx, by, m_Gains, still, m_Chip) >=
            WholeValueOff(m_Ref, m_Frame, m_Chip.x, m_Chip.y, m_Gains, still, m_Chip)) {
            matching::PutBack(m_Frame, was);
            return;
        }
        m_Sums = std::move(sums);
        m_Landscape = std::move(landscape);
        m_Best = best;
        m_BestX = bx;
        m_BestY = by;
    }
    // The reference's defects at their places on the frame, and the frame's on the reference.
    const matching::DefectBoxes& RefDefectsOnFrame()
    {
        if (m_Chip.x == 0 && m_Chip.y == 0) return m_Store.defects;
        if (m_RefDefectsMoved.empty()) m_RefDefectsMoved = matching::Shifted(m_Store.defects, -m_Chip.x, -m_Chip.y);
        return m_RefDefectsMoved;
    }
    matching::DefectBoxes FrameDefectsOnRef() const { return matching::Shifted(m_FrameDefects, m_Chip.x, m_Chip.y); }

    matching::ReferenceStore& m_Store;
    const CVelImage& m_Ref;  // the reference's cleaned copy
    const CVelImage& m_Picture;  // the reference and the frame as given
    const CVelImage& m_Templ;
    const bool m_Subpixel;
    CVelImage* const m_Progress;
    const std::vector<unsigned char>* const m_PatternMap;  // the run's map of the chip's pattern (or none)
    // The pixels of the frame's copy the map filled, each with what the filling took from it (its value
    // before less the filled one; the sky taken out later moves both alike).
    matching::FilledPixels m_MapFilled;
    CVelImage m_Frame;
    CVelImage m_OwnSky;  // the frame's cleaned copy with its own sky, where m_Frame holds the reference's
    matching::DefectBoxes m_FrameDefects;
    matching::DefectBoxes m_Standing;  // the reference's defects the frame shows too: the chip's pattern
    bool m_SameChip = false, m_Dense = false;
    bool m_PatternDip = false;         // the least value where the chips meet is the pattern's points' dip
    bool m_StandsFilling = false;      // the place stood without the pattern's points by a hill filling every square
    matching::ChipPlace m_Chip;  // where the frame lies on the reference's chip, where m_SameChip
    matching::DefectBoxes m_RefDefectsMoved;
    double m_Pattern = 0.0;  // the part of the chip its pattern covers
    Square m_Square;
    Square m_Searched;  // the offsets of the landscape: the square's, or those about the stars' pairs
    SquareOfSums m_Sums;
    double m_Gains[kPlanesMost] = {1.0, 1.0, 1.0};
    std::vector<double> m_Landscape;
    int m_BestX = 0, m_BestY = 0;  // the least value's offset
    double m_PlacedTurn = 0.0;  // the turn of what placed the frame (the stars' fit's sense, TurnedBack; radians)
    bool m_StarsNear = false;  // the stars lie near (m_NearX, m_NearY) but do not place the frame (ByStars)
    int m_NearX = 0, m_NearY = 0;
    double m_BeyondX = 0.0, m_BeyondY = 0.0;  // where a search found the frame beyond the reach
    double m_Best = kNoOverlap;
    // the stars
    int m_StarPlane = 0;
    double m_StarGain = 1.0;
    std::vector<unsigned char> m_FrameMask, m_RefMask;
    std::vector<matching::MeasuredStar> m_Measured;
    std::unique_ptr<matching::StarPicture> m_FramePicture;
    CVelImage m_FrameBlocks;  // the frame's star plane binned, where the reference's stars are (ReferenceStore::starBin)
    std::vector<matching::PointStar> m_RefStars;
};

MatchOutcome MatchRun::Place()
{
    const Square& s = m_Square;
    const int wholeSteps = s.Columns() * s.Rows();
    if (m_Progress) m_Progress->ShowProgressInit(TRUE, IDS_MATCHING, wholeSteps + (m_Subpixel ? 288 : 0));
    // (a frame of the reference's size is of its chip, read where the pattern's points put it)
    if (m_SameChip) m_Chip = matching::SameSizeChipPlace(m_Picture, m_Store.defects, m_Templ, m_Store.starPlane);
    if (OnPlainFrame()) return MatchOutcome::kPlaced;
    Clean();
    // (a picture of the Moon, a nebula, holds far more in its extended light than in what looks like
    // stars on it)
    const bool lightFirst = m_Store.lightPicture;
    // A star field's frame on a wide square: first where the stars' pairs put it (WherePaired).
    const bool pairedFirst = Wide() && !lightFirst && !m_Dense && m_Store.stars.size() >= matching::kStarField;
    PrepareStars(pairedFirst);
    const bool starsJudge = m_RefStars.size() >= static_cast<size_t>(matching::kLeastStars);
    Found found = Found::kUnclear;
    bool lightBeyond = false, placedByStars = false;
    if (pairedFirst && m_RefStars.size() >= matching::kStarField) {
        found = WherePaired();
        // (pairs of the pattern's points put the frame where the chips meet: the whole square judges there)
        if (found == Found::kPlaced && ChipsMeet(placeX, placeY) && m_Chip.agreeing >= matching::kPatternPointsAgreeing)
            found = Found::kUnclear;
        placedByStars = found == Found::kPlaced;
    }
    if (found != Found::kPlaced) {
        MatchOutcome outcome = MatchOutcome::kPlaced;
        if (!SearchSquare(pairedFirst, wholeSteps, outcome)) return outcome;
        ByLightAndStars(lightFirst, starsJudge, found, lightBeyond, placedByStars);
    }
    if (found == Found::kPlaced) return Judged(placedByStars);
    // Beyond the reach only where the place found there stands as a placed one does.
    if (found == Found::kBeyond || lightBeyond || (starsJudge && StarsBeyond())) {
        // (not within the pattern's reach of the chip place on a chip that shows one: there the chip's
        // pattern draws the search wherever the sky lies, and the verification tells it from the sky's
        // light no better than it does at the chip place (see kVerifiedMargin): unmoved copies of the second
        // generated table's Moon frames on chips of 2 - 10 % hot pixels, at a gap of 2, were named beyond
        // the reach, found a pixel or two beyond it)
        const bool patternReach = m_SameChip && std::max(std::fabs(m_BeyondX - m_Chip.x), std::fabs(m_BeyondY - m_Chip.y)) <=
                                                    matching::kPatternMeets;
        if (patternReach && m_Pattern >= kPatternShown) return MatchOutcome::kFixedPattern;
        const matching::Verification v = Verified(m_BeyondX, m_BeyondY);
        return v.verdict == matching::Verdict::kStands ? MatchOutcome::kBeyondReach : Refused(v);
    }
    return m_Dense ? MatchOutcome::kFixedPattern : MatchOutcome::kNotPlaced;
}

void MatchRun::PrepareStars(bool pairedFirst)
{
    const Square& s = m_Square;
    const int gainPlanes = m_Ref.IsColor() && m_Frame.IsColor() ? 3 : 1;
    if (pairedFirst) {
        // (the pictures' means without the square's sums, which it may not need)
        GainsOf(m_Ref, m_Frame, nullptr, nullptr, 0, m_Gains);
    } else {
        // One pass over each picture gives the means for the gains and the sums for the square.
        m_Sums.Make(m_Store, m_Frame, s);
        GainsOf(m_Ref, m_Frame, m_Sums.ref->mean, m_Sums.templ.mean, m_Sums.templ.planes, m_Gains);
    }
    // The stars: their places are fitted on both cleaned copies, what the cleaning filled in either left
    // out (where both come from one chip, one mask of both pictures' defects serves both).
    m_StarPlane = std::min(m_Store.starPlane, m_Frame.GetPlanes() - 1);
    m_StarGain = m_Gains[std::min(m_StarPlane, gainPlanes - 1)];
    m_FrameMask = matching::DefectMask(m_Frame.GetWidth(), m_Frame.GetHeight(), m_FrameDefects, m_StarPlane,
                                       m_SameChip ? &RefDefectsOnFrame() : nullptr);
    const bool chipUnmoved = m_SameChip && m_Chip.x == 0 && m_Chip.y == 0 && m_Ref.GetWidth() == m_Frame.GetWidth() &&
                             m_Ref.GetHeight() == m_Frame.GetHeight();
    const matching::DefectBoxes frameOnRef = m_SameChip && !chipUnmoved ? FrameDefectsOnRef() : matching::DefectBoxes{};
    if (!chipUnmoved)
        m_RefMask = matching::DefectMask(m_Ref.GetWidth(), m_Ref.GetHeight(), m_Store.defects, m_Store.starPlane,
                                         m_SameChip ? &frameOnRef : nullptr);
    if (m_Store.starBin > 1) {
        // (the stars as wide as the reference's are found on blocks of their width, as there)
        static const std::vector<unsigned char> none;
        m_FrameBlocks = matching::Binned(m_Frame, m_StarPlane, m_Store.starBin);
        m_FramePicture = std::make_unique<matching::StarPicture>(
            matching::StarPicture{m_FrameBlocks, 0, matching::NoiseOf(m_FrameBlocks, 0), none, &m_Measured});
        m_FramePicture->bin = m_Store.starBin;
    } else {
        m_FramePicture = std::make_unique<matching::StarPicture>(
            matching::StarPicture{m_Frame, m_StarPlane, matching::NoiseOf(m_Frame, m_StarPlane), m_FrameMask, &m_Measured});
    }
    // The reference's stars were fitted with its own defects left out; those by one of the frame's are
    // fitted again without them.
    const matching::StarPicture refPicture{m_Ref, m_Store.starPlane, m_Store.starNoise, chipUnmoved ? m_FrameMask : m_RefMask};
    m_RefStars = m_SameChip && m_Store.starBin == 1
                     ? matching::FitStarsBy(m_Store.stars, refPicture, chipUnmoved ? m_FrameDefects : frameOnRef, m_StarPlane)
                     : m_Store.stars;
    // (on a dense chip, those the frame shows at their own chip places are the pattern's)
    if (m_Dense) m_RefStars = matching::MovingStarsAt(m_RefStars, *m_FramePicture, m_StarGain, m_Chip);
}

bool MatchRun::SearchSquare(bool pairedFirst, int wholeSteps, MatchOutcome& outcome)
{
    const Square& s = m_Square;
    if (pairedFirst) m_Sums.Make(m_Store, m_Frame, s);
    // Every whole offset of the square: a star a pixel or two wide makes the squared difference dip
    // only within a pixel of the true offset, so a coarser grid can step over it and settle anywhere.
    m_Searched = s;
    m_Best = FindWholeOf(m_Store, &m_Frame, s, m_Gains, m_BestX, m_BestY, false, &m_Landscape, &m_Sums, m_Subpixel);
    if (m_Progress) m_Progress->ShowProgress(wholeSteps);
    if (!(m_Best < kNoOverlap)) {
        outcome = MatchOutcome::kBeyondReach;
        return false;
    }
    if (!m_Dense && ChipsMeet(m_BestX, m_BestY)) SearchWithoutPattern();
    if (m_PatternDip) {
        outcome = MatchOutcome::kFixedPattern;
        return false;
    }
    if (matching::ProbingEveryBest()) Verified(m_BestX, m_BestY);
    if (matching::ProbingChipsMeet() && m_SameChip) {
        const size_t before = matching::ProbeRecords();
        matching::ProbedChipsMeet(Verified(0.0, 0.0), before);
    }
    if (m_Dense) {
        // The chip's dense pattern dips the squared difference where the chips meet whatever the sky
        // does: the frame is looked for elsewhere, and never placed there.
        const int nx = s.Columns();
        m_Best = kNoOverlap;
        for (size_t k = 0; k < m_Landscape.size(); ++k) {
            const int ox = s.x0 + static_cast<int>(k) % nx, oy = s.y0 + static_cast<int>(k) / nx;
            if (ChipsMeet(ox, oy)) m_Landscape[k] = kNoOverlap;
            if (m_Landscape[k] < m_Best) {
                m_Best = m_Landscape[k];
                m_BestX = ox;
                m_BestY = oy;
            }
        }
        if (!(m_Best < kNoOverlap)) {
            outcome = MatchOutcome::kFixedPattern;
            return false;
        }
    }
    return true;
}

void MatchRun::ByLightAndStars(bool lightFirst, bool starsJudge, Found& found, bool& lightBeyond, bool& placedByStars)
{
    // (stars the chip's pattern map took out of the reference's would judge the frame without the map: the
    // light places it no less carefully than after them, see below)
    const bool mappedJudge = !lightFirst && !starsJudge &&
                             m_RefStars.size() + m_Store.starsMapped >= static_cast<size_t>(matching::kLeastStars);
    if (mappedJudge) {
        found = LightAfterStars();
        lightBeyond = found == Found::kBeyond;
    } else if (lightFirst || !starsJudge) {
        found = ByLight();
        lightBeyond = found == Found::kBeyond;
    }
    if (found != Found::kPlaced && starsJudge) {
        found = ByStars();
        placedByStars = found == Found::kPlaced;
        // (stars that do not place the frame themselves leave it to its light: a few, a planet's moons, to
        // its light beyond them; a star field's that the pairing could not place (stars drawn out, rings,
        // a field turned), to its whole light, which tells nothing of a place beyond the reach there, nor
        // where the chips meet on a chip that shows a pattern (kPatternShown) or at the chip place itself
        // (kOnChipPlace): the points taken for stars may be the chip's pattern, which the whole light holds
        // too (a planet on a chip of 9 % hot pixels, #291 of the second generated table, whose cleaned
        // copy shows a pattern of 0.13 %, was so placed at (0, 0), 5 px off); elsewhere where the chips
        // meet on a chip that shows none, the verification judges the place as every place there (judged
        // on the second table's 600 nights: ring stars #216, 1.24 px from (0, 0), were left out without
        // it, placed 0.007 px from their truth with it; checked on the first table's 1,000 nights: none
        // misplaced or required left out))
        if (found == Found::kUnclear && !lightFirst) {
            found = LightAfterStars();
            lightBeyond = found == Found::kBeyond;
        }
    }
}

MatchRun::Found MatchRun::LightAfterStars()
{
    // (the stars the map took out of the reference's counted: as many as the frame's pair form judges by)
    const bool few = m_RefStars.size() + m_Store.starsMapped < matching::kStarField;
    Found found = ByLight(few);
    // (with the chip's pattern mapped from the run's list and taken out of both copies, on a chip
    // the map covers sparsely, the light's place at the chip place itself is judged as the stars'
    // is there: by the frame without the pattern's points that the pair still shares, see Judged)
    const bool mappedChipPlace = m_PatternMap && OnChipPlace(placeX, placeY) && MappedSparsely();
    // (at the chip place itself the frame without the pattern's points judges it, see Judged: out-of-focus
    // rings of 4 px on a chip of 1 % hot pixels, a guided series, are placed there by their light)
    const bool judgedOnChipPlace = OnChipPlace(placeX, placeY) && matching::JudgingChipPlace();
    const bool patternMeets = ChipsMeet(placeX, placeY) && !mappedChipPlace && !judgedOnChipPlace &&
                              (m_Pattern >= kPatternShown || OnChipPlace(placeX, placeY));
    if (!few && (found == Found::kBeyond || (found == Found::kPlaced && patternMeets))) found = Found::kUnclear;
    // (where most of the stars the pair form judges by are the map's, the chip's points, the light's place
    // where the chips meet on a chip that shows a pattern is the pattern's, as theirs is, see Judged)
    if (found == Found::kPlaced && m_Store.starsMapped > m_RefStars.size() && ChipsMeet(placeX, placeY) &&
        m_Pattern >= kPatternShown)
        found = Found::kUnclear;
    return found;
}

MatchOutcome MatchRun::Judged(bool placedByStars)
{
    // (never where a dense pattern's chips meet, nor at the chip place unless the frame without the
    // pattern's points still places it there: else what placed it there is the chip's pattern)
    if (m_Dense && ChipsMeet(placeX, placeY)) return MatchOutcome::kFixedPattern;
    // (stars that put the frame where the chips meet, most of them on the pixels' grid, on a chip that
    // shows a pattern, are the chip's own points that the cleaning could not tell from stars (a hot pixel
    // by a cluster): at the chip place itself, the frame's light without the points places it there or
    // nothing does)
    const bool patternStars = placedByStars && ChipsMeet(placeX, placeY) && m_Pattern >= kPatternShown &&
                              matching::OnPixelGrid(m_RefStars);
    // (stars or light that place the frame turned, by a turn that moves its corners further than a star
    // agrees (matching::CheckStars and RefineByLight keep only a turn they tell), are the sky's: the chip's
    // points stand still)
    const bool turned = std::fabs(m_PlacedTurn) * Corner() > matching::kStarAgrees;
    const bool onChipPlace = OnChipPlace(placeX, placeY) && matching::JudgingChipPlace() && !turned;
    if (onChipPlace && !StandsWithoutPattern(placeX, placeY, patternStars)) return MatchOutcome::kFixedPattern;
    // A frame that would overlap the reference by less than kLeastOverlapPart of its side is not placed:
    // a few stars agree somewhere on so small an overlap by chance where the square reaches far beyond
    // the pictures (on a dense chip at a gap of 3000, stars and the pattern's points 219 px off the
    // frame's truth on a frame 256 px wide).
    if (OnSliver(placeX, placeY)) return m_Dense ? MatchOutcome::kFixedPattern : MatchOutcome::kNotPlaced;
    if (patternStars && !onChipPlace) return MatchOutcome::kFixedPattern;
    // (turned, where the chips meet: the chip's pattern meets the reference's there on the frame as it is,
    // while the sky's light meets it unturned only on the frame turned back, where the pattern no longer
    // does: there the place stands as a place at the chip place stands without the pattern)
    if (turned && JudgedOnChip(placeX, placeY)) {
        const CVelImage back = TurnedBack(m_Frame, m_PlacedTurn);
        const matching::Verification v = VerifiedAround(placeX, placeY, kVerifyHalf, &back);
        return v.verdict == matching::Verdict::kStands && v.score > 0.0 ? MatchOutcome::kPlaced : Refused(v);
    }
    // (a hill that fills every square has no other place to stand above: it stood without the pattern)
    if (m_StandsFilling) return MatchOutcome::kPlaced;
    // Whatever placed it, the place stands only where it explains the frame better than every other.
    const matching::Verification v = Verified(placeX, placeY);
    return v.verdict == matching::Verdict::kStands ? MatchOutcome::kPlaced : Refused(v);
}

matching::Verification MatchRun::Verified(double x, double y)
{
    // (a place that cannot be refused is not looked at: the work of a landscape the search did not make)
    if (!JudgedOnChip(x, y)) return matching::Verification{matching::Verdict::kStands};
    const Square& s = m_Square;
    const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight();
    // On the search's own landscape (made here where the search made it only about the stars' pairs)
    if (s.Columns() * s.Rows() >= kVerifiedOffsets) {
        if (!m_Sums.ref || !(m_Sums.templ.square == s) || !(m_Searched == s)) {
            m_Sums.Make(m_Store, m_Frame, s);
            int ax = 0, ay = 0;
            FindWholeOf(m_Store, &m_Frame, s, m_Gains, ax, ay, false, &m_Landscape, &m_Sums);
            m_Searched = s;
        }
        const std::vector<double> likeness = matching::Likeness(s, m_Landscape, *m_Sums.ref, m_Sums.templ, m_Gains, rw, rh);
        const matching::Verification v =
            VerifyOnChip(s, likeness, std::clamp(x, 1.0 * s.x0, 1.0 * s.x1), std::clamp(y, 1.0 * s.y0, 1.0 * s.y1), m_SameChip);
        return v.wanted ? VerifiedAround(x, y, v.wanted) : v;
    }
    return VerifiedAround(x, y, kVerifyHalf);
}

matching::Verification MatchRun::VerifiedAround(double x, double y, int half, const CVelImage* frame)
{
    // (a hill wider than the square asks for a wider one, up to kVerifyMost)
    matching::Verification v;
    for (int round = 0; round < 3; ++round) {
        v = VerifiedOn(x, y, half, frame);
        if (!v.wanted || v.wanted <= half || half >= kVerifyMost) break;
        half = std::min(v.wanted, kVerifyMost);
    }
    return v;
}

bool MatchRun::StandsWithoutPattern(double& x, double& y, bool lightDecides)
{
    CVelImage frame(m_Frame);
    // (with the map's points filled in both copies, their smooth fillings meet each other at the chip place
    // alone, a dip of their own there: the frame is judged with them given back, so that the reference's
    // copy without them meets what the frame shows of the pattern, as the reference's pattern meets the
    // frame without it where no map was made)
    for (const auto& [at, taken] : m_MapFilled) PixelAt(frame, at) += taken;
    const NoiseMaps frameNoise = matching::NoiseMapsOf(frame, kPlanesMost);
    const std::vector<unsigned char> still =
        matching::PatternPointsAt(m_Ref, frame, m_Store.Noise(), frameNoise, m_Chip, &m_RefStars);
    if (StarsStandStill(still, x, y)) return true;
    matching::FillStill(frame, still, m_Ref.GetWidth(), m_Chip);
    const matching::Verification v = VerifiedAround(x, y, kVerifyHalf, &frame);
    int wx = static_cast<int>(std::lround(x)), wy = static_cast<int>(std::lround(y));
    const bool stands = v.verdict == matching::Verdict::kStands && v.score > 0.0;
    // (the likeness's top within a pixel of it and its hill filling every square looked at, up to kVerifyMost:
    // the extended light of an unmoved Moon or nebula frame leaves no place away from its hill to stand
    // above. Such a place stands only where the light without the points places the frame at the chip place
    // as a light placement must, and the light without its smooth part does too (LightPlacesWhereChipsMeet):
    // a glow the chip adds fills the squares about the chip place alike (the first generated table's #767,
    // faint stars under the chip's glow, 28 px from their truth, was so placed there without it). Judged on
    // the second generated table's 600 nights: its unmoved Moon #151 and nebula #299 placed within 0.04 px,
    // none placed off its truth; checked on the first table's 1,000 nights, none.)
    const bool fills = v.verdict == matching::Verdict::kPatternOutweighs && v.wanted > 0;
    // (the likeness's top a pixel or two beside it: the frame's content may lie there, see kBesideChipPlace)
    const bool beside = v.verdict == matching::Verdict::kPatternOutweighs && !fills &&
                        std::max(std::abs(v.rivalX - wx), std::abs(v.rivalY - wy)) <= kBesideChipPlace;
    if (!stands && !beside && !fills) return false;
    if (!m_Subpixel || Noiseless(m_Ref, m_Frame, m_Gains, wx, wy)) return stands && !lightDecides;
    if (beside) {
        wx = v.rivalX;
        wy = v.rivalY;
    }
    double bx = 0.0, by = 0.0;
    const LightSays says = LightWithoutPattern(frame, still, frameNoise, wx, wy, bx, by);
    if (says == LightSays::kElsewhere) return false;
    // (where the light alone decides, a hill filling every square or the chip's points having placed it: only
    // where the light without the points places it at the chip place, as a light placement must, and where
    // the light places a frame where the chips meet, as ByLight asks)
    if ((fills || lightDecides) && (says != LightSays::kPlaces || !OnChipPlace(bx, by) ||
                                    !LightPlacesWhereChipsMeet(matching::NoiseMapsOf(m_Frame, kPlanesMost), wx, wy)))
        return false;
    if (fills) {
        if (lightDecides) return false;
        m_StandsFilling = true;
        return true;
    }
    if (says == LightSays::kUnclear) return stands;
    if (!lightDecides && (OnChipPlace(bx, by) || StarsKeepTheirPlace(x, y, bx, by))) return stands;
    x = bx;
    y = by;
    return true;
}

bool MatchRun::StarsKeepTheirPlace(double x, double y, double bx, double by) const
{
    // (many stars fitted closely, as those that place a frame themselves (ByStars), lying on (x, y), the
    // light's place on the same hill, within kOnChipPlace: a guided frame of elongated stars of FWHM 1.5 px
    // moved (0.2, 0.1) px on a chip of 0.2 % hot pixels is placed by its 40 stars at (0.193, 0.100), error
    // 0.010 px, and was moved to (0.339, 0.154) by the light left without the points, which hold the cores
    // of stars that moved less than a pixel. Further off, the light places it: the stars at the chip place
    // may be the chip's points, as a planet's frame moved a pixel (#243 of the second generated table)
    // shows 26 at (0, 0) within 0.022 px, its light placing it at (-0.959, 0.002))
    const matching::StarCheck c = CheckAt(x, y);
    if (!AgreeOnChip(c) || c.agreeing < matching::kStarsPlacingCount || c.error > matching::kStarsPlacing) return false;
    const double onStars = std::hypot(c.dx, c.dy);
    const double apartX = std::fabs(bx - (x - c.dx)), apartY = std::fabs(by - (y - c.dy));
    return onStars <= kStarsOnErrors * c.error && std::hypot(apartX, apartY) > kStarsOnErrors * c.error &&
           std::max(apartX, apartY) <= kOnChipPlace;
}

MatchRun::LightSays MatchRun::LightWithoutPattern(CVelImage& frame, const std::vector<unsigned char>& still,
                                                  const NoiseMaps& frameNoise, int wx, int wy, double& bx, double& by)
{
    // (where the offsets about (wx, wy) overlap the reference)
    const Square about{wx - 1, wy - 1, wx + 1, wy + 1, m_Square.tw, m_Square.th};
    // (refined from (wx, wy) itself, not from the best whole offset about it: where the reference's points
    // face the frame's filling at the chip place, that offset may lie a pixel off it, and the refinement
    // settle there: an unmoved copy of a nebula frame of the second generated table, #275, on a chip of 0.7 %
    // hot pixels, placed by its 27 stars within 0.006 px, was moved 1.4 px off by its light so refined.
    // Judged there; checked on both generated tables' nights, none placed off its truth. Leaving the points
    // out of both pictures instead lets what the points leave of a dense chip's pattern place frames there:
    // the second table's #203 and #291, chips of 5.7 and 9.4 % hot pixels, were so placed far off)
    int ax = wx, ay = wy;
    if (!(FindWholeOf(m_Store, &frame, about, m_Gains, ax, ay, true, nullptr, nullptr) < kNoOverlap)) return LightSays::kUnclear;
    if (SearchPrecision(m_Ref, frame, m_Store.Noise(), frameNoise, m_Gains, wx, wy, nullptr, nullptr) > kSearchPrecision)
        return LightSays::kUnclear;
    static const std::vector<unsigned char> none;
    const std::vector<unsigned char>& refClipped =
        m_Store.Clipped([&](const CVelImage&) { return matching::ClippedMask(m_Picture, m_Store.starPlane); });
    const auto refined = [&](const CVelImage& f, const NoiseMaps& noise, LightPlace& at, double& ratio) {
        at.x = wx;
        at.y = wy;
        return RefineByLight(*m_Store.Made(Softened), f, m_Store.Noise(), noise, refClipped, none, at, ratio);
    };
    // (with the reference's sky, else with its own, as RefinedByLight)
    LightPlace at;
    double ratio = 0.0;
    bool found = refined(frame, frameNoise, at, ratio);
    if ((!found || ratio > kMatchNoise || at.robust > kSearchPrecision) && !m_OwnSky.IsEmpty()) {
        CVelImage ownSky(m_OwnSky);
        matching::FillStill(ownSky, still, m_Ref.GetWidth(), m_Chip);
        LightPlace own;
        double ownRatio = 0.0;
        if (refined(ownSky, matching::NoiseMapsOf(ownSky, kPlanesMost), own, ownRatio) && (!found || own.robust < at.robust)) {
            at = own;
            ratio = ownRatio;
            found = true;
        }
    }
    if (!found) return LightSays::kUnclear;
    bx = at.x;
    by = at.y;
    if (!(at.robust > kSearchPrecision)) {
        // (refined surely but the pictures apart there: away from the chip place, its content does not lie
        // at the chip place; at it, what the points' filling took (undersampled stars) may part them)
        if (!(ratio > kMatchNoise)) return LightSays::kPlaces;
        return OnChipPlace(bx, by) ? LightSays::kUnclear : LightSays::kElsewhere;
    }
    // (placed less surely than a light placement needs, but clearly away from the chip place: its content
    // does not lie there, whatever lies at its chip place)
    const double apart = std::max(std::fabs(bx - m_Chip.x), std::fabs(by - m_Chip.y));
    return apart - kOnChipPlace > kElsewhereErrors * at.robust ? LightSays::kElsewhere : LightSays::kUnclear;
}

matching::Verification MatchRun::VerifiedOn(double x, double y, int half, const CVelImage* frame)
{
    // (a square of its own about the place, within which it lies; its sums apart from the run's, which
    // the other frames' searches share)
    const CVelImage& f = frame ? *frame : m_Frame;
    const Square& s = m_Square;
    const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight();
    const int planes = std::min({m_Ref.GetPlanes(), f.GetPlanes(), kPlanesMost});
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    const Square around{cx - half, cy - half, cx + half, cy + half, s.tw, s.th};
    auto refSums = std::make_shared<matching::SquareSums>();
    refSums->Make(m_Ref, planes, around, true, rw, rh);
    SquareOfSums sums;
    sums.ref = refSums;
    sums.templ.Make(f, planes, around, false, rw, rh);
    std::vector<double> landscape;
    int ax = 0, ay = 0;
    FindWholeOf(m_Store, &f, around, m_Gains, ax, ay, false, &landscape, &sums);
    const std::vector<double> likeness = matching::Likeness(around, landscape, *sums.ref, sums.templ, m_Gains, rw, rh);
    if (!frame) return VerifyOnChip(around, likeness, cx, cy, m_SameChip);
    // (the frame without the pattern's points: the place stands only by the likeness's top of the square,
    // and above every place away from its hill, judged about its chip place as where the chips meet; see
    // kOnChipPlace)
    size_t top = 0;
    for (size_t k = 1; k < likeness.size(); ++k)
        if (likeness[k] > likeness[top]) top = k;
    const int nx = around.Columns(), topX = around.x0 + static_cast<int>(top) % nx, topY = around.y0 + static_cast<int>(top) / nx;
    if (std::abs(topX - cx) > 1 || std::abs(topY - cy) > 1) {
        matching::Verification v{matching::Verdict::kPatternOutweighs};
        v.rivalX = topX;
        v.rivalY = topY;
        return v;
    }
    return VerifyOnChip(around, likeness, cx, cy, true);
}

bool MatchRun::OnPlainFrame()
{
    // Only a star field's frame, on a chip whose defects (the reference's, cosmic hits included) cover
    // less than kPatternShown of it: a pattern's points might pass for stars on the plain frame.
    if (!m_Subpixel || !m_Store.flattened || m_Store.lightPicture || m_Store.starBin > 1 ||
        m_Store.stars.size() < static_cast<size_t>(matching::kStarsPlacingCount))
        return false;
    if (matching::Cover(m_Store.defects, m_Ref.GetWidth(), m_Ref.GetHeight()) >= kPatternShown) return false;
    const Square& s = m_Square;
    // Where the plain frame does not place it the search runs again on the cleaned copies: only a square
    // of at most kPlainSearchPart of the frame's pixels in offsets is searched twice (its search then costs
    // less than the cleaning it may save; a gap of 3000 on 512 px frames, as many offsets as pixels, costs
    // several times it).
    if (Wide()) return false;
    SquareOfSums sums;
    sums.Make(m_Store, m_Templ, s);
    double gains[kPlanesMost] = {1.0, 1.0, 1.0};
    const int gainPlanes = m_Ref.IsColor() && m_Templ.IsColor() ? 3 : 1;
    GainsOf(m_Ref, m_Templ, sums.ref->mean, sums.templ.mean, sums.templ.planes, gains);
    int wx = 0, wy = 0;
    std::vector<double> landscape;
    if (!(FindWholeOf(m_Store, &m_Templ, s, gains, wx, wy, false, &landscape, &sums, true) < kNoOverlap)) return false;
    const int plane = std::min(m_Store.starPlane, m_Templ.GetPlanes() - 1);
    const double gain = gains[std::min(plane, gainPlanes - 1)];
    static const std::vector<unsigned char> none;
    std::vector<matching::MeasuredStar> measured;
    const matching::StarPicture plain{m_Templ, plane, matching::NoiseOf(m_Templ, plane), none, &measured};
    // The stars place the frame only as they do on the cleaned copies (ByStars), and more of them: at
    // least kStarsPlacingCount agreeing, three in four of those looked for (a defect the plain frame still
    // holds may hide a few, never most), their shift's error at most kStarsPlacing.
    const auto placing = [&](const matching::StarCheck& c) {
        return AgreeOnChip(c) && c.agreeing >= matching::kStarsPlacingCount &&
               4 * c.agreeing >= 3 * c.compared && c.error <= matching::kStarsPlacing;
    };
    double x = wx, y = wy;
    matching::StarCheck check = matching::CheckStars(m_Store.stars, plain, x, y, gain);
    if (!placing(check) || std::hypot(check.dx, check.dy) > matching::kStarsNear) return false;
    const auto look = [&](double at, double down, double turn) {
        return matching::CheckStars(m_Store.stars, plain, at, down, gain, matching::kLeastStars, turn);
    };
    if (!SettleOnStars(check, x, y, look, placing)) return false;
    // (where the chips meet, beyond or at the square's edge, or on a sliver of overlap, the cleaned copies judge)
    if (ChipsMeet(x, y) || x <= s.x0 || x >= s.x1 || y <= s.y0 || y >= s.y1 || OnSliver(x, y)) return false;
    // (and only where the place stands above every other of the square on the frame as it is; else, or
    // where the square is too small to tell, the cleaned copies judge)
    if (!JudgedOnChip(x, y)) {
        placeX = x;
        placeY = y;
        return true;
    }
    if (s.Columns() * s.Rows() < kVerifiedOffsets) return false;
    const std::vector<double> likeness =
        matching::Likeness(s, landscape, *sums.ref, sums.templ, gains, m_Ref.GetWidth(), m_Ref.GetHeight());
    if (VerifyOnChip(s, likeness, x, y, m_SameChip).verdict != matching::Verdict::kStands) return false;
    placeX = x;
    placeY = y;
    return true;
}

MatchRun::Found MatchRun::ByLight(bool beyondStars)
{
    const NoiseMaps frameNoise = matching::NoiseMapsOf(m_Frame, kPlanesMost);
    if (beyondStars && !LightBeyondStarsPlaces(frameNoise)) return Found::kUnclear;
    int wx = m_BestX, wy = m_BestY;
    bool handed = false;
    const Placed whole = WholeOffsetByLight(wx, wy, handed);
    // (a field of a few stars: the light between them, the noise's and what the cleaning left of the
    // chip's, tells nothing of where the frame lies beyond the reach)
    if (whole != Placed::kInside) {
        m_BeyondX = wx;
        m_BeyondY = wy;
        return whole == Placed::kOnEdge && !beyondStars ? Found::kBeyond : Found::kUnclear;
    }
    double bestX = wx, bestY = wy, turn = 0.0;
    // (pictures made without noise hold no chip's pattern either: a cut of the reference)
    const bool noiseless = Noiseless(m_Ref, m_Frame, m_Gains, wx, wy);
    if (m_Subpixel) {
        Found refused = Found::kUnclear;
        if (!RefinedByLight(frameNoise, wx, wy, noiseless, bestX, bestY, turn, refused)) return refused;
    }
    if (handed) {
        // (the stars that handed the place on lie on the light's, within kHandedErrors of their shift's
        // standard error: a bright star's bloom or a turn draws the light off them)
        const matching::StarCheck c = CheckAt(bestX, bestY);
        if (!Near(c) || std::hypot(c.dx, c.dy) > kHandedErrors * c.error) return Found::kUnclear;
    }
    // (or, at the chip place, where the frame's own stars stand still there on the points the pictures share:
    // unmoved fields of seven and eleven undersampled stars on chips of 0.8 and 0.4 % hot pixels, the second
    // generated table's #418 and #548, placed within 0.006 px; checked on the first table's 1,000 nights, none
    // placed off its truth)
    if (ChipsMeet(bestX, bestY) && !noiseless && !LightPlacesWhereChipsMeet(frameNoise, wx, wy) &&
        !OwnStarsStandStill(bestX, bestY))
        return Found::kUnclear;
    if (TellingStarsElsewhere(bestX, bestY)) return Found::kUnclear;
    placeX = bestX;
    placeY = bestY;
    m_PlacedTurn = turn;
    return Found::kPlaced;
}

bool MatchRun::LightBeyondStarsPlaces(const NoiseMaps& frameNoise)
{
    const Square& s = m_Square;
    // (the reference's light with its stars' pixels, within a star's fit of them, left out, where the
    // square's middle puts the frame)
    constexpr int kReach = 6;
    const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight();
    std::vector<unsigned char> starred(static_cast<size_t>(rw) * rh, 0);
    for (const matching::PointStar& st : m_RefStars) {
        const int sx = static_cast<int>(std::lround(st.x)), sy = static_cast<int>(std::lround(st.y));
        for (int v = std::max(sy - kReach, 0); v <= std::min(sy + kReach, rh - 1); ++v)
            for (int u = std::max(sx - kReach, 0); u <= std::min(sx + kReach, rw - 1); ++u)
                starred[static_cast<size_t>(v) * rw + u] = 1;
    }
    return !(SearchPrecision(m_Ref, m_Frame, m_Store.Noise(), frameNoise, m_Gains, (s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2,
                             nullptr, nullptr, &starred) > kSearchPrecision);
}

Placed MatchRun::WholeOffsetByLight(int& wx, int& wy, bool& handed)
{
    const Square& s = m_Square;
    double best = m_Best;
    // On the square's edge, a step beyond the reach, the squared difference was still falling where the
    // search stopped: the template lies further off than the reach. A shallow dip inside is what the
    // frames share at every pointing, not their light.
    const std::vector<double> explained = Explained(s, m_Sums, m_Landscape, m_Gains, m_Ref.GetWidth(), m_Ref.GetHeight());
    Placed whole = PlaceWhole(s, m_Landscape, &explained, wx, wy, best);
    if (whole != Placed::kInside && s.Columns() * s.Rows() < kLeastJudged) {
        // A square too small to judge a dip on (a gap of 0 - 3) tells nothing of where the light falls off
        // it: a wider one, looked at offset by offset, tells whether its clear dip lies beyond the reach.
        const Square wide{s.x0 - kLookBeyond, s.y0 - kLookBeyond, s.x1 + kLookBeyond, s.y1 + kLookBeyond, s.tw, s.th};
        std::vector<double> around;
        int ax = 0, ay = 0;
        double least = FindWholeOf(m_Store, &m_Frame, wide, m_Gains, ax, ay, true, &around, nullptr);
        // (beyond the ring too: a turned frame's least value may lie a step from its centre's place)
        const bool outside = ax < s.x0 || ax > s.x1 || ay < s.y0 || ay > s.y1;
        whole = PlaceWhole(wide, around, nullptr, ax, ay, least) == Placed::kInside && outside ? Placed::kOnEdge : Placed::kUnclear;
        wx = ax;
        wy = ay;
    }
    // Where the light's least value places the frame nowhere clearly (a planet's few moons or a nebula's
    // stars make the square's landscape a broad bowl whose dip is shallow against its spread) or beyond
    // the reach, and the stars lie near one place inside the square without placing the frame themselves,
    // the light is refined from there; the place stands only where those stars lie on it (see handed).
    handed = whole != Placed::kInside && m_StarsNear && m_NearX > s.x0 && m_NearX < s.x1 && m_NearY > s.y0 &&
             m_NearY < s.y1;
    if (handed) {
        wx = m_NearX;
        wy = m_NearY;
        whole = Placed::kInside;
    }
    return whole;
}

bool MatchRun::RefinedByLight(const NoiseMaps& frameNoise, int wx, int wy, bool noiseless, double& bestX, double& bestY,
                              double& turn, Found& refused)
{
    const Square& s = m_Square;
    double noise = 0.0, light = 0.0;
    const double precision = SearchPrecision(m_Ref, m_Frame, m_Store.Noise(), frameNoise, m_Gains, wx, wy, &noise, &light);
    if (precision > kSearchPrecision) return false;
    if (!noiseless) {
        // (the frame's centre placed, the frame turned about it; the clipped pixels as the pictures
        // were given, before their cleaning levelled any line, the reference's made once)
        LightPlace place;
        place.x = wx;
        place.y = wy;
        double ratio = 0.0;
        // (the reference's alone: a mask the frame's own noise drew would leave out its brighter
        // pixels by the light's edge, and lean the place)
        static const std::vector<unsigned char> none;
        const std::vector<unsigned char>& refClipped =
            m_Store.Clipped([&](const CVelImage&) { return matching::ClippedMask(m_Picture, m_Store.starPlane); });
        const std::vector<unsigned char>& frameClipped = none;
        const auto refined = [&](const CVelImage& frame, const NoiseMaps& noise, LightPlace& at) {
            const bool ok = RefineByLight(*m_Store.Made(Softened), frame, m_Store.Noise(), noise, refClipped,
                                          frameClipped, at, ratio);
            // (a fit further apart than kMatchNoise stands where the stars lie on it: StarsLieOn)
            return ok && !(at.robust > kSearchPrecision) && (!(ratio > kMatchNoise) || StarsLieOn(at.x, at.y));
        };
        // (where the frame with the reference's sky is not placed so, the frame with its own is refined
        // from the same offset: a sky the two share, moved with the light, is the reference's there too,
        // and fitted on a picture that its extended light fills it is fitted less well than it is shared)
        LightPlace own = place;
        if (!refined(m_Frame, frameNoise, place)) {
            if (m_OwnSky.IsEmpty() || !refined(m_OwnSky, matching::NoiseMapsOf(m_OwnSky, kPlanesMost), own))
                return false;
            place = own;
        }
        bestX = place.x;
        bestY = place.y;
        // (the light's fit turns the frame's reading onto the reference; the stars' fit the reference's
        // stars into the frame: the other sense)
        turn = -place.turn;
    } else {
        RefineFraction(m_Ref, m_Frame, m_Gains, bestX, bestY, m_Progress);
        if (FittedApart(m_Ref, m_Frame, bestX, bestY) > kNoiselessApart * light) return false;
    }
    if (bestX < s.x0 || bestX > s.x1 || bestY < s.y0 || bestY > s.y1) {
        m_BeyondX = bestX;
        m_BeyondY = bestY;
        refused = Found::kBeyond;
        return false;
    }
    return true;
}

bool MatchRun::LightPlacesWhereChipsMeet(const NoiseMaps& frameNoise, int wx, int wy)
{
    // Where the chips meet, the light the frames share at the same chip places (an amplifier's glow,
    // what the cleaning left of the chip's defects) places them as well as the sky's: on a chip that
    // shows a pattern, the frame is placed there only by extended light of the sky's (blocks its
    // photons make noisy), and only where the light, without its smooth part, places it.
    const NoiseMaps& refNoise = m_Store.Noise();
    if (m_Pattern >= kPatternShown &&
        (refNoise.empty() || matching::BrightBlocks(refNoise[static_cast<size_t>(m_Store.starPlane)]) < kLeastBrightBlocks))
        return false;
    const CVelImage flatRef = matching::Flattened(m_Ref), flatFrame = matching::Flattened(m_Frame);
    // (and without the sharp points both show at the same chip places, the chip's defects that the
    // cleaning could not tell, hot pixels run together)
    const std::vector<unsigned char> still = matching::StillPointsAt(flatRef, flatFrame, refNoise, frameNoise, m_Chip);
    const double flatPrecision = SearchPrecision(flatRef, flatFrame, m_Store.Noise(), frameNoise, m_Gains, wx, wy, nullptr,
                                                 nullptr, &still);
    return !(flatPrecision > kSearchPrecision);
}

MatchRun::Found MatchRun::ByStars()
{
    const Square& s = m_Square;
    int wx = m_BestX, wy = m_BestY;
    matching::StarCheck check = CheckAt(wx, wy);
    if (!Near(check) && !StarsNearElsewhere(wx, wy, check)) return Found::kUnclear;
    if (!check.judged) return Found::kUnclear;
    double bestX = wx, bestY = wy;
    // Where the stars are many and agree closely, they place the frame: it goes where they lie, their
    // shift at its centre (a frame turned a little lies there, while the squared difference weighs its
    // brightest stars wherever they are, and what is left of a pattern by a star pulls it). (There the
    // refinement's tenths would go unused.)
    const auto agrees = [&](const matching::StarCheck& c) { return AgreeOnChip(c); };
    const auto placing = [&](const matching::StarCheck& c) {
        return agrees(c) && c.error <= (c.agreeing >= matching::kStarsPlacingCount ? matching::kStarsPlacing
                                                                                   : matching::kStarsPlacingFew);
    };
    bool starsPlace = placing(check);
    if (m_Subpixel && !starsPlace) {
        // (on softened copies where the pictures have noise: what is left of a defect by a star then
        // draws the tenths less)
        if (!Noiseless(m_Ref, m_Frame, m_Gains, wx, wy))
            RefineSoftened(*m_Store.Made(Softened), m_Frame, m_Gains, bestX, bestY, m_Progress);
        else RefineFraction(m_Ref, m_Frame, m_Gains, bestX, bestY, m_Progress);
        check = CheckAt(bestX, bestY);
        starsPlace = placing(check);
    }
    // Else the stars judge the search's offset: most of them must lie within a pixel or two of where it
    // puts them (any further and the search followed something else), and within what their scatter
    // allows; else the frame is left out. Without the refinement, to the nearest whole pixel.
    bool agree = agrees(check) && std::hypot(check.dx, check.dy) <= matching::kStarsNear;
    double allowed = m_Subpixel ? matching::kStarsStand - 2.0 * check.error : 0.5 + 2.0 * check.error;
    // (stars found on blocks, each measured to a few tenths of a pixel, judge the search's refined offset by
    // how far they lie from it against their error, where that is at most kBlockStarsError)
    if (m_Subpixel && m_Store.starBin > 1 && check.error <= kBlockStarsError &&
        std::hypot(check.dx, check.dy) <= kBlockStarsApart * check.error)
        allowed = std::max(allowed, std::hypot(check.dx, check.dy));
    if (starsPlace || (agree && std::max(std::fabs(check.dx), std::fabs(check.dy)) > allowed)) {
        agree = starsPlace && SettleOnStars(check, bestX, bestY, [&](double x, double y, double turn) {
            return CheckAt(x, y, matching::kLeastStars, turn);
        }, placing);
        if (agree && !m_Subpixel) {
            bestX = std::round(bestX);
            bestY = std::round(bestY);
        }
    }
    if (!agree) {
        // (stars that lie near one place, too few or too loosely fitted to place the frame, tell the light
        // where to look: see ByLight)
        if (Near(check)) {
            m_StarsNear = true;
            m_NearX = static_cast<int>(std::lround(bestX - check.dx));
            m_NearY = static_cast<int>(std::lround(bestY - check.dy));
        }
        return Found::kUnclear;
    }
    // A frame placed beyond the ring is further off than the reach.
    if (bestX < s.x0 || bestX > s.x1 || bestY < s.y0 || bestY > s.y1) {
        m_BeyondX = bestX;
        m_BeyondY = bestY;
        return Found::kBeyond;
    }
    placeX = bestX;
    placeY = bestY;
    m_PlacedTurn = check.turn;
    return Found::kPlaced;
}

bool MatchRun::StarsNearElsewhere(int& wx, int& wy, matching::StarCheck& check)
{
    const Square& s = m_Square;
    // The least value is not where the stars lie (something no star makes and the cleaning left drew
    // it, or, where the square reaches beyond the pictures, an overlap of a few pixels that hold no
    // star of a star field): the square's next dips, lowest first, where the stars lie.
    // Then, where none is, the offsets that pairs of the reference's and the frame's own stars give
    // most often within the square (a faint field's stars dip the squared difference less than what
    // the cleaning left of the chip's pattern).
    // (stars that agree closely on a place further off than kStarsNear, as a turned frame's do where the
    // square's least values lie a few pixels beside its place (the second generated table's #432, turned
    // 0.95 degree: its dips 4 - 6 px off, each check there putting it within 0.1 px of its truth), are
    // looked for again there)
    const auto follow = [&](int& dx, int& dy, matching::StarCheck& other) {
        if (Near(other) || !AgreeOnChip(other) || other.error > matching::kStarsPlacing) return;
        const int fx = static_cast<int>(std::lround(dx - other.dx)), fy = static_cast<int>(std::lround(dy - other.dy));
        if (fx < s.x0 || fx > s.x1 || fy < s.y0 || fy > s.y1) return;
        dx = fx;
        dy = fy;
        other = CheckAt(dx, dy);
    };
    const auto tryAt = [&](int dx, int dy) {
        if (dx == wx && dy == wy) return false;
        matching::StarCheck other = CheckAt(dx, dy);
        follow(dx, dy, other);
        if (!Near(other)) return false;
        wx = dx;
        wy = dy;
        check = other;
        return true;
    };
    {
        int dx = wx, dy = wy;
        matching::StarCheck first = check;
        follow(dx, dy, first);
        if (Near(first)) {
            wx = dx;
            wy = dy;
            check = first;
            return true;
        }
    }
    bool found = false;
    const Square& searched = m_Searched;
    for (const int k : Dips(m_Landscape, searched.Columns(), kMostDips))
        if ((found = tryAt(searched.x0 + k % searched.Columns(), searched.y0 + k / searched.Columns()))) break;
    if (!found)
        for (const auto& [dx, dy] :
             matching::PairedOffsets(m_RefStars, matching::PointStars(*m_FramePicture), s.x0, s.y0, s.x1, s.y1, kMostPaired))
            if ((found = tryAt(dx, dy))) break;
    return found;
}

MatchRun::Found MatchRun::WherePaired()
{
    const Square& s = m_Square;
    for (const auto& [px, py] :
         matching::PairedOffsets(m_RefStars, matching::PointStars(*m_FramePicture), s.x0, s.y0, s.x1, s.y1, kMostPaired)) {
        if (!Near(CheckAt(px, py))) continue;
        // (each offset evaluated as it is: these are few, and the reference's sums and transforms that the
        // run keeps stay those of the whole square, which other frames search)
        const Square around{std::max(px - kPairedReach, s.x0), std::max(py - kPairedReach, s.y0),
                            std::min(px + kPairedReach, s.x1), std::min(py + kPairedReach, s.y1), s.tw, s.th};
        m_Best = FindWholeOf(m_Store, &m_Frame, around, m_Gains, m_BestX, m_BestY, true, &m_Landscape, nullptr);
        if (m_Progress) m_Progress->ShowProgress(s.Columns() * s.Rows());
        // (a least value on the edge of those offsets, not on the square's own, may fall beyond them: the
        // whole square is searched)
        const bool onEdge = (m_BestX == around.x0 && around.x0 > s.x0) || (m_BestX == around.x1 && around.x1 < s.x1) ||
                            (m_BestY == around.y0 && around.y0 > s.y0) || (m_BestY == around.y1 && around.y1 < s.y1);
        if (!(m_Best < kNoOverlap) || onEdge) return Found::kUnclear;
        m_Searched = around;
        return ByStars();
    }
    return Found::kUnclear;
}

bool MatchRun::StarsBeyond()
{
    if (m_RefStars.size() < static_cast<size_t>(matching::kLeastStars)) return false;
    const Square& s = m_Square;
    const int tw = m_Frame.GetWidth(), th = m_Frame.GetHeight();
    const int reachX = static_cast<int>((1.0 - kLeastOverlapPart) * tw), reachY = static_cast<int>((1.0 - kLeastOverlapPart) * th);
    const int x0 = -reachX, y0 = -reachY, x1 = m_Ref.GetWidth() - tw + reachX, y1 = m_Ref.GetHeight() - th + reachY;
    for (const auto& [dx, dy] : matching::PairedOffsets(m_RefStars, matching::PointStars(*m_FramePicture), x0, y0, x1, y1,
                                                        kMostPaired)) {
        const bool inside = dx >= s.x0 && dx <= s.x1 && dy >= s.y0 && dy <= s.y1;
        if (!inside && !ChipsMeet(dx, dy) && Near(CheckAt(dx, dy))) {
            m_BeyondX = dx;
            m_BeyondY = dy;
            return true;
        }
    }
    return false;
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
                        CVelImage* progress, MatchOutcome* outcome)
{
    const CMatchingReference reference(ref);
    return Match(reference, templ, x, y, maxGap, subpixel, progress, outcome);
}

int CImgMatching::Match(const CMatchingReference& reference, const CVelImage* templ, double& x, double& y, int maxGap,
                        int subpixel, CVelImage* progress, MatchOutcome* outcome)
{
    if (outcome) *outcome = MatchOutcome::kNotPlaced;
    if (!templ || templ->IsEmpty() || reference.Image().IsEmpty()) return 0;
    MatchRun run(reference.Store(), *templ, reference.Image(), x, y, maxGap, subpixel != 0, progress,
                 &reference.PatternMask());
    const MatchOutcome result = run.Place();
    if (progress) progress->ShowProgressEnd(nullptr);
    if (outcome) *outcome = result;
    if (result != MatchOutcome::kPlaced) return 0;
    x = run.placeX;
    y = run.placeY;
    return 1;
}
