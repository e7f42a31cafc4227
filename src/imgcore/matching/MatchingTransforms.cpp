#include "MatchingTransforms.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "FftVec.h"
#include "HugePages.h"
#include "RowClones.h"
#include "RowSum.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace matching {

namespace {

// The correlation by single-precision transforms is off by at most this part of the product of the two
// pictures' norms (about 1e-6 on 2048 x 2048 frames), so two offsets whose values differ by less than
// that may come out in either order: those are evaluated again exactly.
constexpr double kCorrelationRounding = 2e-5;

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

}  // namespace

// ---- sums over the overlap rectangles

void CutSums::Make(const CVelImage& image, int plane, double* mean)
{
    const size_t nc = cols.size(), nr = rows.size();
    s1.assign(nr * nc, 0.0);
    s2.assign(nr * nc, 0.0);
    // Each row's running sums at the column cuts (rows side by side), then the rows added in order.
    const int used = nr ? rows.back() : 0;
    const int width = image.GetWidth(), height = mean ? image.GetHeight() : used;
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
    PoolFor(0, std::max(used, height), 16, [&](int r) {
        const float* in = image.GetRowAdr(r, plane);
        if (mean) rowSums[static_cast<size_t>(r)] = ImgRowSum(in, width);
        if (r >= used) return;
        double* o1 = run1.data() + static_cast<size_t>(r) * nc;
        double* o2 = run2.data() + static_cast<size_t>(r) * nc;
        double sum = 0.0, squares = 0.0;
        int c = 0;
        for (size_t a = 0; a < nc; ++a) {
            // each stretch between cuts in vector lanes (the sums only pick which offsets are evaluated
            // exactly, and their rounding is far inside the margin for that)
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

size_t CutSums::Col(int c) const
{
    return static_cast<size_t>(std::lower_bound(cols.begin(), cols.end(), c) - cols.begin());
}

size_t CutSums::Row(int r) const
{
    return static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin());
}

void CutSums::Sum(int c0, int c1, int r0, int r1, double& sum, double& squares) const
{
    SumAt(Col(c0), Col(c1), Row(r0), Row(r1), sum, squares);
}

void CutSums::SumAt(size_t a0, size_t a1, size_t b0, size_t b1, double& sum, double& squares) const
{
    const size_t nc = cols.size();
    sum = s1[b1 * nc + a1] - s1[b0 * nc + a1] - s1[b1 * nc + a0] + s1[b0 * nc + a0];
    squares = s2[b1 * nc + a1] - s2[b0 * nc + a1] - s2[b1 * nc + a0] + s2[b0 * nc + a0];
}

void SquareSums::Make(const CVelImage& image, int count, const Square& s, bool reference, int refWidth, int refHeight)
{
    square = s;
    planes = count;
    // The cuts of the overlap rectangles of every offset on this picture, and the whole picture (its mean).
    CutSums cuts;
    const int width = image.GetWidth(), height = image.GetHeight();
    for (int x = s.x0; x <= s.x1; ++x) {
        int c0, c1;
        OverlapSpan(x, s.tw, refWidth, c0, c1);
        if (reference) cuts.cols.insert(cuts.cols.end(), {c0, c1});
        else cuts.cols.insert(cuts.cols.end(), {std::clamp(c0 - x, 0, s.tw), std::clamp(c1 - x, 0, s.tw)});
    }
    for (int y = s.y0; y <= s.y1; ++y) {
        int r0, r1;
        OverlapSpan(y, s.th, refHeight, r0, r1);
        if (reference) cuts.rows.insert(cuts.rows.end(), {r0, r1});
        else cuts.rows.insert(cuts.rows.end(), {std::clamp(r0 - y, 0, s.th), std::clamp(r1 - y, 0, s.th)});
    }
    cuts.cols.insert(cuts.cols.end(), {0, width});
    cuts.rows.insert(cuts.rows.end(), {0, height});
    SortCuts(cuts.cols);
    SortCuts(cuts.rows);
    for (int p = 0; p < planes; ++p) {
        sums[p] = cuts;
        sums[p].Make(image, p, &mean[p]);
    }
}

// ---- the tiles
//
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

namespace {

constexpr int kTileLanes = TileLayout::kLanes;
// Grids of at most this many samples a side where the square allows: a tile's work then stays in a core's
// own cache.
constexpr int kTileGridMost = 200;
// The pairs of tiles are shared out among this many sums in a fixed way, each sum taken by one thread,
// and the sums are added in order: the result does not depend on the number of threads.
constexpr int kTileSums = 16;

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

// Floats of a sum's lanes, of its transforms' work lines, of all its work.
size_t LaneFloats(const TileLayout& l) { return 2 * static_cast<size_t>(l.Gw16()) * kTileLanes; }
size_t WorkFloats(const TileLayout& l) { return 2 * static_cast<size_t>(kTileLanes) * std::max(l.Gw16(), l.Gh16()); }
size_t SumFloats(const TileLayout& l)
{
    return 2 * l.BlockFloats() + LaneFloats(l) + WorkFloats(l) + l.SpectrumFloats();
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

// v resized to n floats, fresh memory offered huge pages before its first touch (the zeros written).
void ResizeOnHugePages(std::vector<float>& v, size_t n)
{
    ReserveOnHugePages(v, n);
    v.resize(n);
}

// One sum's work in a thread's work memory: the grid's two parts in column blocks, a row group's lanes,
// the transforms' work lines and its sum Q of products.
struct TileWork {
    float *blockRe, *blockIm, *lanes, *work, *q;

    TileWork(TransformWork& w, int sum)
    {
        const TileLayout& l = w.layout;
        blockRe = w.sums.data() + static_cast<size_t>(sum) * SumFloats(l);
        blockIm = blockRe + l.BlockFloats();
        lanes = blockIm + l.BlockFloats();
        work = lanes + LaneFloats(l);
        q = work + WorkFloats(l);
    }
    // The transforms' work lines, real and imaginary.
    float* WorkRe() const { return work; }
    float* WorkIm(const TileLayout& l) const { return work + static_cast<size_t>(kTileLanes) * std::max(l.Gw16(), l.Gh16()); }
};

// The correlation of a template with a reference over the offsets of a square, by the tiles of layout,
// in a thread's work memory.
class TileCorrelation {
public:
    TileCorrelation(TransformWork& work, int x0, int y0)
        : m_Work(work),
          m_Layout(work.layout),
          m_nSums(std::min(kTileSums, work.layout.Pairs())),
          m_nX0(x0),
          m_nY0(y0),
          m_nBlockStride(static_cast<size_t>(work.layout.Gh16()) * kTileLanes),
          m_nGroupLanes(static_cast<size_t>(work.layout.gridW) * kTileLanes)
    {
    }

    // The reference's spectra of its pairs of tiles, in row groups, into out (pairs x SpectrumFloats).
    void ReferenceSpectra(const CVelImage& ref, int plane, double mean, float* out);
    // The correlation at every offset of the square (nx x ny, row after row) of the template's plane less
    // its mean with the reference whose spectra are given.
    void Correlate(const CVelImage& templ, int plane, double mean, const float* spectra, int nx, int ny,
                   std::vector<float>& correlation);

private:
    void FillGrid(float* part, const CVelImage& image, int p, double mean, int left, int top, int wide, int high) const;
    // Each pair of tiles of a picture through the forward transforms, each row group's spectrum given to
    // take(work, pair, group) on the thread of the sum that has the pair.
    template <class Take>
    void TransformPairs(const CVelImage& image, int p, double mean, bool reference, Take take);
    void TransformColumns(const TileWork& w, int blocks, int sign) const;
    void TransformRowGroup(const TileWork& w, int g) const;
    // The sums' Q added in order and transformed back along the rows, row group by row group, into the
    // first sum's column blocks.
    void SumAndTransformRows(int blocks);

    TransformWork& m_Work;
    const TileLayout& m_Layout;
    const int m_nSums;
    const int m_nX0, m_nY0;
    const size_t m_nBlockStride, m_nGroupLanes;
};

// A grid part in column blocks: the picture's samples less their mean, the grid's column x and row y
// showing the picture's column left + x and row top + y where that lies within the picture and x and y
// within wide x high, zero elsewhere (the rows of the last lanes included).
void TileCorrelation::FillGrid(float* part, const CVelImage& image, int p, double mean, int left, int top, int wide,
                               int high) const
{
    const int width = image.GetWidth(), height = image.GetHeight();
    const int from = std::clamp(-left, 0, wide), to = std::clamp(width - left, from, wide);
    for (int y = 0; y < m_Layout.Gh16(); ++y) {
        const int row = top + y;
        const bool inside = y < high && row >= 0 && row < height && from < to;
        FillGridRow(part, m_nBlockStride, m_Layout.ColumnBlocks(), y, inside ? image.GetRowAdr(row, p) + left : nullptr,
                    static_cast<float>(mean), from, to);
    }
}

// The columns of a grid held in column blocks transformed (sign -1 forward, +1 backward), the first
// `blocks` blocks.
void TileCorrelation::TransformColumns(const TileWork& w, int blocks, int sign) const
{
    for (int b = 0; b < blocks; ++b)
        m_Work.alongY.Transform(w.blockRe + b * m_nBlockStride, w.blockIm + b * m_nBlockStride, w.WorkRe(),
                                w.WorkIm(m_Layout), kTileLanes, sign);
}

// Row group g of a grid in column blocks (its columns transformed) into the lanes, its rows transformed
// forward.
void TileCorrelation::TransformRowGroup(const TileWork& w, int g) const
{
    float* const re = w.lanes;
    float* const im = w.lanes + static_cast<size_t>(m_Layout.Gw16()) * kTileLanes;
    for (int b = 0; b < m_Layout.ColumnBlocks(); ++b) {
        const size_t from = b * m_nBlockStride + static_cast<size_t>(g) * kTileLanes * kTileLanes;
        Transpose16(w.blockRe + from, re + static_cast<size_t>(b) * kTileLanes * kTileLanes);
        Transpose16(w.blockIm + from, im + static_cast<size_t>(b) * kTileLanes * kTileLanes);
    }
    m_Work.alongX.Transform(re, im, w.WorkRe(), w.WorkIm(m_Layout), kTileLanes, -1);
}

template <class Take>
void TileCorrelation::TransformPairs(const CVelImage& image, int p, double mean, bool reference, Take take)
{
    const int pairs = m_Layout.Pairs();
    PoolRun(m_nSums, 1, std::min(m_nSums, PoolThreads()), [&](int first, int n, int) {
        for (int sum = first; sum < first + n; ++sum) {
            const TileWork w(m_Work, sum);
            for (int pair = sum * pairs / m_nSums; pair < (sum + 1) * pairs / m_nSums; ++pair) {
                for (int k = 0; k < 2; ++k) {
                    const int tile = 2 * pair + k;
                    float* part = k ? w.blockIm : w.blockRe;
                    if (tile >= m_Layout.Tiles()) {
                        std::fill(part, part + m_Layout.BlockFloats(), 0.0f);
                        continue;
                    }
                    const int tx = tile % m_Layout.tilesX * m_Layout.tileW, ty = tile / m_Layout.tilesX * m_Layout.tileH;
                    if (reference)
                        FillGrid(part, image, p, mean, tx + m_nX0, ty + m_nY0, m_Layout.gridW, m_Layout.gridH);
                    else
                        FillGrid(part, image, p, mean, tx, ty, m_Layout.tileW, m_Layout.tileH);
                }
                // (a template tile's columns past it are zero, and so is their transform)
                TransformColumns(w, reference ? m_Layout.ColumnBlocks() : TileLayout::WholeLanes(m_Layout.tileW), -1);
                for (int g = 0; g < m_Layout.RowGroups(); ++g) {
                    TransformRowGroup(w, g);
                    take(w, pair, g);
                }
            }
        }
    });
}

void TileCorrelation::ReferenceSpectra(const CVelImage& ref, int plane, double mean, float* out)
{
    TransformPairs(ref, plane, mean, true, [&](const TileWork& w, int pair, int g) {
        float* to = out + static_cast<size_t>(pair) * m_Layout.SpectrumFloats() + static_cast<size_t>(g) * m_Layout.GroupFloats();
        std::copy_n(w.lanes, m_nGroupLanes, to);
        std::copy_n(w.lanes + static_cast<size_t>(m_Layout.Gw16()) * kTileLanes, m_nGroupLanes, to + m_nGroupLanes);
    });
}

void TileCorrelation::SumAndTransformRows(int blocks)
{
    const TileWork first(m_Work, 0);
    const int gw = m_Layout.gridW;
    // (each row group on its own thread, its sums added in order)
    PoolRun(m_Layout.RowGroups(), 1, std::min(PoolThreads(), m_nSums), [&](int g0, int n, int thread) {
        const TileWork mine(m_Work, std::min(thread, m_nSums - 1));
        for (int g = g0; g < g0 + n; ++g) {
            float* qr = first.q + static_cast<size_t>(g) * m_Layout.GroupFloats();
            float* qi = qr + m_nGroupLanes;
            for (int sum = 1; sum < m_nSums; ++sum) {
                const float* add = TileWork(m_Work, sum).q + static_cast<size_t>(g) * m_Layout.GroupFloats();
                for (size_t k = 0; k < m_Layout.GroupFloats(); ++k) qr[k] += add[k];
            }
            m_Work.alongX.Transform(qr, qi, mine.WorkRe(), mine.WorkIm(m_Layout), kTileLanes, 1);
            for (int b = 0; b < blocks; ++b) {
                const size_t to = b * m_nBlockStride + static_cast<size_t>(g) * kTileLanes * kTileLanes;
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
}

void TileCorrelation::Correlate(const CVelImage& templ, int plane, double mean, const float* spectra, int nx, int ny,
                                std::vector<float>& correlation)
{
    // Each sum's Q: the reference's spectra times the template's conjugated, over its pairs.
    for (int sum = 0; sum < m_nSums; ++sum) {
        const TileWork w(m_Work, sum);
        std::fill(w.q, w.q + m_Layout.SpectrumFloats(), 0.0f);
    }
    TransformPairs(templ, plane, mean, false, [&](const TileWork& w, int pair, int g) {
        const float* zr = spectra + static_cast<size_t>(pair) * m_Layout.SpectrumFloats() +
                          static_cast<size_t>(g) * m_Layout.GroupFloats();
        const float* tr = w.lanes;
        const float* ti = w.lanes + static_cast<size_t>(m_Layout.Gw16()) * kTileLanes;
        float* qr = w.q + static_cast<size_t>(g) * m_Layout.GroupFloats();
        AddProductConjugate(qr, qr + m_nGroupLanes, zr, zr + m_nGroupLanes, tr, ti, m_nGroupLanes);
    });
    // The sums added in order, and the total transformed back: its rows, then the columns that hold the
    // square's offsets.
    const int blocks = TileLayout::WholeLanes(nx);
    SumAndTransformRows(blocks);
    const TileWork first(m_Work, 0);
    TransformColumns(first, blocks, 1);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            correlation[static_cast<size_t>(y) * nx + x] =
                first.blockRe[x / kTileLanes * m_nBlockStride + static_cast<size_t>(y) * kTileLanes + x % kTileLanes];
}

// One plane's part of every offset's squared difference added to values (not yet divided by the overlap),
// and its rounding margin to slack: the sums of squares from the rectangles, the cross term from the
// correlation of the two pictures less their means (unscaled by the backward transform's size).
struct PlaneTerms {
    const CutSums &refSums, &templSums;
    double refMean, templMean, gain, margin, unscale;
};

// fn(k, x, y, c0, c1, r0, r1) for every offset (x, y) of the square, k its place in the square (rows, then
// columns), with the overlap on the reference: columns [c0, c1), rows [r0, r1) (empty when c1 <= c0 or
// r1 <= r0).
template <class Fn>
void ForEachOverlap(const Square& s, int rw, int rh, Fn fn)
{
    const int nx = s.Columns();
    for (int y = s.y0; y <= s.y1; ++y) {
        int r0, r1;
        OverlapSpan(y, s.th, rh, r0, r1);
        for (int x = s.x0; x <= s.x1; ++x) {
            int c0, c1;
            OverlapSpan(x, s.tw, rw, c0, c1);
            fn(static_cast<size_t>(y - s.y0) * nx + static_cast<size_t>(x - s.x0), x, y, c0, c1, r0, r1);
        }
    }
}

void AddPlaneValues(const PlaneTerms& t, const Square& s, int rw, int rh, const std::vector<float>& correlation,
                    std::vector<double>& values, std::vector<double>& slack)
{
    // (the cuts' places of every column's and every row's overlap, found once: an offset's columns are
    // its column's, its rows its row's)
    struct Cuts {
        size_t ref0, ref1, templ0, templ1;
    };
    const auto cutsOf = [](const CutSums& ref, const CutSums& templ, bool columns, int from, int to, int templSize,
                           int refSize) {
        std::vector<Cuts> cuts;
        cuts.reserve(static_cast<size_t>(std::max(to - from + 1, 0)));
        for (int v = from; v <= to; ++v) {
            int c0, c1;
            OverlapSpan(v, templSize, refSize, c0, c1);
            cuts.push_back(columns ? Cuts{ref.Col(c0), ref.Col(c1), templ.Col(c0 - v), templ.Col(c1 - v)}
                                   : Cuts{ref.Row(c0), ref.Row(c1), templ.Row(c0 - v), templ.Row(c1 - v)});
        }
        return cuts;
    };
    const std::vector<Cuts> across = cutsOf(t.refSums, t.templSums, true, s.x0, s.x1, s.tw, rw);
    const std::vector<Cuts> down = cutsOf(t.refSums, t.templSums, false, s.y0, s.y1, s.th, rh);
    ForEachOverlap(s, rw, rh, [&](size_t k, int x, int y, int c0, int c1, int r0, int r1) {
        if (c1 <= c0 || r1 <= r0) {
            values[k] = kNoOverlap;
            return;
        }
        const double n = static_cast<double>(c1 - c0) * (r1 - r0);
        const Cuts& a = across[static_cast<size_t>(x - s.x0)];
        const Cuts& b = down[static_cast<size_t>(y - s.y0)];
        double rs, rq, ts, tq;
        t.refSums.SumAt(a.ref0, a.ref1, b.ref0, b.ref1, rs, rq);
        t.templSums.SumAt(a.templ0, a.templ1, b.templ0, b.templ1, ts, tq);
        const double cross = correlation[k] * t.unscale + t.templMean * rs + t.refMean * ts - n * t.refMean * t.templMean;
        values[k] += rq - 2.0 * t.gain * cross + t.gain * t.gain * tq;
        slack[k] += t.margin;
    });
}

// The sums of squared differences divided by the overlap of each offset (planes planes).
void DivideByOverlap(const Square& s, int rw, int rh, int planes, std::vector<double>& values, std::vector<double>& slack)
{
    ForEachOverlap(s, rw, rh, [&](size_t k, int, int, int c0, int c1, int r0, int r1) {
        if (values[k] == kNoOverlap) return;
        const double n = static_cast<double>(c1 - c0) * (r1 - r0) * planes;
        values[k] /= n;
        slack[k] /= n;
    });
}

}  // namespace

TileLayout TileLayout::Of(const Square& s)
{
    TileLayout layout;
    ChooseTiles(s.tw, s.Columns(), layout.tileW, layout.gridW, layout.tilesX);
    ChooseTiles(s.th, s.Rows(), layout.tileH, layout.gridH, layout.tilesY);
    return layout;
}

bool TransformWork::Prepare(const TileLayout& wanted, int sumCount)
{
    try {
        if (!(layout == wanted)) {
            sums.clear();
            if (!alongX.Init(wanted.gridW) || !alongY.Init(wanted.gridH)) {
                layout = TileLayout{};
                return false;
            }
            layout = wanted;
        }
        if (sums.size() < static_cast<size_t>(sumCount) * SumFloats(layout))
            ResizeOnHugePages(sums, static_cast<size_t>(sumCount) * SumFloats(layout));
    } catch (const std::bad_alloc&) {
        layout = TileLayout{};
        sums = std::vector<float>{};
        return false;
    }
    return true;
}

void MakeReferenceSpectra(const CVelImage& ref, int plane, double mean, int x0, int y0, TransformWork& work, float* out)
{
    TileCorrelation(work, x0, y0).ReferenceSpectra(ref, plane, mean, out);
}

bool SquareByTransforms(ReferenceStore& ref, const CVelImage& templ, const SquareSums& refSums,
                        const SquareSums& templSums, const double* gains, std::vector<double>& values,
                        std::vector<double>& slack)
{
    const Square& s = refSums.square;
    const int rw = ref.image.GetWidth(), rh = ref.image.GetHeight();
    const int nx = s.Columns(), ny = s.Rows();
    const int planes = std::min(ref.image.GetPlanes(), templ.GetPlanes());
    if (planes > refSums.planes || planes > templSums.planes) return false;
    const TileLayout layout = TileLayout::Of(s);
    ReferenceStore::Lease lease(ref);
    TransformWork& work = lease.Work();
    std::vector<float> correlation;
    try {
        correlation.resize(static_cast<size_t>(nx) * ny);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!work.Prepare(layout, std::min(kTileSums, layout.Pairs()))) return false;
    values.assign(correlation.size(), 0.0);
    slack.assign(correlation.size(), 0.0);
    for (int p = 0; p < planes; ++p) {
        // Both pictures less their means go through the transforms (so their rounding is that of the
        // pictures' features, not of their sky); the means come back through the rectangles' sums.
        double refSum, refSquares, templSum, templSquares;
        refSums.sums[p].Sum(0, rw, 0, rh, refSum, refSquares);
        templSums.sums[p].Sum(0, s.tw, 0, s.th, templSum, templSquares);
        const double refMean = refSum / (static_cast<double>(rw) * rh);
        const double templMean = templSum / (static_cast<double>(s.tw) * s.th);
        const double refNorm = std::sqrt(std::max(0.0, refSquares - refSum * refMean));
        const double templNorm = std::sqrt(std::max(0.0, templSquares - templSum * templMean));
        const std::shared_ptr<const ReferenceSpectra> spectra = ref.Spectra(p, s, layout, refMean, work);
        if (!spectra) return false;
        TileCorrelation(work, s.x0, s.y0).Correlate(templ, p, templMean, spectra->data.data(), nx, ny, correlation);
        const PlaneTerms terms{refSums.sums[p], templSums.sums[p], refMean, templMean, gains[p],
                               2.0 * std::fabs(gains[p]) * kCorrelationRounding * refNorm * templNorm,
                               1.0 / (static_cast<double>(layout.gridW) * layout.gridH)};
        AddPlaneValues(terms, s, rw, rh, correlation, values, slack);
    }
    DivideByOverlap(s, rw, rh, planes, values, slack);
    return true;
}

}  // namespace matching
