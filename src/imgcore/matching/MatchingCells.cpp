#include "MatchingCells.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "VelImage.h"
#include "WorkPool.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#include <immintrin.h>
#define MATCHING_UNITS 1
#endif

namespace matching {

namespace {


// Sums over one row's columns [c0, c1) of the products of samples rows[i][c] with each other: rows[i] x
// rows[j] for i <= j, in that order (kProducts<N> of them). A fractional cell's fifteen sums take the
// reference sample v and the template's four samples a, b (the next column), d (the next row) and e (both):
// v v, v a, v b, v d, v e, a a, a b, a d, a e, b b, b d, b e, d d, d e, e e. Each sum runs in eight
// interleaved partial sums added in a fixed order at the end, so the plain loop and the 512-bit one give
// the same values bit for bit.
constexpr int kCellLanes = 8;
template <int N>
constexpr int kProducts = N * (N + 1) / 2;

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

static_assert(kProducts<5> == FractionalCells::kSums, "a cell's sums are the products of its five samples");

}  // namespace

FractionalCells::FractionalCells(const CVelImage& ref, const CVelImage& templ, const double* gains)
    : m_Ref(ref), m_Templ(templ), m_Gains(gains), m_nPlanes(std::min(ref.GetPlanes(), templ.GetPlanes()))
{
}

void FractionalCells::Prepare(const std::vector<Offset>& offsets)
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

double FractionalCells::Value(double x, double y) const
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
    int cEnd = 0, rEnd = 0;
    AddLastColumnAndRow(*cell, x, y, total, cEnd, rEnd);
    return total / (static_cast<double>(cEnd - cell->c0) * (rEnd - cell->r0) * m_nPlanes);
}

void FractionalCells::AddLastColumnAndRow(const Cell& cell, double x, double y, double& total, int& cEnd,
                                          int& rEnd) const
{
    const int cx = static_cast<int>(std::ceil(x)), cy = static_cast<int>(std::ceil(y));
    const double fx = cx - x, fy = cy - y;
    const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight();
    cEnd = fx == 0.0 ? std::min(cx + m_Templ.GetWidth(), rw) : cell.c1;
    rEnd = fy == 0.0 ? std::min(cy + m_Templ.GetHeight(), rh) : cell.r1;
    for (int p = 0; p < m_nPlanes; ++p) {
        const double g = m_Gains[p];
        const auto add = [&](int c, int r) {
            const double d = m_Ref.GetRowAdr(r, p)[c] - g * m_Templ.GetPixelGrayRaw(c - x, r - y, p);
            total += d * d;
        };
        for (int c = cell.c1; c < cEnd; ++c)
            for (int r = cell.r0; r < rEnd; ++r) add(c, r);
        for (int r = cell.r1; r < rEnd; ++r)
            for (int c = cell.c0; c < cell.c1; ++c) add(c, r);
    }
}

const FractionalCells::Cell* FractionalCells::Find(int cx, int cy) const
{
    for (const Cell& c : m_Cells)
        if (c.cx == cx && c.cy == cy) return &c;
    return nullptr;
}

// Each row of the reference gives every cell its row's sums while the rows are in cache; each cell's rows
// are then added in order.
void FractionalCells::Make(size_t first)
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

// Four cells (wx, wy) .. (wx + 1, wy + 1) made together (see kCoreSums): the core, the reference's samples
// whose 3 x 3 template samples all lie in the template, from c0 to c1 and r0 to r1; the template's region B
// under the core, in the template (1, 1) further than the cells' own (a cell (wx + a, wy + b) has it
// shifted by (1 - a, 1 - b)), whose pair sums run over B and a sample further each way, with the first
// and last column's products kept apart.
struct FractionalCells::Block {
    Cell* cells[2][2] = {};  // [cy - wy][cx - wx]
    int wx = 0, wy = 0, c0 = 0, c1 = 0, r0 = 0, r1 = 0, bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
    size_t coreRows = 0, pairRows = 0;
    // Per core row: its sums, then each cell's own samples in the row beside the core (kSums each).
    static constexpr size_t kCoreRow = kCoreSums + 4 * kSums;
    std::vector<double>* core = nullptr;
    std::vector<double>* pairs = nullptr;  // per row: over all, the first column, the last column
};

bool FractionalCells::MakeBlock(const std::vector<Cell*>& made)
{
    if (made.size() != 4) return false;
    Block k;
    k.wx = made[0]->cx;
    k.wy = made[0]->cy;
    for (const Cell* c : made) {
        k.wx = std::min(k.wx, c->cx);
        k.wy = std::min(k.wy, c->cy);
    }
    for (Cell* c : made) {
        const int a = c->cx - k.wx, b = c->cy - k.wy;
        if (a > 1 || b > 1 || k.cells[b][a]) return false;
        k.cells[b][a] = c;
    }
    const int rw = m_Ref.GetWidth(), rh = m_Ref.GetHeight(), tw = m_Templ.GetWidth(), th = m_Templ.GetHeight();
    k.c0 = std::max(k.wx + 1, 0);
    k.c1 = std::min(k.wx + tw - 1, rw);
    k.r0 = std::max(k.wy + 1, 0);
    k.r1 = std::min(k.wy + th - 1, rh);
    if (k.c1 <= k.c0 || k.r1 <= k.r0) return false;
    k.bx0 = k.c0 - k.wx - 1;
    k.bx1 = k.c1 - k.wx - 1;
    k.by0 = k.r0 - k.wy - 1;
    k.by1 = k.r1 - k.wy - 1;
    k.coreRows = static_cast<size_t>(k.r1 - k.r0);
    k.pairRows = static_cast<size_t>(k.by1 - k.by0 + 1);
    thread_local std::vector<double> coreSums, pairSums;  // (see rowSums in Make)
    k.core = &coreSums;
    k.pairs = &pairSums;
    coreSums.resize(k.coreRows * Block::kCoreRow);
    pairSums.resize(k.pairRows * 3 * kPairSums);
    for (int p = 0; p < m_nPlanes; ++p) MakeBlockPlane(k, p);
    return true;
}

void FractionalCells::MakeBlockPlane(const Block& k, int p)
{
    std::vector<double>& core = *k.core;
    std::vector<double>& pairs = *k.pairs;
    // A template row's pair sums (rows j and j + 1).
    const auto pairRow = [&](int j) {
        const float* t0 = m_Templ.GetRowAdr(j, p);
        const float* t1 = m_Templ.GetRowAdr(j + 1, p);
        double* out = pairs.data() + static_cast<size_t>(j - k.by0) * 3 * kPairSums;
        PairRowSums(t0, t1, k.bx0, k.bx1 + 1, out);
        PairProducts(t0, t1, k.bx0, out + kPairSums);
        PairProducts(t0, t1, k.bx1, out + 2 * kPairSums);
    };
    // each core row with the template's pair row under its first (the last pair row after)
    PoolFor(k.r0, k.r1, 8, [&](int r) {
        const float* t[3];
        for (int j = 0; j < 3; ++j) t[j] = m_Templ.GetRowAdr(r - k.wy - 1 + j, p) - (k.wx + 1);
        double* row = core.data() + static_cast<size_t>(r - k.r0) * Block::kCoreRow;
        CoreRowSums(m_Ref.GetRowAdr(r, p), t[0], t[1], t[2], k.c0, k.c1, row);
        pairRow(r - k.wy - 1);
        for (int m = 0; m < 4; ++m) {
            const Cell& cell = *k.cells[m / 2][m % 2];
            double* own = row + kCoreSums + m * kSums;
            std::fill(own, own + kSums, 0.0);
            const float* in = m_Ref.GetRowAdr(r, p);
            const float* t0 = m_Templ.GetRowAdr(r - cell.cy, p) - cell.cx;
            const float* t1 = m_Templ.GetRowAdr(r - cell.cy + 1, p) - cell.cx;
            const float* const rows[5] = {in, t0, t0 + 1, t1, t1 + 1};
            const auto add = [&](int c) {
                double x[kSums];
                ProductsAt(rows, c, x);
                for (int s = 0; s < kSums; ++s) own[s] += x[s];
            };
            for (int c = cell.c0; c < k.c0; ++c) add(c);
            for (int c = k.c1; c < cell.c1; ++c) add(c);
        }
    });
    pairRow(k.by1);
    double coreTotal[kCoreSums] = {};
    for (size_t r = 0; r < k.coreRows; ++r)
        for (int s = 0; s < kCoreSums; ++s) coreTotal[s] += core[r * Block::kCoreRow + s];
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) {
            Cell& cell = *k.cells[b][a];
            double* out = cell.sums.data() + static_cast<size_t>(p) * kSums;
            // the reference's products over the core: v with a, b, d, e at P[1 - b .. 2 - b][1 - a .. 2 - a]
            const int at[4] = {(1 - b) * 3 + 1 - a, (1 - b) * 3 + 2 - a, (2 - b) * 3 + 1 - a, (2 - b) * 3 + 2 - a};
            out[0] += coreTotal[0];
            for (int s = 0; s < 4; ++s) out[1 + s] += coreTotal[1 + at[s]];
            // the template's over B shifted by (1 - a, 1 - b): every row but the last (no shift) or the
            // first, each less its last column's products (no shift) or its first's
            const size_t skipRow = b == 1 ? k.pairRows - 1 : 0;
            const int edge = a == 1 ? 2 : 1;
            for (size_t j = 0; j < k.pairRows; ++j) {
                if (j == skipRow) continue;
                const double* row = pairs.data() + j * 3 * kPairSums;
                for (int s = 0; s < kPairSums; ++s) out[5 + s] += row[s] - row[edge * kPairSums + s];
            }
            // the cell's own samples outside the core: a column at each side of it, whole rows above and
            // below it
            const int m = 2 * b + a;
            for (size_t r = 0; r < k.coreRows; ++r) {
                const double* own = core.data() + r * Block::kCoreRow + kCoreSums + m * kSums;
                for (int s = 0; s < kSums; ++s) out[s] += own[s];
            }
            for (int r = cell.r0; r < cell.r1; ++r) {
                if (r >= k.r0 && r < k.r1) continue;
                double row[kSums];
                CellRowSums(m_Ref.GetRowAdr(r, p), m_Templ.GetRowAdr(r - cell.cy, p) - cell.cx,
                            m_Templ.GetRowAdr(r - cell.cy + 1, p) - cell.cx, cell.c0, cell.c1, row);
                for (int s = 0; s < kSums; ++s) out[s] += row[s];
            }
        }
}

}  // namespace matching
