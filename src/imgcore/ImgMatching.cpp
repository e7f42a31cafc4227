#include "ImgMatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "FftMixed.h"
#include "HugePages.h"
#include "RowSum.h"
#include "WorkPool.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#include <immintrin.h>
#define MATCHING_UNITS 1
#endif

namespace {

constexpr UINT IDS_MATCHING = 6152;
constexpr double kNoOverlap = 3.402823466e38;  // the largest float: never wins
// A single evaluation with at least this many overlap rows sums its rows in parallel.
constexpr int kParallelRows = 64;
// Up to this many offsets are evaluated one after another, each on all threads; more side by side.
constexpr int kOneAfterAnother = 4;
// A square of at most this many offsets is searched one by one: fewer evaluations than the transforms cost.
constexpr int kOneByOneOffsets = 9;
// The correlation by single-precision transforms is off by at most this part of the product of the two
// pictures' norms (about 1e-6 on 2048 x 2048 frames), so two offsets whose values differ by less than
// that may come out in either order: those are evaluated again exactly.
constexpr double kCorrelationRounding = 2e-5;
// The lowest this many of them at most (a picture without features has many that close).
constexpr int kMostExact = 48;

struct Offset {
    double x, y;
};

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

// Sums of v and of v x v over one plane's rectangles whose sides lie on given cuts (sorted, unique, within
// the picture): one pass over the rows, keeping the running sums only at the cuts.
struct CutSums {
    std::vector<int> cols, rows;
    std::vector<double> s1, s2;  // over columns [0, cols[a]) and rows [0, rows[b]) at [b x cols + a]

    // In the same pass, where asked: the plane's mean as GetAvrGrayRaw gives it, and whether its samples
    // equal compare's (width x height floats).
    void Make(const CVelImage& image, int plane, double* mean = nullptr, const float* compare = nullptr,
              bool* same = nullptr)
    {
        const size_t nc = cols.size(), nr = rows.size();
        s1.assign(nr * nc, 0.0);
        s2.assign(nr * nc, 0.0);
        // Each row's running sums at the column cuts (rows side by side), then the rows added in order.
        const int used = nr ? rows.back() : 0;
        const int width = image.GetWidth(), height = mean || compare ? image.GetHeight() : used;
        // (kept from call to call: fresh pages cost a fault each on first touch; the workers write the
        // calling thread's)
        thread_local std::vector<double> runs1, runs2;
        std::vector<double>& run1 = runs1;
        std::vector<double>& run2 = runs2;
        if (run1.size() < static_cast<size_t>(used) * nc) {
            run1.resize(static_cast<size_t>(used) * nc);
            run2.resize(static_cast<size_t>(used) * nc);
        }
        std::vector<double> rowSums(mean ? static_cast<size_t>(height) : 0);
        std::vector<char> rowSame(compare ? static_cast<size_t>(height) : 0);
        PoolFor(0, std::max(used, height), 16, [&](int r) {
            const float* in = image.GetRowAdr(r, plane);
            if (mean) rowSums[static_cast<size_t>(r)] = ImgRowSum(in, width);
            if (compare)
                rowSame[static_cast<size_t>(r)] =
                    std::memcmp(in, compare + static_cast<size_t>(r) * width, sizeof(float) * width) == 0;
            if (r >= used) return;
            double* o1 = run1.data() + static_cast<size_t>(r) * nc;
            double* o2 = run2.data() + static_cast<size_t>(r) * nc;
            double sum = 0.0, squares = 0.0;
            int c = 0;
            for (size_t a = 0; a < nc; ++a) {
                // each stretch between cuts in vector lanes (the sums only pick which offsets are
                // evaluated exactly, and their rounding is far inside the margin for that)
                double s = 0.0, q = 0.0;
#pragma omp simd reduction(+ : s, q)
                for (int k = c; k < cols[a]; ++k) {
                    const double v = in[k];
                    s += v;
                    q += v * v;
                }
                c = std::max(c, cols[a]);
                sum += s;
                squares += q;
                o1[a] = sum;
                o2[a] = squares;
            }
        });
        if (mean) {
            double total = 0.0;
            for (const double row : rowSums) total += row;
            *mean = total / (static_cast<double>(width) * height);
        }
        if (same) *same = compare && std::all_of(rowSame.begin(), rowSame.end(), [](char c) { return c != 0; });
        std::vector<double> acc1(nc, 0.0), acc2(nc, 0.0);
        size_t next = 0;
        for (int r = 0; next < nr; ++r) {
            for (; next < nr && rows[next] == r; ++next)
                for (size_t a = 0; a < nc; ++a) {
                    s1[next * nc + a] = acc1[a];
                    s2[next * nc + a] = acc2[a];
                }
            if (next == nr) break;
            const double* o1 = run1.data() + static_cast<size_t>(r) * nc;
            const double* o2 = run2.data() + static_cast<size_t>(r) * nc;
            for (size_t a = 0; a < nc; ++a) {
                acc1[a] += o1[a];
                acc2[a] += o2[a];
            }
        }
    }
    size_t Col(int c) const { return static_cast<size_t>(std::lower_bound(cols.begin(), cols.end(), c) - cols.begin()); }
    size_t Row(int r) const { return static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin()); }
    // Over columns [c0, c1) and rows [r0, r1), all of them cuts.
    void Sum(int c0, int c1, int r0, int r1, double& sum, double& squares) const
    {
        const size_t nc = cols.size();
        const size_t a0 = Col(c0), a1 = Col(c1), b0 = Row(r0), b1 = Row(r1);
        sum = s1[b1 * nc + a1] - s1[b0 * nc + a1] - s1[b1 * nc + a0] + s1[b0 * nc + a0];
        squares = s2[b1 * nc + a1] - s2[b0 * nc + a1] - s2[b1 * nc + a0] + s2[b0 * nc + a0];
    }
};

void SortCuts(std::vector<int>& cuts)
{
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
}

// The smallest length of at least n whose only prime factors are 2, 3 and 5 (the fast radices).
int SmoothLength(int n)
{
    for (int m = std::max(n, 1);; ++m) {
        int k = m;
        for (const int f : {2, 3, 5})
            while (k % f == 0) k /= f;
        if (k == 1) return m;
    }
}

// The overlap of the template at offset x on a reference row of refWidth pixels: reference columns
// [c0, c1); the template's columns are those less x. Empty when c1 <= c0.
inline void OverlapSpan(int x, int templWidth, int refWidth, int& c0, int& c1)
{
    c0 = std::clamp(x, 0, refWidth);
    c1 = std::clamp(x + templWidth, 0, refWidth);
}

// The cuts of the overlap rectangles of every offset of the square x0 .. x1, y0 .. y1 on both pictures, and
// the whole pictures (their means).
void SquareCuts(int rw, int rh, int tw, int th, int x0, int y0, int x1, int y1, CutSums& refSums, CutSums& templSums)
{
    for (int x = x0; x <= x1; ++x) {
        int c0, c1;
        OverlapSpan(x, tw, rw, c0, c1);
        refSums.cols.insert(refSums.cols.end(), {c0, c1});
        templSums.cols.insert(templSums.cols.end(), {std::clamp(c0 - x, 0, tw), std::clamp(c1 - x, 0, tw)});
    }
    for (int y = y0; y <= y1; ++y) {
        int r0, r1;
        OverlapSpan(y, th, rh, r0, r1);
        refSums.rows.insert(refSums.rows.end(), {r0, r1});
        templSums.rows.insert(templSums.rows.end(), {std::clamp(r0 - y, 0, th), std::clamp(r1 - y, 0, th)});
    }
    refSums.cols.insert(refSums.cols.end(), {0, rw});
    refSums.rows.insert(refSums.rows.end(), {0, rh});
    templSums.cols.insert(templSums.cols.end(), {0, tw});
    templSums.rows.insert(templSums.rows.end(), {0, th});
    for (CutSums* s : {&refSums, &templSums}) {
        SortCuts(s->cols);
        SortCuts(s->rows);
    }
}

struct TransformStore {
    int width = 0, height = 0;
    std::unique_ptr<float[]> grid, kernel, work;
    CFftMixed2D plan;
    // kernel is the spectrum of this plane of a reference of this size whose samples were these (grid
    // holds them less their mean, zero beyond them): a night's frames are all matched to one reference.
    int refPlane = -1, refWidth = 0, refHeight = 0;
    std::vector<float> refSamples;

    bool HoldsReference(const CVelImage& ref, int plane) const
    {
        if (refPlane != plane || refWidth != ref.GetWidth() || refHeight != ref.GetHeight()) return false;
        std::vector<char> same(static_cast<size_t>(refHeight));
        const size_t bytes = sizeof(float) * static_cast<size_t>(refWidth);
        PoolFor(0, refHeight, 64, [&](int r) {
            same[static_cast<size_t>(r)] =
                std::memcmp(ref.GetRowAdr(r, plane), refSamples.data() + static_cast<size_t>(r) * refWidth, bytes) == 0;
        });
        return std::all_of(same.begin(), same.end(), [](char c) { return c != 0; });
    }
};

// The transforms' memory and plan stay from one frame to the next of the same size (a night's frames
// are), so a frame costs no fresh pages; CImgMatching::ReleaseWork gives them back.
TransformStore& ThreadTransforms()
{
    thread_local TransformStore store;
    return store;
}

// A reference its caller keeps as it is (CImgMatching::KeepReference), known by where its samples lie,
// and its sums for the last square; compared is set once the transforms' spectrum is known to be its
// picture: later matches onto it read it no more.
struct KeptReference {
    const float* samples = nullptr;
    int width = 0, height = 0;
    bool compared = false;
    CutSums sums;
    double mean = 0.0;
    int square[6] = {};  // x0, y0, x1, y1 and the template's size the sums are for

    bool Is(const CVelImage& ref) const
    {
        return samples && ref.GetPlanes() == 1 && samples == ref.GetRowAdr(0, 0) && width == ref.GetWidth() &&
               height == ref.GetHeight();
    }
};

KeptReference& ThreadKept()
{
    thread_local KeptReference kept;
    return kept;
}

// Both pictures' overlap sums for the square and their means (as GetAvrGrayRaw gives them), per plane,
// from one pass over each; on the way the reference is compared with the one whose spectrum this thread
// holds.
struct PreparedSquare {
    static constexpr int kPlanes = 3;
    int planes = 0;
    CutSums ref[kPlanes], templ[kPlanes];
    double refMean[kPlanes] = {}, templMean[kPlanes] = {};
    bool refHeld[kPlanes] = {};

    void Make(const CVelImage& r, const CVelImage& t, int x0, int y0, int x1, int y1)
    {
        const int rw = r.GetWidth(), rh = r.GetHeight();
        planes = std::min({r.GetPlanes(), t.GetPlanes(), kPlanes});
        const TransformStore& store = ThreadTransforms();
        KeptReference& kept = ThreadKept();
        const int square[6] = {x0, y0, x1, y1, t.GetWidth(), t.GetHeight()};
        const bool keptOne = planes == 1 && kept.Is(r);
        for (int p = 0; p < planes; ++p) {
            SquareCuts(rw, rh, t.GetWidth(), t.GetHeight(), x0, y0, x1, y1, ref[p], templ[p]);
            if (keptOne && kept.compared && store.refPlane == p && std::equal(square, square + 6, kept.square)) {
                ref[p] = kept.sums;
                refMean[p] = kept.mean;
                refHeld[p] = true;
            } else {
                const bool comparable = store.refPlane == p && store.refWidth == rw && store.refHeight == rh &&
                                        store.refSamples.size() == static_cast<size_t>(rw) * rh;
                ref[p].Make(r, p, &refMean[p], comparable ? store.refSamples.data() : nullptr, &refHeld[p]);
                if (keptOne) {
                    // for the next match, once the transforms' spectrum is known to be this picture's
                    kept.sums = ref[p];
                    kept.mean = refMean[p];
                    std::copy(square, square + 6, kept.square);
                    kept.compared = false;
                }
            }
            templ[p].Make(t, p, &templMean[p]);
        }
    }
};

// The mean squared difference at every offset of the square, row after row, with how far each may be off
// (the largest float where nothing overlaps). FALSE when the memory for the transforms cannot be had.
// prepared: the sums made already for this square (or nullptr).
bool SquareByTransforms(const CVelImage& ref, const CVelImage& templ, int x0, int y0, int x1, int y1,
                        const double* gains, std::vector<double>& values, std::vector<double>& slack,
                        const PreparedSquare* prepared)
{
    const int rw = ref.GetWidth(), rh = ref.GetHeight(), tw = templ.GetWidth(), th = templ.GetHeight();
    const int nx = x1 - x0 + 1, ny = y1 - y0 + 1;
    const size_t count = static_cast<size_t>(nx) * ny;
    const int planes = std::min(ref.GetPlanes(), templ.GetPlanes());
    // The correlation runs round a grid large enough that no offset of the square reads the template
    // wrapped onto the picture, and no two offsets of the square share a place.
    const int width = SmoothLength(std::max({rw, tw + x1, rw - x0, nx}));
    const int height = SmoothLength(std::max({rh, th + y1, rh - y0, ny}));
    const double cells = static_cast<double>(width) * height;

    // The rectangles' sides: the overlap spans of every offset, and the whole picture (its mean).
    CutSums ownRef, ownTempl;
    if (!prepared) SquareCuts(rw, rh, tw, th, x0, y0, x1, y1, ownRef, ownTempl);
    TransformStore& store = ThreadTransforms();
    std::vector<float> correlation;
    try {
        correlation.resize(count);
        if (store.width != width || store.height != height) {
            store = TransformStore{};
            const size_t cells = static_cast<size_t>(width) * height;
            // (on huge pages: fresh memory costs a fault per small page on first touch)
            store.grid.reset(new float[cells]);
            store.kernel.reset(new float[2 * cells]);
            store.work.reset(new float[2 * cells]);
            AdviseHugePages(store.grid.get(), sizeof(float) * cells);
            AdviseHugePages(store.kernel.get(), 2 * sizeof(float) * cells);
            AdviseHugePages(store.work.get(), 2 * sizeof(float) * cells);
            std::fill(store.grid.get(), store.grid.get() + cells, 0.0f);  // the reference's padding stays so
            if (!store.plan.Init(width, height)) {
                store = TransformStore{};
                return false;
            }
            store.width = width;
            store.height = height;
        }
        if (!store.refSamples.empty() && store.refSamples.size() != static_cast<size_t>(rw) * rh) store.refSamples.clear();
        if (store.refSamples.capacity() < static_cast<size_t>(rw) * rh) {
            store.refSamples.reserve(static_cast<size_t>(rw) * rh);
            AdviseHugePages(store.refSamples.data(), sizeof(float) * store.refSamples.capacity());
        }
    } catch (const std::bad_alloc&) {
        store = TransformStore{};
        return false;
    }
    float* const refGrid = store.grid.get();
    float* const kernel = store.kernel.get();
    float* const work = store.work.get();
    CFftMixed2D& plan = store.plan;
    values.assign(count, 0.0);
    slack.assign(count, 0.0);
    for (int p = 0; p < planes; ++p) {
        const double gain = gains[p];
        const CutSums& refSums = prepared ? prepared->ref[p] : ownRef;
        const CutSums& templSums = prepared ? prepared->templ[p] : ownTempl;
        if (!prepared) {
            ownRef.Make(ref, p);
            ownTempl.Make(templ, p);
        }
        // Both pictures less their means go through the transforms (so their rounding is that of the
        // pictures' features, not of their sky); the means come back through the rectangles' sums.
        double refSum, refSquares, templSum, templSquares;
        refSums.Sum(0, rw, 0, rh, refSum, refSquares);
        templSums.Sum(0, tw, 0, th, templSum, templSquares);
        const double refMean = refSum / (static_cast<double>(rw) * rh);
        const double templMean = templSum / (static_cast<double>(tw) * th);
        const double refNorm = std::sqrt(std::max(0.0, refSquares - refSum * refMean));
        const double templNorm = std::sqrt(std::max(0.0, templSquares - templSum * templMean));
        // The reference's spectrum, made again only when the reference differs from the last one's.
        const bool held = prepared ? prepared->refHeld[p] && store.refPlane == p && store.refWidth == rw &&
                                         store.refHeight == rh
                                   : store.HoldsReference(ref, p);
        if (!held) {
            store.refPlane = -1;
            ThreadKept().compared = false;
            if (store.refWidth != rw || store.refHeight != rh)
                std::fill(refGrid, refGrid + static_cast<size_t>(width) * height, 0.0f);
            store.refSamples.resize(static_cast<size_t>(rw) * rh);
            float* const samples = store.refSamples.data();  // the store is this thread's
            PoolFor(0, rh, 16, [&](int r) {
                const float* in = ref.GetRowAdr(r, p);
                float* out = refGrid + static_cast<size_t>(r) * width;
                std::copy(in, in + rw, samples + static_cast<size_t>(r) * rw);
                for (int c = 0; c < rw; ++c) out[c] = static_cast<float>(in[c] - refMean);
            });
            store.refWidth = rw;
            store.refHeight = rh;
            // (the convolution reads the spectrum's columns up to the middle only)
            if (!Fft2DForward(plan, refGrid, kernel, width, height, nullptr, 0, 0, width / 2 + 1)) return false;
            store.refPlane = p;
        }
        // The spectrum is now this picture's: a kept reference's sums serve the next match.
        if (prepared && planes == 1 && ThreadKept().Is(ref)) ThreadKept().compared = true;
        const FftRowsIn rowsIn = [&](int first, int nb, float* scratch) -> const float* {
            for (int k = 0; k < nb; ++k) {
                float* out = scratch + static_cast<size_t>(k) * width;
                const int r = first + k;
                int c = 0;
                if (r < th) {
                    const float* in = templ.GetRowAdr(r, p);
                    for (; c < tw; ++c) out[c] = static_cast<float>(in[c] - templMean);
                }
                std::fill(out + c, out + width, 0.0f);
            }
            return scratch;
        };
        // The template's rows against the reference's spectrum conjugated: grid place (i, j) holds the
        // offset (-i, -j) round the grid, so grid row r the offsets y = -r and y = height - r; at most one
        // of them is in the square.
        const auto offsetOfRow = [&](int r) {
            return -r >= y0 && -r <= y1 ? -r : height - r >= y0 && height - r <= y1 ? height - r : y0 - 1;
        };
        const FftRowsWanted rowsWanted = [&](int first, int nb) {
            for (int r = first; r < first + nb; ++r)
                if (offsetOfRow(r) >= y0) return true;
            return false;
        };
        const FftRowsOut rowsOut = [&](int first, int nb, const float* rows) {
            for (int k = 0; k < nb; ++k) {
                const int y = offsetOfRow(first + k);
                if (y < y0) continue;
                const float* in = rows + static_cast<size_t>(k) * width;
                float* out = correlation.data() + static_cast<size_t>(y - y0) * nx;
                for (int x = x0; x <= x1; ++x) out[x - x0] = in[x <= 0 ? -x : width - x];
            }
        };
        if (!Fft2DConvolve(plan, kernel, true, work, width, height, rowsIn, rowsOut, nullptr, nullptr, 0, 0, rowsWanted))
            return false;
        // The transforms' product came out divided by the cells twice and the inverse is unscaled.
        const double unscale = cells;
        const double margin = 2.0 * std::fabs(gain) * kCorrelationRounding * refNorm * templNorm;
        for (int y = y0; y <= y1; ++y) {
            int r0, r1;
            OverlapSpan(y, th, rh, r0, r1);
            for (int x = x0; x <= x1; ++x) {
                const size_t k = static_cast<size_t>(y - y0) * nx + static_cast<size_t>(x - x0);
                int c0, c1;
                OverlapSpan(x, tw, rw, c0, c1);
                if (c1 <= c0 || r1 <= r0) {
                    values[k] = kNoOverlap;
                    continue;
                }
                const double n = static_cast<double>(c1 - c0) * (r1 - r0);
                double rs, rq, ts, tq;
                refSums.Sum(c0, c1, r0, r1, rs, rq);
                templSums.Sum(c0 - x, c1 - x, r0 - y, r1 - y, ts, tq);
                const double cross = correlation[k] * unscale + templMean * rs + refMean * ts - n * refMean * templMean;
                values[k] += rq - 2.0 * gain * cross + gain * gain * tq;
                slack[k] += margin;
            }
        }
    }
    for (int y = y0; y <= y1; ++y) {
        int r0, r1;
        OverlapSpan(y, th, rh, r0, r1);
        for (int x = x0; x <= x1; ++x) {
            const size_t k = static_cast<size_t>(y - y0) * nx + static_cast<size_t>(x - x0);
            if (values[k] == kNoOverlap) continue;
            int c0, c1;
            OverlapSpan(x, tw, rw, c0, c1);
            const double n = static_cast<double>(c1 - c0) * (r1 - r0) * planes;
            values[k] /= n;
            slack[k] /= n;
        }
    }
    return true;
}

// A fractional cell's fifteen sums over one row's columns [c0, c1): the reference sample v and the template's
// four samples a, b (the next column), d (the next row) and e (both), as products v v, v a, v b, v d, v e,
// a a, a b, a d, a e, b b, b d, b e, d d, d e, e e. Each sum runs in eight interleaved partial sums added in
// a fixed order at the end, so the plain loop and the 512-bit one give the same values bit for bit.
constexpr int kCellSums = 15;
constexpr int kCellLanes = 8;

inline void CellTailAndTotal(const float* in, const float* t0, const float* t1, int c, int c1,
                             const double (&lanes)[kCellSums][kCellLanes], double* out)
{
    double tail[kCellSums] = {};
    for (; c < c1; ++c) {
        const double v = in[c], a = t0[c], b = t0[c + 1], d = t1[c], e = t1[c + 1];
        const double x[5] = {v, a, b, d, e};
        int k = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = i; j < 5; ++j) tail[k++] += x[i] * x[j];
    }
    for (int k = 0; k < kCellSums; ++k) {
        const double* l = lanes[k];
        out[k] = (((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]))) + tail[k];
    }
}

// Returns the first column not taken in whole groups of eight.
inline int CellLanesPlain(const float* in, const float* t0, const float* t1, int c0, int c1,
                          double (&s)[kCellSums][kCellLanes])
{
    int c = c0;
    for (; c + kCellLanes <= c1; c += kCellLanes)
        for (int l = 0; l < kCellLanes; ++l) {
            const double x[5] = {in[c + l], t0[c + l], t0[c + l + 1], t1[c + l], t1[c + l + 1]};
            int k = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = i; j < 5; ++j) s[k++][l] += x[i] * x[j];
        }
    return c;
}

#ifdef MATCHING_UNITS
// CellLanesPlain on the 512-bit unit: the same products and sums in the same order (no fused steps).
// (The compiler's own 512-bit intrinsics leave lanes "undefined" in a way it then warns of.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("arch=x86-64-v4"), optimize("fp-contract=off"))) int CellLanesAvx512(
    const float* in, const float* t0, const float* t1, int c0, int c1, double (&s)[kCellSums][kCellLanes])
{
    __m512d acc[kCellSums];
    for (int k = 0; k < kCellSums; ++k) acc[k] = _mm512_loadu_pd(s[k]);
    int c = c0;
    for (; c + kCellLanes <= c1; c += kCellLanes) {
        const __m512d x[5] = {_mm512_cvtps_pd(_mm256_loadu_ps(in + c)), _mm512_cvtps_pd(_mm256_loadu_ps(t0 + c)),
                              _mm512_cvtps_pd(_mm256_loadu_ps(t0 + c + 1)), _mm512_cvtps_pd(_mm256_loadu_ps(t1 + c)),
                              _mm512_cvtps_pd(_mm256_loadu_ps(t1 + c + 1))};
        int k = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = i; j < 5; ++j, ++k) acc[k] = _mm512_add_pd(acc[k], _mm512_mul_pd(x[i], x[j]));
    }
    for (int k = 0; k < kCellSums; ++k) _mm512_storeu_pd(s[k], acc[k]);
    return c;
}
#pragma GCC diagnostic pop
#endif

void CellRowSums(const float* in, const float* t0, const float* t1, int c0, int c1, double* out)
{
    double lanes[kCellSums][kCellLanes] = {};
    int c = c0;
#ifdef MATCHING_UNITS
    static const bool avx512 = __builtin_cpu_supports("x86-64-v4");
    if (avx512) c = CellLanesAvx512(in, t0, t1, c0, c1, lanes);
#endif
    c = CellLanesPlain(in, t0, t1, c, c1, lanes);
    CellTailAndTotal(in, t0, t1, c, c1, lanes, out);
}

// The mean squared difference at fractional offsets, from sums made once per whole-pixel cell. Every
// offset x = cx - fx, y = cy - fy with fx, fy in [0, 1) blends the template cells (i, j) .. (i + 1, j + 1)
// at (c - cx, r - cy) with the same four weights, so over the overlap that every such offset shares the
// sum of squares is a quadratic in the weights: one pass over the pictures gives its fifteen sums (the
// reference's squares, its products with the four blended samples, their ten products with each other)
// per plane. An offset with fx or fy 0 also covers the template's last column or row; those few samples
// are added one by one.
class FractionalCells {
public:
    FractionalCells(const CVelImage& ref, const CVelImage& templ, const double* gains)
        : m_Ref(ref), m_Templ(templ), m_Gains(gains), m_nPlanes(std::min(ref.GetPlanes(), templ.GetPlanes()))
    {
    }

    // The cells the offsets fall in, each made once, all in one pass over the pictures.
    void Prepare(const std::vector<Offset>& offsets)
    {
        std::vector<std::pair<int, int>> wanted;
        for (const Offset& o : offsets) {
            const std::pair<int, int> cell(static_cast<int>(std::ceil(o.x)), static_cast<int>(std::ceil(o.y)));
            if (!Find(cell.first, cell.second) && std::find(wanted.begin(), wanted.end(), cell) == wanted.end())
                wanted.push_back(cell);
        }
        const size_t first = m_Cells.size();
        for (const auto& [cx, cy] : wanted) {
            Cell cell;
            cell.cx = cx;
            cell.cy = cy;
            m_Cells.push_back(std::move(cell));
        }
        Make(first);
    }

    double Value(double x, double y) const
    {
        const int cx = static_cast<int>(std::ceil(x)), cy = static_cast<int>(std::ceil(y));
        const Cell* cell = Find(cx, cy);
        if (!cell || !cell->usable) return FractionalValue(m_Ref, m_Templ, x, y, m_Gains, true);
        const double fx = cx - x, fy = cy - y;
        const double w[4] = {(1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy};
        double total = 0.0;
        for (int p = 0; p < m_nPlanes; ++p) {
            const double* s = cell->sums.data() + static_cast<size_t>(p) * kSums;
            const double g = m_Gains[p];
            double cross = 0.0, square = 0.0;
            int t = 5;
            for (int k = 0; k < 4; ++k) {
                cross += w[k] * s[1 + k];
                for (int l = k; l < 4; ++l) square += (k == l ? 1.0 : 2.0) * w[k] * w[l] * s[t++];
            }
            total += s[0] - 2.0 * g * cross + g * g * square;
        }
        // The template's last column (fx 0) and last row (fy 0), read by the bilinear rule.
        const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight();
        const int cEnd = fx == 0.0 ? std::min(cx + m_Templ.GetWidth(), rw) : cell->c1;
        const int rEnd = fy == 0.0 ? std::min(cy + m_Templ.GetHeight(), rh) : cell->r1;
        for (int p = 0; p < m_nPlanes; ++p) {
            const double g = m_Gains[p];
            const auto add = [&](int c, int r) {
                const double d = m_Ref.GetRowAdr(r, p)[c] - g * m_Templ.GetPixelGrayRaw(c - x, r - y, p);
                total += d * d;
            };
            for (int c = cell->c1; c < cEnd; ++c)
                for (int r = cell->r0; r < rEnd; ++r) add(c, r);
            for (int r = cell->r1; r < rEnd; ++r)
                for (int c = cell->c0; c < cell->c1; ++c) add(c, r);
        }
        return total / (static_cast<double>(cEnd - cell->c0) * (rEnd - cell->r0) * m_nPlanes);
    }

private:
    static constexpr int kSums = kCellSums;
    struct Cell {
        int cx = 0, cy = 0;
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;  // the overlap every offset strictly inside the cell shares
        bool usable = false;
        std::vector<double> sums;  // kSums per plane
    };

    const Cell* Find(int cx, int cy) const
    {
        for (const Cell& c : m_Cells)
            if (c.cx == cx && c.cy == cy) return &c;
        return nullptr;
    }

    // The cells from first on. Each row of the reference gives every cell its row's sums while the rows
    // are in cache; each cell's rows are then added in order.
    void Make(size_t first)
    {
        const int tw = m_Templ.GetWidth(), th = m_Templ.GetHeight();
        std::vector<Cell*> made;
        int top = m_Ref.GetHeight(), bottom = 0;
        for (size_t k = first; k < m_Cells.size(); ++k) {
            Cell& cell = m_Cells[k];
            cell.c0 = std::max(cell.cx, 0);
            cell.c1 = std::min(cell.cx + tw - 1, m_Ref.GetWidth());
            cell.r0 = std::max(cell.cy, 0);
            cell.r1 = std::min(cell.cy + th - 1, m_Ref.GetHeight());
            cell.usable = tw >= 2 && th >= 2 && cell.c1 > cell.c0 && cell.r1 > cell.r0;
            if (!cell.usable) continue;
            cell.sums.assign(static_cast<size_t>(m_nPlanes) * kSums, 0.0);
            made.push_back(&cell);
            top = std::min(top, cell.r0);
            bottom = std::max(bottom, cell.r1);
        }
        if (made.empty()) return;
        // (kept from call to call: fresh pages cost a fault each on first touch; the workers write the
        // calling thread's)
        thread_local std::vector<std::vector<double>> rowSums;
        std::vector<std::vector<double>>& perRow = rowSums;
        if (perRow.size() < made.size()) perRow.resize(made.size());
        for (size_t m = 0; m < made.size(); ++m) {
            const size_t size = static_cast<size_t>(made[m]->r1 - made[m]->r0) * kSums;
            if (perRow[m].size() < size) perRow[m].resize(size);
        }
        for (int p = 0; p < m_nPlanes; ++p) {
            PoolFor(top, bottom, 8, [&](int r) {
                const float* in = m_Ref.GetRowAdr(r, p);
                for (size_t m = 0; m < made.size(); ++m) {
                    const Cell& cell = *made[m];
                    if (r < cell.r0 || r >= cell.r1) continue;
                    const float* t0 = m_Templ.GetRowAdr(r - cell.cy, p) - cell.cx;
                    const float* t1 = m_Templ.GetRowAdr(r - cell.cy + 1, p) - cell.cx;
                    double s[kSums];
                    CellRowSums(in, t0, t1, cell.c0, cell.c1, s);
                    std::copy(s, s + kSums, perRow[m].begin() + static_cast<std::ptrdiff_t>(r - cell.r0) * kSums);
                }
            });
            for (size_t m = 0; m < made.size(); ++m) {
                double* out = made[m]->sums.data() + static_cast<size_t>(p) * kSums;
                const size_t rows = static_cast<size_t>(made[m]->r1 - made[m]->r0);
                for (size_t r = 0; r < rows; ++r)
                    for (int k = 0; k < kSums; ++k) out[k] += perRow[m][r * kSums + k];
            }
        }
    }

    const CVelImage& m_Ref;
    const CVelImage& m_Templ;
    const double* m_Gains;
    const int m_nPlanes;
    std::vector<Cell> m_Cells;
};

}  // namespace

double CImgMatching::CalcValue(const CVelImage* templ, int x, int y, const double* gains) const
{
    return templ ? WholeValue(*this, *templ, x, y, gains, true) : kNoOverlap;
}

double CImgMatching::CalcValue(const CVelImage* templ, double x, double y, const double* gains) const
{
    return templ ? FractionalValue(*this, *templ, x, y, gains, true) : kNoOverlap;
}

void CImgMatching::ReleaseWork()
{
    ThreadTransforms() = TransformStore{};
    ThreadKept() = KeptReference{};
}

void CImgMatching::KeepReference(const CVelImage* ref)
{
    KeptReference& kept = ThreadKept();
    kept = KeptReference{};
    if (!ref || ref->IsEmpty()) return;
    kept.samples = ref->GetRowAdr(0, 0);
    kept.width = ref->GetWidth();
    kept.height = ref->GetHeight();
}

namespace {

// CImgMatching::FindWhole of the reference ref, with the sums for the square made already (or nullptr).
// settleOne: when the transforms leave one offset that could be the best, it is taken with their estimate of
// its value, not evaluated again (a caller that goes on to evaluate around it anyway).
double FindWholeOf(const CVelImage& ref, const CVelImage* templ, int x0, int y0, int x1, int y1, const double* gains,
                   int& x, int& y, bool exhaustive, std::vector<double>* landscape, const PreparedSquare* prepared,
                   bool settleOne = false)
{
    if (landscape) landscape->clear();
    if (!templ || templ->IsEmpty() || ref.IsEmpty() || x1 < x0 || y1 < y0) return kNoOverlap;
    const int nx = x1 - x0 + 1;
    const long long count = static_cast<long long>(nx) * (y1 - y0 + 1);
    // The offsets to evaluate exactly, in the order of the square (rows, then columns), so that a value
    // strictly below the best wins and ties keep the earlier offset.
    std::vector<int> exact;
    std::vector<double> values, slack;
    if (!exhaustive && count > kOneByOneOffsets &&
        SquareByTransforms(ref, *templ, x0, y0, x1, y1, gains, values, slack, prepared)) {
        // Every offset that could be the best within the transforms' rounding.
        double bound = kNoOverlap;
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k] < kNoOverlap) bound = std::min(bound, values[k] + slack[k]);
        if (!(bound < kNoOverlap)) return kNoOverlap;
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k] < kNoOverlap && values[k] - slack[k] <= bound) exact.push_back(static_cast<int>(k));
        if (exact.size() > static_cast<size_t>(kMostExact)) {
            std::partial_sort(exact.begin(), exact.begin() + kMostExact, exact.end(),
                              [&](int a, int b) { return values[static_cast<size_t>(a)] < values[static_cast<size_t>(b)]; });
            exact.resize(kMostExact);
            std::sort(exact.begin(), exact.end());
        }
    } else {
        exact.resize(static_cast<size_t>(count));
        for (size_t k = 0; k < exact.size(); ++k) exact[k] = static_cast<int>(k);
    }
    double best = kNoOverlap;
    int bestX = x, bestY = y;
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
            exactValues[static_cast<size_t>(i)] = WholeValue(ref, *templ, x0 + k % nx, y0 + k / nx, gains, oneAfterAnother);
        },
        !oneAfterAnother);
    if (landscape) {
        if (values.size() == static_cast<size_t>(count)) *landscape = values;
        else landscape->assign(static_cast<size_t>(count), kNoOverlap);
        for (size_t i = 0; i < exact.size(); ++i) (*landscape)[static_cast<size_t>(exact[i])] = exactValues[i];
    }
    for (size_t i = 0; i < exact.size(); ++i)
        if (exactValues[i] < best) {
            best = exactValues[i];
            bestX = x0 + exact[i] % nx;
            bestY = y0 + exact[i] / nx;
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

}  // namespace

double CImgMatching::FindWhole(const CVelImage* templ, int x0, int y0, int x1, int y1, const double* gains, int& x,
                               int& y, bool exhaustive, std::vector<double>* landscape) const
{
    return FindWholeOf(*this, templ, x0, y0, x1, y1, gains, x, y, exhaustive, landscape, nullptr);
}

int CImgMatching::Do(const CVelImage* templ, double& x, double& y, int maxGap, int subpixel, int final)
{
    if (!templ || templ->IsEmpty() || IsEmpty()) return 0;
    const int half = maxGap / 2;
    const int x0 = static_cast<int>(x - half), x1 = static_cast<int>(x + half);
    const int y0 = static_cast<int>(y - half), y1 = static_cast<int>(y + half);
    const int wholeSteps = (x1 - x0 + 1) * (y1 - y0 + 1);
    ShowProgressInit(final, IDS_MATCHING, wholeSteps + (subpixel ? 288 : 0));
    // One pass over each picture gives the means for the gains and the sums for the square.
    PreparedSquare prepared;
    prepared.Make(*this, *templ, x0, y0, x1, y1);
    double gains[3] = {1.0, 1.0, 1.0};
    const int gainPlanes = IsColor() && templ->IsColor() ? 3 : 1;
    for (int p = 0; p < gainPlanes; ++p) {
        // A template of mean 0 (or a frame of one row, whose mean is undefined) cannot be scaled to the
        // reference; it is compared as it is.
        const double gain = p < prepared.planes ? prepared.refMean[p] / prepared.templMean[p]
                                                : GetAvrGrayRaw(p) / templ->GetAvrGrayRaw(p);
        gains[p] = std::isfinite(gain) ? gain : 1.0;
    }

    // Every whole offset of the square: a star a pixel or two wide makes the squared difference dip only
    // within a pixel of the true offset, so a coarser grid can step over it and settle anywhere.
    int wx = 0, wy = 0;
    std::vector<double> landscape;
    double best = FindWholeOf(*this, templ, x0, y0, x1, y1, gains, wx, wy, false, &landscape, &prepared, subpixel != 0);
    ShowProgress(wholeSteps);
    // On the square's edge the squared difference was still falling where the search stopped: the
    // template lies further off, and the edge is only the nearest place the search could reach. A
    // shallow dip inside is what the frames share at every pointing, not their stars.
    const bool edge = half > 0 && (wx == x0 || wx == x1 || wy == y0 || wy == y1);
    if (!(best < kNoOverlap) || edge || !ClearDip(landscape, x1 - x0 + 1, wx - x0, wy - y0, best)) {
        ShowProgressEnd(nullptr);
        return 0;
    }
    double bestX = wx, bestY = wy;
    if (subpixel) {
        // The fractional offsets taken in listed order: a value strictly below the best wins.
        FractionalCells cells(*this, *templ, gains);
        // The whole offset's own value from its cell too, so that every value compared comes from the
        // same sums (the transforms may have given only their estimate of it).
        // (the four cells the steps reach, made in one pass)
        cells.Prepare({{bestX, bestY}, {bestX + 0.5, bestY}, {bestX, bestY + 0.5}, {bestX + 0.5, bestY + 0.5}});
        best = cells.Value(bestX, bestY);
        for (const double stepSize : {0.3, 0.1}) {
            const double cx = bestX, cy = bestY;
            std::vector<Offset> around;
            for (int oy = -2; oy <= 2; ++oy)
                for (int ox = -2; ox <= 2; ++ox)
                    if (ox || oy) around.push_back({cx + ox * stepSize, cy + oy * stepSize});
            cells.Prepare(around);
            std::vector<double> values(around.size());
            for (size_t i = 0; i < around.size(); ++i) values[i] = cells.Value(around[i].x, around[i].y);
            for (size_t i = 0; i < around.size(); ++i)
                if (values[i] < best) {
                    best = values[i];
                    bestX = around[i].x;
                    bestY = around[i].y;
                }
            // (once per step: each report also lets the windows repaint)
            ShowProgress(6 * static_cast<int>(around.size()));
        }
    }
    ShowProgressEnd(nullptr);
    x = bestX;
    y = bestY;
    return 1;
}
