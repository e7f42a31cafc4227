#include "ImgMatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "FftMixed.h"
#include "FftVec.h"
#include "HugePages.h"
#include "RowClones.h"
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

// The correlation runs by tiles: the template is cut into tiles, and each tile is correlated with the part
// of the reference its offsets reach, on a grid at least the tile and the square less one wide (so that no
// offset of the square reads a sample wrapped round the grid), through transforms of that small grid,
// which stay in a core's cache. The products of the tiles' spectra add up to the whole template's, so one
// backward transform gives the correlation at every offset of the square.
//
// Two real tiles go through one complex transform, as its real and imaginary parts; with Zr the transform
// of two reference tiles and Zt that of the two template tiles that meet them, the sum of the two tiles'
// products R conj(T) is the part of Zr conj(Zt) that a real correlation keeps: the sum Q of Zr conj(Zt) over
// the pairs transformed back gives the correlation as its real part.
//
// A grid of gw x gh samples is held in blocks of kTileLanes columns (each block gh16 rows of kTileLanes
// values, row after row, gh16 the height rounded up to whole lanes) for the transforms of the columns, and
// its spectrum in groups of kTileLanes rows (each group gw values of kTileLanes lanes) for those of the rows.
constexpr int kTileLanes = 16;
// Grids of at most this many samples a side where the square allows: a tile's work then stays in a core's
// own cache.
constexpr int kTileGridMost = 200;
// The pairs of tiles are shared out among this many sums in a fixed way, each sum taken by one thread,
// and the sums are added in order: the result does not depend on the number of threads.
constexpr int kTileSums = 16;

int WholeLanes(int n) { return (n + kTileLanes - 1) / kTileLanes; }

struct TileLayout {
    int tileW = 0, tileH = 0, gridW = 0, gridH = 0, tilesX = 0, tilesY = 0;
    bool operator==(const TileLayout&) const = default;
    int Tiles() const { return tilesX * tilesY; }
    int Pairs() const { return (Tiles() + 1) / 2; }
    int ColumnBlocks() const { return WholeLanes(gridW); }
    int RowGroups() const { return WholeLanes(gridH); }
    int Gh16() const { return RowGroups() * kTileLanes; }
    int Gw16() const { return ColumnBlocks() * kTileLanes; }
    // Floats of a grid in column blocks (one part), of a spectrum in row groups (both parts).
    size_t BlockFloats() const { return static_cast<size_t>(ColumnBlocks()) * Gh16() * kTileLanes; }
    size_t GroupFloats() const { return 2 * static_cast<size_t>(gridW) * kTileLanes; }
    size_t SpectrumFloats() const { return static_cast<size_t>(RowGroups()) * GroupFloats(); }
};

// For one axis of the template (length samples) and n offsets: the tile side and the grid (2, 3 and 5 its
// only prime factors). A template whose whole grid is at most kTileGridMost (or, for a square that wide,
// about twice the square) is one tile; a longer one is cut into the tiles that need the fewest grid
// samples in all among grids of at most that.
void ChooseTiles(int length, int n, int& tile, int& grid, int& tiles)
{
    const int most = std::max(kTileGridMost, SmoothLength(2 * n));
    tile = length;
    grid = SmoothLength(length + n - 1);
    tiles = 1;
    if (grid <= most) return;
    long long best = -1;
    for (int g = n + 1; g <= most; ++g) {
        if (SmoothLength(g) != g) continue;
        const int t = g - n + 1;  // shorter than the length: its whole grid is wider than g
        const int k = (length + t - 1) / t;
        const long long cost = static_cast<long long>(k) * g;
        if (best < 0 || cost < best) {
            best = cost;
            tile = t;
            grid = g;
            tiles = k;
        }
    }
}

// A 16 x 16 block of floats (rows 16 apart) transposed into another.
inline void Transpose16(const float* src, float* dst)
{
    using fftvec::LoadU;
    using fftvec::StoreU;
    for (int i = 0; i < 16; i += 4)
        for (int j = 0; j < 16; j += 4) {
            fftvec::Vec a = LoadU(src + j * 16 + i), b = LoadU(src + (j + 1) * 16 + i), c = LoadU(src + (j + 2) * 16 + i),
                        d = LoadU(src + (j + 3) * 16 + i);
            fftvec::Transpose4(a, b, c, d);
            StoreU(dst + i * 16 + j, a);
            StoreU(dst + (i + 1) * 16 + j, b);
            StoreU(dst + (i + 2) * 16 + j, c);
            StoreU(dst + (i + 3) * 16 + j, d);
        }
}

// Row y of a grid part held in column blocks (blockStride floats apart): in[x] - m for the columns x in
// [from, to), zero for the others; all zero without in.
SKYDECK_ROW_CLONES void FillGridRow(float* __restrict part, size_t blockStride, int blocks, int y,
                                    const float* __restrict in, float m, int from, int to)
{
    for (int b = 0; b < blocks; ++b) {
        float* __restrict out = part + b * blockStride + static_cast<size_t>(y) * kTileLanes;
        const int x0 = b * kTileLanes;
        if (in && x0 >= from && x0 + kTileLanes <= to) {
            for (int i = 0; i < kTileLanes; ++i) out[i] = in[x0 + i] - m;
        } else if (!in || x0 + kTileLanes <= from || x0 >= to) {
            for (int i = 0; i < kTileLanes; ++i) out[i] = 0.0f;
        } else {
            for (int i = 0; i < kTileLanes; ++i) out[i] = x0 + i >= from && x0 + i < to ? in[x0 + i] - m : 0.0f;
        }
    }
}

// q += a conj(b) over n complex values whose real and imaginary parts lie apart.
SKYDECK_ROW_CLONES void AddProductConjugate(float* __restrict qr, float* __restrict qi, const float* __restrict ar,
                                            const float* __restrict ai, const float* __restrict br,
                                            const float* __restrict bi, size_t n)
{
    // (a + ib)(c - id) = (ac + bd) + i(bc - ad)
    for (size_t k = 0; k < n; ++k) {
        qr[k] += ar[k] * br[k] + ai[k] * bi[k];
        qi[k] += ai[k] * br[k] - ar[k] * bi[k];
    }
}

struct TransformStore {
    TileLayout layout;
    CFftMixed alongX, alongY;  // of gridW and gridH samples
    // The spectra of the reference's pairs of tiles (pairs x SpectrumFloats) for this plane of a reference
    // of this size whose samples were these, less their mean, zero beyond them, with the square's corner at
    // (refX0, refY0): a night's frames are all matched to one reference.
    int refPlane = -1, refWidth = 0, refHeight = 0, refX0 = 0, refY0 = 0;
    std::vector<float> refSamples;
    std::vector<float> refSpectra;
    // Each sum's work: the grid's two parts in column blocks, a row group's lanes, the transforms' work
    // lines and its sum Q of products.
    std::vector<float> sums;

    size_t LaneFloats() const { return 2 * static_cast<size_t>(layout.Gw16()) * kTileLanes; }
    size_t WorkFloats() const
    {
        return 2 * static_cast<size_t>(kTileLanes) * std::max(layout.Gw16(), layout.Gh16());
    }
    size_t SumFloats() const { return 2 * layout.BlockFloats() + LaneFloats() + WorkFloats() + layout.SpectrumFloats(); }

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

// One sum's work in the store.
struct TileWork {
    float *blockRe, *blockIm, *lanes, *work, *q;

    TileWork(TransformStore& store, int sum)
    {
        const TileLayout& l = store.layout;
        blockRe = store.sums.data() + static_cast<size_t>(sum) * store.SumFloats();
        blockIm = blockRe + l.BlockFloats();
        lanes = blockIm + l.BlockFloats();
        work = lanes + store.LaneFloats();
        q = work + store.WorkFloats();
    }
};

// The columns of a grid held in column blocks transformed (sign -1 forward, +1 backward), the first
// `blocks` blocks.
void TransformColumns(const TransformStore& store, const TileWork& w, int blocks, int sign)
{
    const TileLayout& l = store.layout;
    const size_t block = static_cast<size_t>(l.Gh16()) * kTileLanes;
    float* const wr = w.work;
    float* const wi = w.work + static_cast<size_t>(kTileLanes) * std::max(l.Gw16(), l.Gh16());
    for (int b = 0; b < blocks; ++b)
        store.alongY.Transform(w.blockRe + b * block, w.blockIm + b * block, wr, wi, kTileLanes, sign);
}

// Row group g of a grid in column blocks (its columns transformed) into the lanes, its rows transformed
// forward.
void TransformRowGroup(const TransformStore& store, const TileWork& w, int g)
{
    const TileLayout& l = store.layout;
    const size_t block = static_cast<size_t>(l.Gh16()) * kTileLanes;
    float* const re = w.lanes;
    float* const im = w.lanes + static_cast<size_t>(l.Gw16()) * kTileLanes;
    for (int b = 0; b < l.ColumnBlocks(); ++b) {
        const size_t from = b * block + static_cast<size_t>(g) * kTileLanes * kTileLanes;
        Transpose16(w.blockRe + from, re + static_cast<size_t>(b) * kTileLanes * kTileLanes);
        Transpose16(w.blockIm + from, im + static_cast<size_t>(b) * kTileLanes * kTileLanes);
    }
    float* const wr = w.work;
    float* const wi = w.work + static_cast<size_t>(kTileLanes) * std::max(l.Gw16(), l.Gh16());
    store.alongX.Transform(re, im, wr, wi, kTileLanes, -1);
}

// v resized to n floats, fresh memory offered huge pages before its first touch (the zeros written).
void ResizeOnHugePages(std::vector<float>& v, size_t n)
{
    ReserveOnHugePages(v, n);
    v.resize(n);
}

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

// The spectra of a reference shared by the matches of several threads (CImgMatching::ShareReference), for
// one plane, square corner and layout; never changed once made (another square's are made anew).
struct SharedSpectra {
    int plane = -1, x0 = 0, y0 = 0;
    TileLayout layout;
    std::vector<float> data;
};

struct SharedReference {
    std::mutex lock;  // held while spectra are made: the other threads wait for them
    const float* samples = nullptr;
    int width = 0, height = 0;
    std::shared_ptr<const SharedSpectra> spectra;
};

SharedReference& Shared()
{
    static SharedReference* shared = new SharedReference;  // never destroyed: matches may run during exit
    return *shared;
}

// The shared reference's spectra when ref is that reference (made by make(data) on this thread when
// there are none yet for this plane, corner and layout), else null; null too without the memory.
template <class Make>
std::shared_ptr<const SharedSpectra> SharedSpectraOf(const CVelImage& ref, int plane, int x0, int y0,
                                                     const TileLayout& layout, Make make)
{
    SharedReference& shared = Shared();
    const std::lock_guard<std::mutex> held(shared.lock);
    if (!shared.samples || ref.GetPlanes() != 1 || shared.samples != ref.GetRowAdr(0, 0) ||
        shared.width != ref.GetWidth() || shared.height != ref.GetHeight())
        return nullptr;
    const SharedSpectra* s = shared.spectra.get();
    if (s && s->plane == plane && s->x0 == x0 && s->y0 == y0 && s->layout == layout) return shared.spectra;
    try {
        auto fresh = std::make_shared<SharedSpectra>();
        fresh->plane = plane;
        fresh->x0 = x0;
        fresh->y0 = y0;
        fresh->layout = layout;
        ResizeOnHugePages(fresh->data, static_cast<size_t>(layout.Pairs()) * layout.SpectrumFloats());
        make(fresh->data.data());
        shared.spectra = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return shared.spectra;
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
            // (the kept picture's transforms are this thread's or shared ones: its sums serve either way)
            if (keptOne && kept.compared && std::equal(square, square + 6, kept.square)) {
                ref[p] = kept.sums;
                refMean[p] = kept.mean;
                refHeld[p] = store.refPlane == p;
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
    TileLayout layout;
    ChooseTiles(tw, nx, layout.tileW, layout.gridW, layout.tilesX);
    ChooseTiles(th, ny, layout.tileH, layout.gridH, layout.tilesY);
    const int gw = layout.gridW, gh = layout.gridH;
    const int pairs = layout.Pairs();
    const int sumCount = std::min(kTileSums, pairs);

    // The rectangles' sides: the overlap spans of every offset, and the whole picture (its mean).
    CutSums ownRef, ownTempl;
    if (!prepared) SquareCuts(rw, rh, tw, th, x0, y0, x1, y1, ownRef, ownTempl);
    TransformStore& store = ThreadTransforms();
    std::vector<float> correlation;
    try {
        correlation.resize(count);
        if (!(store.layout == layout)) {
            store = TransformStore{};
            if (!store.alongX.Init(gw) || !store.alongY.Init(gh)) {
                store = TransformStore{};
                return false;
            }
            store.layout = layout;
        }
        if (store.sums.size() < static_cast<size_t>(sumCount) * store.SumFloats())
            ResizeOnHugePages(store.sums, static_cast<size_t>(sumCount) * store.SumFloats());
    } catch (const std::bad_alloc&) {
        store = TransformStore{};
        return false;
    }
    // The memory for this thread's own spectra of the reference and its copy; false without it.
    const auto ownSpectra = [&] {
        try {
            ResizeOnHugePages(store.refSpectra, static_cast<size_t>(pairs) * layout.SpectrumFloats());
            if (!store.refSamples.empty() && store.refSamples.size() != static_cast<size_t>(rw) * rh)
                store.refSamples.clear();
            if (store.refSamples.capacity() < static_cast<size_t>(rw) * rh) {
                store.refSamples.reserve(static_cast<size_t>(rw) * rh);
                AdviseHugePages(store.refSamples.data(), sizeof(float) * store.refSamples.capacity());
            }
            return true;
        } catch (const std::bad_alloc&) {
            store = TransformStore{};
            return false;
        }
    };
    const size_t blockStride = static_cast<size_t>(layout.Gh16()) * kTileLanes;
    const size_t groupLanes = static_cast<size_t>(gw) * kTileLanes;
    // A grid part in column blocks: its picture's samples less their mean, the grid's column x and row y
    // showing the picture's column left + x and row top + y where that lies within the picture and x and y
    // within wide x high, zero elsewhere (the rows of the last lanes included).
    const auto fillGrid = [&](float* part, const CVelImage& image, int p, double mean, int left, int top, int wide,
                              int high) {
        const int width = image.GetWidth(), height = image.GetHeight();
        const int from = std::clamp(-left, 0, wide), to = std::clamp(width - left, from, wide);
        for (int y = 0; y < layout.Gh16(); ++y) {
            const int row = top + y;
            const bool inside = y < high && row >= 0 && row < height && from < to;
            FillGridRow(part, blockStride, layout.ColumnBlocks(), y, inside ? image.GetRowAdr(row, p) + left : nullptr,
                        static_cast<float>(mean), from, to);
        }
    };
    // Each pair of tiles of a picture through the forward transforms, each row group's spectrum given to
    // take(sum, pair, group, lanes) on the thread of the sum that has the pair.
    const auto transformPairs = [&](const CVelImage& image, int p, double mean, bool reference, auto take) {
        PoolRun(sumCount, 1, std::min(sumCount, PoolThreads()), [&](int first, int n, int) {
            for (int sum = first; sum < first + n; ++sum) {
                const TileWork w(store, sum);
                for (int pair = sum * pairs / sumCount; pair < (sum + 1) * pairs / sumCount; ++pair) {
                    for (int k = 0; k < 2; ++k) {
                        const int tile = 2 * pair + k;
                        float* part = k ? w.blockIm : w.blockRe;
                        if (tile >= layout.Tiles()) {
                            std::fill(part, part + layout.BlockFloats(), 0.0f);
                            continue;
                        }
                        const int tx = tile % layout.tilesX * layout.tileW, ty = tile / layout.tilesX * layout.tileH;
                        if (reference)
                            fillGrid(part, image, p, mean, tx + x0, ty + y0, gw, gh);
                        else
                            fillGrid(part, image, p, mean, tx, ty, layout.tileW, layout.tileH);
                    }
                    // (a template tile's columns past it are zero, and so is their transform)
                    TransformColumns(store, w, reference ? layout.ColumnBlocks() : WholeLanes(layout.tileW), -1);
                    for (int g = 0; g < layout.RowGroups(); ++g) {
                        TransformRowGroup(store, w, g);
                        take(w, pair, g);
                    }
                }
            }
        });
    };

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
        // The reference's spectra in row groups: a shared reference's, made by the first thread to need
        // them; or this thread's own, made again only when the reference differs from the last one's.
        const auto makeSpectra = [&](float* spectra) {
            transformPairs(ref, p, refMean, true, [&](const TileWork& w, int pair, int g) {
                float* out = spectra + static_cast<size_t>(pair) * layout.SpectrumFloats() +
                             static_cast<size_t>(g) * layout.GroupFloats();
                std::copy_n(w.lanes, groupLanes, out);
                std::copy_n(w.lanes + static_cast<size_t>(layout.Gw16()) * kTileLanes, groupLanes, out + groupLanes);
            });
        };
        const std::shared_ptr<const SharedSpectra> shared =
            planes == 1 ? SharedSpectraOf(ref, p, x0, y0, layout, makeSpectra) : nullptr;
        const float* refSpectra = shared ? shared->data.data() : store.refSpectra.data();
        const bool held = shared ||
                          ((prepared ? prepared->refHeld[p] && store.refPlane == p && store.refWidth == rw &&
                                           store.refHeight == rh
                                     : store.HoldsReference(ref, p)) &&
                           store.refX0 == x0 && store.refY0 == y0);
        if (!held) {
            if (!ownSpectra()) return false;
            refSpectra = store.refSpectra.data();
            store.refPlane = -1;
            ThreadKept().compared = false;
            store.refSamples.resize(static_cast<size_t>(rw) * rh);
            float* const samples = store.refSamples.data();  // the store is this thread's
            PoolFor(0, rh, 16, [&](int r) {
                const float* in = ref.GetRowAdr(r, p);
                std::copy(in, in + rw, samples + static_cast<size_t>(r) * rw);
            });
            makeSpectra(store.refSpectra.data());
            store.refWidth = rw;
            store.refHeight = rh;
            store.refX0 = x0;
            store.refY0 = y0;
            store.refPlane = p;
        }
        // The spectrum is now this picture's: a kept reference's sums serve the next match.
        if (prepared && planes == 1 && ThreadKept().Is(ref)) ThreadKept().compared = true;
        // Each sum's Q: the reference's spectra times the template's conjugated, over its pairs.
        for (int sum = 0; sum < sumCount; ++sum) {
            const TileWork w(store, sum);
            std::fill(w.q, w.q + layout.SpectrumFloats(), 0.0f);
        }
        transformPairs(templ, p, templMean, false, [&](const TileWork& w, int pair, int g) {
            const float* zr = refSpectra + static_cast<size_t>(pair) * layout.SpectrumFloats() +
                              static_cast<size_t>(g) * layout.GroupFloats();
            const float* zri = zr + groupLanes;
            const float* tr = w.lanes;
            const float* ti = w.lanes + static_cast<size_t>(layout.Gw16()) * kTileLanes;
            float* qr = w.q + static_cast<size_t>(g) * layout.GroupFloats();
            float* qi = qr + groupLanes;
            AddProductConjugate(qr, qi, zr, zri, tr, ti, groupLanes);
        });
        // The sums added in order, and the total transformed back: its rows, then the columns that hold the
        // square's offsets.
        // (each row group on its own thread, its sums added in order)
        const TileWork first(store, 0);
        const int blocks = WholeLanes(nx);
        PoolRun(layout.RowGroups(), 1, std::min(PoolThreads(), sumCount), [&](int g0, int n, int thread) {
            float* const wr = TileWork(store, std::min(thread, sumCount - 1)).work;
            float* const wi = wr + static_cast<size_t>(kTileLanes) * std::max(layout.Gw16(), layout.Gh16());
            for (int g = g0; g < g0 + n; ++g) {
            float* qr = first.q + static_cast<size_t>(g) * layout.GroupFloats();
            float* qi = qr + groupLanes;
            for (int sum = 1; sum < sumCount; ++sum) {
                const float* add = TileWork(store, sum).q + static_cast<size_t>(g) * layout.GroupFloats();
                for (size_t k = 0; k < layout.GroupFloats(); ++k) qr[k] += add[k];
            }
            store.alongX.Transform(qr, qi, wr, wi, kTileLanes, 1);
            for (int b = 0; b < blocks; ++b) {
                const size_t to = b * blockStride + static_cast<size_t>(g) * kTileLanes * kTileLanes;
                const size_t from = static_cast<size_t>(b) * kTileLanes * kTileLanes;
                if ((b + 1) * kTileLanes <= gw) {
                    Transpose16(qr + from, first.blockRe + to);
                    Transpose16(qi + from, first.blockIm + to);
                    continue;
                }
                // the last block reaches past the grid's columns
                for (int i = 0; i < kTileLanes; ++i)
                    for (int j = 0; j < kTileLanes; ++j) {
                        const bool in = b * kTileLanes + i < gw;
                        first.blockRe[to + static_cast<size_t>(j) * kTileLanes + i] = in ? qr[from + i * kTileLanes + j] : 0.0f;
                        first.blockIm[to + static_cast<size_t>(j) * kTileLanes + i] = in ? qi[from + i * kTileLanes + j] : 0.0f;
                    }
            }
            }
        });
        TransformColumns(store, first, blocks, 1);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                correlation[static_cast<size_t>(y) * nx + x] =
                    first.blockRe[x / kTileLanes * blockStride + static_cast<size_t>(y) * kTileLanes + x % kTileLanes];
        // The backward transform is unscaled.
        const double unscale = 1.0 / (static_cast<double>(gw) * gh);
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

// Sums over one row's columns [c0, c1) of the products of samples rows[i][c] with each other: rows[i] x
// rows[j] for i <= j, in that order (kProducts<N> of them). A fractional cell's fifteen sums take the
// reference sample v and the template's four samples a, b (the next column), d (the next row) and e (both):
// v v, v a, v b, v d, v e, a a, a b, a d, a e, b b, b d, b e, d d, d e, e e. Each sum runs in eight
// interleaved partial sums added in a fixed order at the end, so the plain loop and the 512-bit one give
// the same values bit for bit.
constexpr int kCellLanes = 8;
template <int N>
constexpr int kProducts = N * (N + 1) / 2;
constexpr int kCellSums = kProducts<5>;

// Eight interleaved partial sums per product added in a fixed order, with the tail's sums, into out.
template <int N>
inline void TotalOfLanes(const double (&lanes)[N][kCellLanes], const double (&tail)[N], double* out)
{
    for (int k = 0; k < N; ++k) {
        const double* l = lanes[k];
        out[k] = (((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]))) + tail[k];
    }
}

// The products at column c.
template <int N>
inline void ProductsAt(const float* const (&rows)[N], int c, double* out)
{
    double x[N];
    for (int i = 0; i < N; ++i) x[i] = rows[i][c];
    int k = 0;
    for (int i = 0; i < N; ++i)
        for (int j = i; j < N; ++j) out[k++] = x[i] * x[j];
}

// The lanes of whole groups of eight from c0 on; returns the first column not taken.
template <int N>
inline int ProductLanesPlain(const float* const (&rows)[N], int c0, int c1, double (&s)[kProducts<N>][kCellLanes])
{
    int c = c0;
    for (; c + kCellLanes <= c1; c += kCellLanes)
        for (int l = 0; l < kCellLanes; ++l) {
            double x[kProducts<N>];
            ProductsAt(rows, c + l, x);
            for (int k = 0; k < kProducts<N>; ++k) s[k][l] += x[k];
        }
    return c;
}

#ifdef MATCHING_UNITS
// ProductLanesPlain on the 512-bit unit: the same products and sums in the same order (no fused steps).
// (The compiler's own 512-bit intrinsics leave lanes "undefined" in a way it then warns of.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <int N>
__attribute__((target("arch=x86-64-v4"), optimize("fp-contract=off"))) int ProductLanesAvx512(
    const float* const (&rows)[N], int c0, int c1, double (&s)[kProducts<N>][kCellLanes])
{
    __m512d acc[kProducts<N>];
    for (int k = 0; k < kProducts<N>; ++k) acc[k] = _mm512_loadu_pd(s[k]);
    int c = c0;
    for (; c + kCellLanes <= c1; c += kCellLanes) {
        __m512d x[N];
        for (int i = 0; i < N; ++i) x[i] = _mm512_cvtps_pd(_mm256_loadu_ps(rows[i] + c));
        int k = 0;
        for (int i = 0; i < N; ++i)
            for (int j = i; j < N; ++j, ++k) acc[k] = _mm512_add_pd(acc[k], _mm512_mul_pd(x[i], x[j]));
    }
    for (int k = 0; k < kProducts<N>; ++k) _mm512_storeu_pd(s[k], acc[k]);
    return c;
}
#pragma GCC diagnostic pop
#endif

template <int N>
void ProductRowSums(const float* const (&rows)[N], int c0, int c1, double* out)
{
    double lanes[kProducts<N>][kCellLanes] = {};
    int c = c0;
#ifdef MATCHING_UNITS
    static const bool avx512 = __builtin_cpu_supports("x86-64-v4");
    if (avx512) c = ProductLanesAvx512(rows, c0, c1, lanes);
#endif
    c = ProductLanesPlain(rows, c, c1, lanes);
    double tail[kProducts<N>] = {};
    for (; c < c1; ++c) {
        double x[kProducts<N>];
        ProductsAt(rows, c, x);
        for (int k = 0; k < kProducts<N>; ++k) tail[k] += x[k];
    }
    TotalOfLanes(lanes, tail, out);
}

// A cell's sums over a reference row in (its template rows t0 and t1 placed under it).
inline void CellRowSums(const float* in, const float* t0, const float* t1, int c0, int c1, double* out)
{
    const float* const rows[5] = {in, t0, t0 + 1, t1, t1 + 1};
    ProductRowSums(rows, c0, c1, out);
}

// A block of four cells (cx, cy) .. (cx + 1, cy + 1) shares most of its sums. Over the overlap all four
// share (the core), the reference sample v meets the template's 3 x 3 samples P[j][i] at (c - cx - 1 + i,
// r - cy - 1 + j), and each cell's four samples are four of those; and the products of the template's
// samples with each other are sums over the template alone, the same region shifted by a sample for
// each cell. So a row of the core gives v v and the nine v P (kCoreSums), and a row of the template the ten
// products of its 2 x 2 samples (kPairSums), instead of fifteen for each of four cells.
constexpr int kCoreSums = 10;
constexpr int kPairSums = kProducts<4>;

// A core row's products at column c: v v, then v P[j][i] at 1 + 3 j + i (P[j][i] at tj[c + i]).
inline void CoreProducts(const float* in, const float* t0, const float* t1, const float* t2, int c, double* out)
{
    const double v = in[c];
    out[0] = v * v;
    out[1] = v * t0[c], out[2] = v * t0[c + 1], out[3] = v * t0[c + 2];
    out[4] = v * t1[c], out[5] = v * t1[c + 1], out[6] = v * t1[c + 2];
    out[7] = v * t2[c], out[8] = v * t2[c + 1], out[9] = v * t2[c + 2];
}

// The ten products of a template's samples a = t0[i], b = t0[i + 1], d = t1[i], e = t1[i + 1] in the order
// of a cell's sums 5 .. 14: a a, a b, a d, a e, b b, b d, b e, d d, d e, e e; at column i, or summed over
// [i0, i1).
inline void PairProducts(const float* t0, const float* t1, int i, double* out)
{
    const float* const rows[4] = {t0, t0 + 1, t1, t1 + 1};
    ProductsAt(rows, i, out);
}

inline void PairRowSums(const float* t0, const float* t1, int i0, int i1, double* out)
{
    const float* const rows[4] = {t0, t0 + 1, t1, t1 + 1};
    ProductRowSums(rows, i0, i1, out);
}

// The lanes of whole groups of eight from c0 on; returns the first column not taken.
inline int CoreLanesPlain(const float* in, const float* t0, const float* t1, const float* t2, int c0, int c1,
                          double (&s)[kCoreSums][kCellLanes])
{
    int c = c0;
    for (; c + kCellLanes <= c1; c += kCellLanes)
        for (int l = 0; l < kCellLanes; ++l) {
            double x[kCoreSums];
            CoreProducts(in, t0, t1, t2, c + l, x);
            for (int k = 0; k < kCoreSums; ++k) s[k][l] += x[k];
        }
    return c;
}

#ifdef MATCHING_UNITS
// The same on the 512-bit unit: the same products and sums in the same order (no fused steps).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("arch=x86-64-v4"), optimize("fp-contract=off"))) int CoreLanesAvx512(
    const float* in, const float* t0, const float* t1, const float* t2, int c0, int c1,
    double (&s)[kCoreSums][kCellLanes])
{
    __m512d acc[kCoreSums];
    for (int k = 0; k < kCoreSums; ++k) acc[k] = _mm512_loadu_pd(s[k]);
    int c = c0;
    const float* rows[3] = {t0, t1, t2};
    for (; c + kCellLanes <= c1; c += kCellLanes) {
        const __m512d v = _mm512_cvtps_pd(_mm256_loadu_ps(in + c));
        acc[0] = _mm512_add_pd(acc[0], _mm512_mul_pd(v, v));
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                acc[1 + 3 * j + i] = _mm512_add_pd(
                    acc[1 + 3 * j + i], _mm512_mul_pd(v, _mm512_cvtps_pd(_mm256_loadu_ps(rows[j] + c + i))));
    }
    for (int k = 0; k < kCoreSums; ++k) _mm512_storeu_pd(s[k], acc[k]);
    return c;
}

#pragma GCC diagnostic pop
#endif

// A core row's sums over [c0, c1).
void CoreRowSums(const float* in, const float* t0, const float* t1, const float* t2, int c0, int c1, double* out)
{
    double lanes[kCoreSums][kCellLanes] = {};
    int c = c0;
#ifdef MATCHING_UNITS
    static const bool avx512 = __builtin_cpu_supports("x86-64-v4");
    if (avx512) c = CoreLanesAvx512(in, t0, t1, t2, c0, c1, lanes);
#endif
    c = CoreLanesPlain(in, t0, t1, t2, c, c1, lanes);
    double tail[kCoreSums] = {};
    for (; c < c1; ++c) {
        double x[kCoreSums];
        CoreProducts(in, t0, t1, t2, c, x);
        for (int k = 0; k < kCoreSums; ++k) tail[k] += x[k];
    }
    TotalOfLanes(lanes, tail, out);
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
        if (made.empty() || MakeBlock(made)) return;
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

    // Four cells made as a block (see kCoreSums); false, nothing made, when they are not a block of four
    // sharing a core.
    bool MakeBlock(const std::vector<Cell*>& made)
    {
        if (made.size() != 4) return false;
        int wx = made[0]->cx, wy = made[0]->cy;
        for (const Cell* c : made) {
            wx = std::min(wx, c->cx);
            wy = std::min(wy, c->cy);
        }
        Cell* cells[2][2] = {};  // [cy - wy][cx - wx]
        for (Cell* c : made) {
            const int a = c->cx - wx, b = c->cy - wy;
            if (a > 1 || b > 1 || cells[b][a]) return false;
            cells[b][a] = c;
        }
        const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight(), tw = m_Templ.GetWidth(), th = m_Templ.GetHeight();
        // The core: the reference's samples whose 3 x 3 template samples all lie in the template.
        const int c0 = std::max(wx + 1, 0), c1 = std::min(wx + tw - 1, rw);
        const int r0 = std::max(wy + 1, 0), r1 = std::min(wy + th - 1, rh);
        if (c1 <= c0 || r1 <= r0) return false;
        // The template's region B under the core, in the template (1, 1) further than the cells' own; a
        // cell (wx + a, wy + b) has it shifted by (1 - a, 1 - b). Its pair sums run over B and a sample
        // further each way, with the first and last column's products kept apart.
        const int bx0 = c0 - wx - 1, bx1 = c1 - wx - 1, by0 = r0 - wy - 1, by1 = r1 - wy - 1;
        const size_t coreRows = static_cast<size_t>(r1 - r0), pairRows = static_cast<size_t>(by1 - by0 + 1);
        // Per core row: its sums, then each cell's own samples in the row beside the core (kSums each).
        constexpr size_t kCoreRow = kCoreSums + 4 * kSums;
        thread_local std::vector<double> coreSums, pairSums;  // (see rowSums in Make)
        std::vector<double>& core = coreSums;
        std::vector<double>& pairs = pairSums;  // per row: over all, the first column, the last column
        core.resize(coreRows * kCoreRow);
        pairs.resize(pairRows * 3 * kPairSums);
        // A cell's products at (c, r) into out.
        const auto cellProducts = [&](const Cell& cell, int p, int r, int c, double* out) {
            const float* in = m_Ref.GetRowAdr(r, p);
            const float* t0 = m_Templ.GetRowAdr(r - cell.cy, p) - cell.cx;
            const float* t1 = m_Templ.GetRowAdr(r - cell.cy + 1, p) - cell.cx;
            const float* const rows[5] = {in, t0, t0 + 1, t1, t1 + 1};
            double x[kSums];
            ProductsAt(rows, c, x);
            for (int k = 0; k < kSums; ++k) out[k] += x[k];
        };
        // A template row's pair sums (rows j and j + 1).
        const auto pairRow = [&](int p, int j) {
            const float* t0 = m_Templ.GetRowAdr(j, p);
            const float* t1 = m_Templ.GetRowAdr(j + 1, p);
            double* out = pairs.data() + static_cast<size_t>(j - by0) * 3 * kPairSums;
            PairRowSums(t0, t1, bx0, bx1 + 1, out);
            PairProducts(t0, t1, bx0, out + kPairSums);
            PairProducts(t0, t1, bx1, out + 2 * kPairSums);
        };
        for (int p = 0; p < m_nPlanes; ++p) {
            // each core row with the template's pair row under its first (the last pair row after)
            PoolFor(r0, r1, 8, [&](int r) {
                const float* t[3];
                for (int j = 0; j < 3; ++j) t[j] = m_Templ.GetRowAdr(r - wy - 1 + j, p) - (wx + 1);
                double* row = core.data() + static_cast<size_t>(r - r0) * kCoreRow;
                CoreRowSums(m_Ref.GetRowAdr(r, p), t[0], t[1], t[2], c0, c1, row);
                pairRow(p, r - wy - 1);
                for (int m = 0; m < 4; ++m) {
                    const Cell& cell = *cells[m / 2][m % 2];
                    double* own = row + kCoreSums + m * kSums;
                    std::fill(own, own + kSums, 0.0);
                    for (int c = cell.c0; c < c0; ++c) cellProducts(cell, p, r, c, own);
                    for (int c = c1; c < cell.c1; ++c) cellProducts(cell, p, r, c, own);
                }
            });
            pairRow(p, by1);
            double coreTotal[kCoreSums] = {};
            for (size_t r = 0; r < coreRows; ++r)
                for (int k = 0; k < kCoreSums; ++k) coreTotal[k] += core[r * kCoreRow + k];
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a) {
                    Cell& cell = *cells[b][a];
                    double* out = cell.sums.data() + static_cast<size_t>(p) * kSums;
                    // the reference's products over the core: v with a, b, d, e at P[1 - b .. 2 - b][1 - a .. 2 - a]
                    const int at[4] = {(1 - b) * 3 + 1 - a, (1 - b) * 3 + 2 - a, (2 - b) * 3 + 1 - a, (2 - b) * 3 + 2 - a};
                    out[0] += coreTotal[0];
                    for (int k = 0; k < 4; ++k) out[1 + k] += coreTotal[1 + at[k]];
                    // the template's over B shifted by (1 - a, 1 - b): every row but the last (no shift) or the
                    // first, each less its last column's products (no shift) or its first's
                    const size_t skipRow = b == 1 ? pairRows - 1 : 0;
                    const int edge = a == 1 ? 2 : 1;
                    for (size_t j = 0; j < pairRows; ++j) {
                        if (j == skipRow) continue;
                        const double* row = pairs.data() + j * 3 * kPairSums;
                        for (int k = 0; k < kPairSums; ++k) out[5 + k] += row[k] - row[edge * kPairSums + k];
                    }
                    // the cell's own samples outside the core: a column at each side of it, whole rows
                    // above and below it
                    const int m = 2 * b + a;
                    for (size_t r = 0; r < coreRows; ++r) {
                        const double* own = core.data() + r * kCoreRow + kCoreSums + m * kSums;
                        for (int k = 0; k < kSums; ++k) out[k] += own[k];
                    }
                    for (int r = cell.r0; r < cell.r1; ++r) {
                        if (r >= r0 && r < r1) continue;
                        double row[kSums];
                        CellRowSums(m_Ref.GetRowAdr(r, p), m_Templ.GetRowAdr(r - cell.cy, p) - cell.cx,
                                    m_Templ.GetRowAdr(r - cell.cy + 1, p) - cell.cx, cell.c0, cell.c1, row);
                        for (int k = 0; k < kSums; ++k) out[k] += row[k];
                    }
                }
        }
        return true;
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

void CImgMatching::ShareReference(const CVelImage* ref)
{
    SharedReference& shared = Shared();
    const std::lock_guard<std::mutex> held(shared.lock);
    shared.spectra.reset();
    shared.samples = nullptr;
    shared.width = shared.height = 0;
    if (!ref || ref->IsEmpty() || ref->GetPlanes() != 1) return;
    shared.samples = ref->GetRowAdr(0, 0);
    shared.width = ref->GetWidth();
    shared.height = ref->GetHeight();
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

}  // namespace

double CImgMatching::FindWhole(const CVelImage* templ, int x0, int y0, int x1, int y1, const double* gains, int& x,
                               int& y, bool exhaustive, std::vector<double>* landscape) const
{
    return FindWholeOf(*this, templ, x0, y0, x1, y1, gains, x, y, exhaustive, landscape, nullptr);
}

int CImgMatching::Do(const CVelImage* templ, double& x, double& y, int maxGap, int subpixel, int final)
{
    return Match(*this, templ, x, y, maxGap, subpixel, final ? this : nullptr);
}

int CImgMatching::Match(const CVelImage& ref, const CVelImage* templ, double& x, double& y, int maxGap, int subpixel,
                        CVelImage* progress)
{
    if (!templ || templ->IsEmpty() || ref.IsEmpty()) return 0;
    // The reach is half the gap either way; the square searched goes one offset beyond it, so that a
    // frame anywhere within the reach has its best inside and one beyond it has its best on the edge.
    const int half = maxGap / 2;
    const int x0 = static_cast<int>(x - half) - 1, x1 = static_cast<int>(x + half) + 1;
    const int y0 = static_cast<int>(y - half) - 1, y1 = static_cast<int>(y + half) + 1;
    const int wholeSteps = (x1 - x0 + 1) * (y1 - y0 + 1);
    if (progress) progress->ShowProgressInit(TRUE, IDS_MATCHING, wholeSteps + (subpixel ? 288 : 0));
    // One pass over each picture gives the means for the gains and the sums for the square.
    PreparedSquare prepared;
    prepared.Make(ref, *templ, x0, y0, x1, y1);
    double gains[3] = {1.0, 1.0, 1.0};
    const int gainPlanes = ref.IsColor() && templ->IsColor() ? 3 : 1;
    for (int p = 0; p < gainPlanes; ++p) {
        // A template of mean 0 (or a frame of one row, whose mean is undefined) cannot be scaled to the
        // reference; it is compared as it is.
        const double gain = p < prepared.planes ? prepared.refMean[p] / prepared.templMean[p]
                                                : ref.GetAvrGrayRaw(p) / templ->GetAvrGrayRaw(p);
        gains[p] = std::isfinite(gain) ? gain : 1.0;
    }

    // Every whole offset of the square: a star a pixel or two wide makes the squared difference dip only
    // within a pixel of the true offset, so a coarser grid can step over it and settle anywhere.
    int wx = 0, wy = 0;
    std::vector<double> landscape;
    double best = FindWholeOf(ref, templ, x0, y0, x1, y1, gains, wx, wy, false, &landscape, &prepared, subpixel != 0);
    if (progress) progress->ShowProgress(wholeSteps);
    // On the square's edge, a step beyond the reach, the squared difference was still falling where the
    // search stopped: the template lies further off than the reach. A shallow dip inside is what the
    // frames share at every pointing, not their stars.
    const auto onEdge = [&](int ox, int oy) { return ox == x0 || ox == x1 || oy == y0 || oy == y1; };
    // The dip is judged without the dips of single pixels the frames share: where such a pattern made the
    // least value, the stars' place is the least of the rest, if they have one within the reach.
    const int nx = x1 - x0 + 1;
    bool found = best < kNoOverlap && !onEdge(wx, wy);
    if (found) {
        const std::vector<double> closed = Closed(landscape, nx);
        const auto clear = [&](int ox, int oy) {
            return ClearDip(closed, nx, ox - x0, oy - y0, closed[static_cast<size_t>(oy - y0) * nx + (ox - x0)]);
        };
        if (!clear(wx, wy)) {
            const size_t least = static_cast<size_t>(std::min_element(closed.begin(), closed.end()) - closed.begin());
            const int lx = x0 + static_cast<int>(least) % nx, ly = y0 + static_cast<int>(least) / nx;
            found = (lx != wx || ly != wy) && !onEdge(lx, ly) && clear(lx, ly);
            wx = lx;
            wy = ly;
            best = landscape[least];
        }
    }
    if (!found) {
        if (progress) progress->ShowProgressEnd(nullptr);
        return 0;
    }
    double bestX = wx, bestY = wy;
    if (subpixel) {
        // The fractional offsets taken in listed order: a value strictly below the best wins.
        FractionalCells cells(ref, *templ, gains);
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
            if (progress) progress->ShowProgress(6 * static_cast<int>(around.size()));
        }
    }
    if (progress) progress->ShowProgressEnd(nullptr);
    x = bestX;
    y = bestY;
    return 1;
}
