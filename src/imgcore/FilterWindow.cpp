/*
 * Builds square filter kernels and applies them to one image plane, as weighted sums or as rank
 * values such as medians. A kernel is filled first; a window is then bound to an image row by Set,
 * which looks up the row pointers that the convolving and collecting methods read. FilterRankRow
 * works without a window and fills a whole output row itself. It takes one of three routes by mask
 * size and shape: a sorting network over several columns at once, a selection per column, or a
 * counting tree that slides along the row.
 */
#include "FilterWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "LaneSort.h"
#include "VelImage.h"

// ---------------------------------------------------------------------------------------------- kernel

int CFilterKernel::Alloc(int a, int required, int zero)
{
    // A negative half width becomes 0, so even then there is one cell at (0, 0), which MakeDisc
    // and MakeDiscMask write after their loops.
    if (a < 0) a = 0;
    m_nHalf = a;
    m_nSide = 2 * a + 1;
    m_nLength = m_nSide * m_nSide;
    m_Coef.assign(static_cast<size_t>(m_nLength), 0.0f);
    (void)zero;  // a fresh array is always zero here
    // The array is allocated even when 0 is returned, which lets FromTable and FromDoubles copy
    // the part that fits. Callers that pass required 0 always get 1.
    return required && required > m_nLength ? 0 : 1;
}

// Count 0 means the table holds a full kernel of (2a + 1) squared values. A shorter table leaves
// the remaining cells at 0 and returns 1; a longer one is cut to the kernel and returns 0. With a
// = 1 and count 12, nine values are copied and the result is 0.
int CFilterKernel::FromTable(int a, const float* table, int count)
{
    const int ok = Alloc(a, count, 0);
    const int n = count ? std::min(count, m_nLength) : m_nLength;
    if (table) std::memcpy(m_Coef.data(), table, sizeof(float) * static_cast<size_t>(n));
    return ok;
}

// Follows the same count rules as FromTable, but goes value by value because each double has to be
// narrowed to float.
int CFilterKernel::FromDoubles(int a, const double* table, int count)
{
    const int ok = Alloc(a, count, 0);
    const int n = count ? std::min(count, m_nLength) : m_nLength;
    for (int i = 0; table && i < n; ++i) m_Coef[i] = static_cast<float>(table[i]);
    return ok;
}

float* CFilterKernel::CoefPtr(int dx, int dy)
{
    // Cells are stored row by row from the top left corner. With half width 1, offset (1, 0) gives
    // (0 + 1) x 3 + 1 + 1 = 5. The range test is on the flat index, so dx has to stay within the
    // half width to address the intended row.
    const int index = (dy + m_nHalf) * m_nSide + dx + m_nHalf;
    return index >= 0 && index < m_nLength ? &m_Coef[index] : nullptr;
}

void CFilterKernel::Normalize()
{
    double sum = 0.0;
    for (float c : m_Coef) sum += c;
    // A kernel whose weights cancel has no scale to divide by and stays as it is.
    if (sum == 0.0) return;
    for (float& c : m_Coef) c = static_cast<float>(c / sum);
}

int CFilterKernel::MakeGaussian(int a, double sigma)
{
    if (!Alloc(a, 0, 1)) return 0;
    // A sigma of -1 asks for the half width as sigma.
    if (sigma == -1.0) sigma = a;
    const double twoPi = 6.283185308;
    for (int dy = -a; dy <= a; ++dy)
        for (int dx = -a; dx <= a; ++dx) {
            const double d2 = dx * dx + dy * dy;
            *CoefPtr(dx, dy) = static_cast<float>(std::exp(-d2 / (2.0 * sigma * sigma)) / (twoPi * sigma * sigma));
        }
    // Normalize removes the constant factor and makes up for the tails cut off by the square. With
    // a = 1 and sigma = 1 the relative weights are 1, 0.607 and 0.368 for centre, sides and
    // corners; their sum is about 4.90, so the centre ends near 0.204.
    Normalize();
    return 1;
}

int CFilterKernel::MakeDisc(int a, double radius, double value)
{
    if (!Alloc(a, 0, 1)) return 0;
    if (radius == -1.0) radius = a;
    for (int dy = -a; dy <= a; ++dy)
        for (int dx = -a; dx <= a; ++dx)
            if (dx * dx + dy * dy <= radius) *CoefPtr(dx, dy) = static_cast<float>(value);
    *CoefPtr(0, 0) = 1.0f;
    Normalize();
    return 1;
}

int CFilterKernel::MakeSharp(double radius, double k)
{
    // The half width comes from the radius before -1 is replaced, so a radius of -1 gives half
    // width 1 and then radius 1.
    const int d = std::max(static_cast<int>(radius), 1);
    if (!Alloc(d, 0, 1)) return 0;
    if (radius == -1.0) radius = d;
    int n = 0;
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > 0 && d2 <= radius) {
                *CoefPtr(dx, dy) = static_cast<float>(-k);
                ++n;
            }
        }
    *CoefPtr(0, 0) = static_cast<float>(k * n + 1.0);
    // The centre k x n + 1 balances n neighbours of -k, so the sum is already 1 up to rounding and
    // flat areas keep their level. With radius 1 and k = 0.5 there are four neighbours of -0.5 and
    // a centre of 3.
    Normalize();
    return 1;
}

int CFilterKernel::MakeEdge(int a, double radius)
{
    if (!Alloc(a, 0, 1)) return 0;
    if (radius == -1.0) radius = a;
    int n = 0;
    for (int dy = -a; dy <= a; ++dy)
        for (int dx = -a; dx <= a; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > 0 && d2 <= radius) {
                *CoefPtr(dx, dy) = -1.0f;
                ++n;
            }
        }
    *CoefPtr(0, 0) = static_cast<float>(n);
    // The centre n cancels the n neighbours of -1, so a flat area gives 0. Normalize is left out
    // because the sum is 0 by design.
    return 1;
}

// Returns the number of cells set, not a success flag. The cells are exactly 1.0 because Collect
// and FilterRankRow pick members by comparing with 1.0f, so scaling the mask would empty it. With
// a = 2 and radius 2 the cells with squared distance up to 4 are set, 13 in all.
int CFilterKernel::MakeDiscMask(int a, double radius)
{
    if (!Alloc(a, 0, 1)) return 0;
    if (radius == -1.0) radius = a;
    int n = 0;
    for (int dy = -a; dy <= a; ++dy)
        for (int dx = -a; dx <= a; ++dx)
            if (dx * dx + dy * dy <= radius * radius) {
                *CoefPtr(dx, dy) = 1.0f;
                ++n;
            }
    // The centre is still unset when a was negative and the loops did not run; the mask then has
    // this one member.
    if (*CoefPtr(0, 0) != 1.0f) {
        *CoefPtr(0, 0) = 1.0f;
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------- window

int CFilterWindow::Set(const CVelImage* image, int half, int x0, int y, int plane, int flags)
{
    (void)flags;  // rows are always readable here; the lock bit has no effect on this store
    // A refused call changes nothing, so the window stays on the row it had before.
    if (!image || plane < 0 || plane >= image->GetPlanes() || image->IsEmpty()) return 0;
    m_pImage = image;
    m_nX0 = x0;
    m_nY = y;
    m_nWidth = image->GetWidth();
    if (half != m_nHalf) {
        m_nHalf = std::max(half, 0);
        m_Rows.assign(static_cast<size_t>(2 * m_nHalf + 1), nullptr);
    }
    const int height = image->GetHeight();
    // Entry i holds row y - half + i, with rows beyond the top or bottom replaced through
    // FilterMirror. The window keeps pointers into the image, so the image's storage must stay in
    // place while the window is used.
    for (int i = 0; i <= 2 * m_nHalf; ++i) m_Rows[i] = image->GetRowAdr(FilterMirror(y - m_nHalf + i, height), plane);
    return 1;
}

// Two paths give the weighted sum. When kernel and window have the same half width and the columns
// fit in the image, it is summed in double without column checks. Otherwise the smaller half width
// is used, columns are clamped to the edge sample and the sum is kept in float, so the paths can
// differ in the last digits. This second path returns 0 when the smaller half width is 0.
double CFilterWindow::Convolve(const CFilterKernel& kernel, int x) const
{
    const int k = kernel.GetHalf();
    const int w = m_nHalf;
    if (k == w && x - w >= 0 && x + w < m_nWidth) {
        const int side = 2 * w + 1;
        const float* c = kernel.Data();
        double sum = 0.0;
        for (int i = 0; i < side; ++i) {
            const float* row = m_Rows[i] + x - w;
            for (int j = 0; j < side; ++j) sum += static_cast<double>(c[i * side + j]) * row[j];
        }
        return sum;
    }
    const int m = std::min(k, w);
    if (m == 0) return 0.0;
    float sum = 0.0f;
    for (int dy = -m; dy <= m; ++dy) {
        const float* row = m_Rows[w + dy];
        for (int dx = -m; dx <= m; ++dx) {
            const int col = std::clamp(x + dx, 0, m_nWidth - 1);
            sum += kernel.Coef(dx, dy) * row[col];
        }
    }
    return sum;
}

// Writes right - left values, with out[0] belonging to column left.
void CFilterWindow::ConvolveRow(const CFilterKernel& kernel, int left, int right, double* out) const
{
    const int k = kernel.GetHalf();
    const int w = m_nHalf;
    // Interior columns take the fast path: accumulate tap by tap across the row, in the same order as
    // Convolve sums each column, so the results are identical.
    int a = right, b = right;
    // Columns a to b - 1 are those that Convolve would take through its fast path. With width 10,
    // half width 2 and the full row, a = 2 and b = 8, so columns 0, 1, 8 and 9 go through
    // Convolve. If no interior is left, a = b = right sends the whole range through the first
    // loop.
    if (k == w) {
        a = std::max(left, w);
        b = std::min(right, m_nWidth - w);
        if (b < a) a = b = right;
    }
    for (int x = left; x < a; ++x) out[x - left] = Convolve(kernel, x);
    if (a < b) {
        const int side = 2 * w + 1;
        const float* c = kernel.Data();
        double* acc = out + (a - left);
        const int n = b - a;
        for (int x = 0; x < n; ++x) acc[x] = 0.0;
        // The taps must stay in the outer loops in row, then column order: floating-point sums
        // depend on the order of addition, and another order would break the match with Convolve.
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const double cij = c[i * side + j];
                const float* row = m_Rows[i] + a - w + j;
                for (int x = 0; x < n; ++x) acc[x] += cij * row[x];
            }
    }
    for (int x = std::max(b, left); x < right; ++x)
        if (x >= b) out[x - left] = Convolve(kernel, x);
}

double CFilterWindow::ConvolveClamped(const CFilterKernel& kernel, int x, double low, double high) const
{
    // The upper limit is tested first, and an empty range (low not below high) turns every sample
    // into high. With limits 0 and 255, a sample of 300 counts as 255 and one of -5 as 0.
    auto clampSample = [low, high](double s) {
        if (s >= high || !(low < high)) return high;
        if (s <= low) return low;
        return s;
    };
    const int k = kernel.GetHalf();
    const int w = m_nHalf;
    // The choice of path is the same as in Convolve, with samples limited before they are
    // weighted.
    if (k == w && x - w >= 0 && x + w < m_nWidth) {
        const int side = 2 * w + 1;
        const float* c = kernel.Data();
        double sum = 0.0;
        for (int i = 0; i < side; ++i) {
            const float* row = m_Rows[i] + x - w;
            for (int j = 0; j < side; ++j) sum += static_cast<double>(c[i * side + j]) * clampSample(row[j]);
        }
        return sum;
    }
    const int m = std::min(k, w);
    if (m == 0) return 0.0;
    float sum = 0.0f;
    for (int dy = -m; dy <= m; ++dy) {
        const float* row = m_Rows[w + dy];
        for (int dx = -m; dx <= m; ++dx) {
            const int col = std::clamp(x + dx, 0, m_nWidth - 1);
            sum += static_cast<float>(kernel.Coef(dx, dy) * clampSample(row[col]));
        }
    }
    return sum;
}

// Takes y as an image row, not as an offset: after Set with y = 10 and half width 2, rows 8 to 12
// can be read. Rows beyond that, or a window without an image, give 0.
double CFilterWindow::At(int x, int y) const
{
    const int i = y - m_nY;
    if (!m_pImage || i < -m_nHalf || i > m_nHalf) return 0.0;
    const int col = x - m_nX0;
    if (col < 0 || col >= m_nWidth) return 0.0;
    return m_Rows[i + m_nHalf][x];
}

// Gathers the samples under the mask cells equal to 1 and leaves them in ascending order in
// m_Values, of which the first m_nCount entries are valid. Mask rows beyond the window's half
// width are left out, while columns beyond the image repeat the edge sample, so that sample can
// count several times. The buffer is shared state: two threads must not collect through one
// window.
int CFilterWindow::Collect(const CFilterKernel& kernel, int x)
{
    if (static_cast<int>(m_Values.size()) != kernel.GetLength()) m_Values.assign(kernel.GetLength(), 0.0f);
    const int k = kernel.GetHalf();
    const int m = std::min(k, m_nHalf);
    int n = 0;
    for (int dy = -m; dy <= m; ++dy) {
        const float* row = m_Rows[m_nHalf + dy];
        for (int dx = -k; dx <= k; ++dx)
            if (kernel.Coef(dx, dy) == 1.0f) m_Values[n++] = row[std::clamp(x + dx, 0, m_nWidth - 1)];
    }
    std::sort(m_Values.begin(), m_Values.begin() + n);
    m_nCount = n;
    return n;
}

// The rank counts from 0 for the smallest, so 4 is the median of a full 3 x 3 mask. Each call
// collects and sorts again.
double CFilterWindow::Rank(const CFilterKernel& kernel, int x, int rank)
{
    Collect(kernel, x);
    return rank >= 0 && rank < m_nCount ? m_Values[rank] : 0.0;
}

// ---------------------------------------------------------------------------------------------- rank rows

namespace {

// A total order on floats as unsigned keys (NaN sorts to the ends instead of breaking the sort).
inline uint32_t OrderKey(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Negative floats grow in bits as they fall in value, so they are inverted; the others get the
    // top bit and land above them. -1.0 (0xBF800000) becomes 0x407FFFFF and 1.0 (0x3F800000)
    // becomes 0xBF800000. -0 lands just below +0, as a separate key.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// One mask row with members: its vertical offset and the first and last column offsets, both
// inclusive.
struct MaskRow {
    int dy;
    int lo;
    int hi;
};

// Counts per rank, with the k-th smallest found by binary lifting.
class RankTree {
public:
    explicit RankTree(int size) : m_n(size), m_tree(static_cast<size_t>(size) + 1, 0)
    {
        // The largest power of two not above the size is the first step Find takes.
        m_top = 1;
        while (m_top * 2 <= m_n) m_top *= 2;
    }
    void Add(int index, int delta)
    {
        // The tree counts from 1, hence index + 1. Adding the lowest set bit moves to the next
        // node whose range includes this index.
        for (int i = index + 1; i <= m_n; i += i & -i) m_tree[i] += delta;
    }
    // Index of the (k+1)-th smallest element (k 0-based).
    int Find(int k) const
    {
        // Moves right as long as the elements passed number at most k. With counts 2, 0, 3 and k =
        // 2, the step to position 2 passes two elements and leaves k = 0; the next node holds 3,
        // so the answer is index 2. k must be below the total count.
        int pos = 0;
        for (int step = m_top; step > 0; step >>= 1) {
            const int next = pos + step;
            if (next <= m_n && m_tree[next] <= k) {
                pos = next;
                k -= m_tree[next];
            }
        }
        return pos;
    }

private:
    int m_n;
    int m_top;
    std::vector<int> m_tree;
};


// n: the network's size; kCount > 0: count is kCount and the one rank is kRank, selected by a pruned network.
template <int n, int kCount = 0, int kRank = 0>
SKYDECK_ROW_CLONES int RankColumnsOf(const RankTap* taps, int count, int x0, int x1, const int* ranks,
                                     int rankCount, float outOfRange, bool plainOrder, float* const* out,
                                     int outBase, std::vector<int>* redo)
{
    using lanesort::LaneKeys;
    constexpr int kTop = 0x7fffffff;
    int x = x0;
    for (; x + lanesort::kLanes <= x1; x += lanesort::kLanes) {
        LaneKeys v[n];
        LaneKeys nan = {};
        // Taps are read without column checks, so the caller must choose x0 and x1 such that x +
        // dx stays inside the row for every tap.
        for (int t = 0; t < count; ++t) {
            LaneKeys k;
            lanesort::Load(k, taps[t].row + x + taps[t].dx);
            lanesort::OrderKeys(k);
            // NaN keys lie above +inf's or below -inf's.
            if (plainOrder) nan |= (k > 0x7f800000) | (k < static_cast<int>(0x807fffffu));
            v[t] = k;
        }
        if (plainOrder) {
            int any = 0;
            for (int l = 0; l < lanesort::kLanes; ++l) any |= nan[l];
            if (any) {
                // One NaN under any lane leaves the whole block unwritten and hands its first
                // column to the caller. redo must therefore be given whenever plainOrder is set.
                redo->push_back(x);
                continue;
            }
        }
        if constexpr (kCount > 0) {
            lanesort::Select<n, kCount, kRank>(v);
            // The pruned network leaves the wanted rank in the slot named by its out member, so
            // v[kRank] must not be assumed. The second OrderKeys turns the key back into float
            // bits.
            LaneKeys picked = v[lanesort::kSelection<n, kCount, kRank>.out];
            lanesort::OrderKeys(picked);
            lanesort::Put(out[0] + (x - outBase), picked);
            continue;
        }
        if (rankCount == 1 && (ranks[0] == 0 || ranks[0] == count - 1)) {
            // The smallest or the largest alone: one pass of min or max.
            const bool low = ranks[0] == 0;
            // The start value is the extreme key on the far side, so it can never beat a sample.
            const int start = low ? kTop : -kTop - 1;
            LaneKeys m = {start, start, start, start, start, start, start, start};
            for (int t = 0; t < count; ++t) m = low ? (v[t] < m ? v[t] : m) : (m < v[t] ? v[t] : m);
            lanesort::OrderKeys(m);
            lanesort::Put(out[0] + (x - outBase), m);
            continue;
        }
        // Unused slots get the largest key and sort to the end, which keeps ranks below count in
        // place. Thirteen taps in a network of 16 leave three such slots.
        for (int t = count; t < n; ++t) v[t] = LaneKeys{kTop, kTop, kTop, kTop, kTop, kTop, kTop, kTop};
        lanesort::Sort<n>(v);
        for (int q = 0; q < rankCount; ++q) {
            const int k = ranks[q];
            float* o = out[q] + (x - outBase);
            if (k < 0 || k >= count) {
                std::fill(o, o + lanesort::kLanes, outOfRange);
            } else {
                LaneKeys picked = v[k];
                lanesort::OrderKeys(picked);
                lanesort::Put(o, picked);
            }
        }
    }
    // The first column not handled; fewer than one block remains from there. With eight lanes, x0
    // = 2 and x1 = 21, two blocks cover columns 2 to 17 and 18 is returned.
    return x;
}

}  // namespace

// Chooses the smallest network that holds count taps. The largest has 32 slots, so count must not
// exceed 32. The caller has to finish the columns from the returned one up to x1.
int RankColumns(const RankTap* taps, int count, int x0, int x1, const int* ranks, int rankCount, float outOfRange,
                bool plainOrder, float* const* out, int outBase, std::vector<int>* redo)
{
    // The medians of the usual masks (cross, square and disc of radius 1 and 2) through pruned networks.
    if (rankCount == 1 && ranks[0] == count / 2) {
        // The template arguments repeat count and count / 2, and must stay equal to them because
        // the pruned network ignores the ranks passed at run time.
        switch (count) {
        case 5: return RankColumnsOf<8, 5, 2>(taps, count, x0, x1, ranks, 1, outOfRange, plainOrder, out, outBase, redo);
        case 9: return RankColumnsOf<16, 9, 4>(taps, count, x0, x1, ranks, 1, outOfRange, plainOrder, out, outBase, redo);
        case 13: return RankColumnsOf<16, 13, 6>(taps, count, x0, x1, ranks, 1, outOfRange, plainOrder, out, outBase, redo);
        case 21: return RankColumnsOf<32, 21, 10>(taps, count, x0, x1, ranks, 1, outOfRange, plainOrder, out, outBase, redo);
        case 25: return RankColumnsOf<32, 25, 12>(taps, count, x0, x1, ranks, 1, outOfRange, plainOrder, out, outBase, redo);
        default: break;
        }
    }
    if (count <= 2) return RankColumnsOf<2>(taps, count, x0, x1, ranks, rankCount, outOfRange, plainOrder, out, outBase, redo);
    if (count <= 4) return RankColumnsOf<4>(taps, count, x0, x1, ranks, rankCount, outOfRange, plainOrder, out, outBase, redo);
    if (count <= 8) return RankColumnsOf<8>(taps, count, x0, x1, ranks, rankCount, outOfRange, plainOrder, out, outBase, redo);
    if (count <= 16) return RankColumnsOf<16>(taps, count, x0, x1, ranks, rankCount, outOfRange, plainOrder, out, outBase, redo);
    return RankColumnsOf<32>(taps, count, x0, x1, ranks, rankCount, outOfRange, plainOrder, out, outBase, redo);
}

// Fills out[q][x - left] for each queried rank q, or out[0] alone with the median when
// medianOfCount is set. forcePath 0 chooses the route by size, 1 forces the per-column route, and
// another value asks for the tree, which is still refused for masks with gaps.
void FilterRankRow(const CVelImage& image, int plane, const CFilterKernel& mask, int y, int left, int right,
                   const FilterRankQuery& query, bool skipOutside, float* const* out, int forcePath)
{
    if (right <= left) return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int h = mask.GetHalf();
    std::vector<MaskRow> rows;
    int total = 0;
    bool runs = true;
    for (int dy = -h; dy <= h; ++dy) {
        int lo = h + 1, hi = -h - 1, n = 0;
        for (int dx = -h; dx <= h; ++dx)
            if (mask.Coef(dx, dy) == 1.0f) {
                lo = std::min(lo, dx);
                hi = std::max(hi, dx);
                ++n;
            }
        if (n == 0) continue;
        // A row with a gap has fewer members than its extent: ones at -1 and 1 alone give 2
        // against 3. The tree moves just the two ends of a row, so it cannot serve such masks.
        if (n != hi - lo + 1) runs = false;
        rows.push_back({dy, lo, hi});
        total += n;
    }
    // A null entry marks a mask row that falls outside the image and is skipped; this occurs with
    // skipOutside alone.
    std::vector<const float*> src(rows.size(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = y + rows[i].dy;
        if (skipOutside)
            src[i] = r >= 0 && r < height ? image.GetRowAdr(r, plane) : nullptr;
        else
            src[i] = image.GetRowAdr(FilterMirror(r, height), plane);
    }
    auto emit = [&](int x, int count, auto&& valueOfRank) {
        // The median follows the number of samples really present. A full 3 x 3 mask at an image
        // corner with skipOutside has 4 samples, and rank 2 is taken.
        if (query.medianOfCount) {
            out[0][x - left] = count > 0 ? valueOfRank(count / 2) : query.outOfRange;
            return;
        }
        for (int q = 0; q < query.count; ++q) {
            const int k = query.ranks[q];
            out[q][x - left] = k >= 0 && k < count ? valueOfRank(k) : query.outOfRange;
        }
    };

    // Per column, the direct route reads the whole mask, while the tree makes two updates per mask
    // row; the tree's setup cost pays off for large masks.
    const bool direct = forcePath == 1 || (forcePath == 0 && total <= 64) || !runs;
    if (direct) {
        // Each mask cell adds at most one sample, so total entries are enough.
        std::vector<float> buf(static_cast<size_t>(total));
        auto column = [&](int x) {
            int n = 0;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!src[i]) continue;
                const float* row = src[i];
                for (int dx = rows[i].lo; dx <= rows[i].hi; ++dx) {
                    if (mask.Coef(dx, rows[i].dy) != 1.0f) continue;
                    int col = x + dx;
                    if (skipOutside) {
                        if (col < 0 || col >= width) continue;
                    } else {
                        col = std::clamp(col, 0, width - 1);
                    }
                    buf[n++] = row[col];
                }
            }
            // A single rank needs just a partial ordering; several ranks share one full sort.
            const bool single = query.medianOfCount || query.count == 1;
            if (single) {
                emit(x, n, [&](int k) {
                    std::nth_element(buf.begin(), buf.begin() + k, buf.begin() + n,
                                     [](float a, float b) { return OrderKey(a) < OrderKey(b); });
                    return buf[k];
                });
            } else {
                std::sort(buf.begin(), buf.begin() + n, [](float a, float b) { return OrderKey(a) < OrderKey(b); });
                emit(x, n, [&](int k) { return buf[k]; });
            }
        };
        // Small masks: the columns whose whole mask lies inside the rows go eight at a time through a
        // sorting network.
        int first = right, done = right;
        // Without the network, first and done both stay at right, so the first of the two closing
        // loops handles the whole row.
        if (forcePath == 0 && total <= kRankColumnsMax) {
            std::vector<RankTap> taps;
            int minDx = 0, maxDx = 0;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!src[i]) continue;
                for (int dx = rows[i].lo; dx <= rows[i].hi; ++dx)
                    if (mask.Coef(dx, rows[i].dy) == 1.0f) {
                        taps.push_back({src[i], dx});
                        minDx = std::min(minDx, dx);
                        maxDx = std::max(maxDx, dx);
                    }
            }
            const int n = static_cast<int>(taps.size());
            // Columns first to last - 1 need no clamping or skipping. For a 3 x 3 mask over a full
            // row of width 100 these are 1 to 98; blocks of eight cover 1 to 96, and column() does
            // 0 and 97 to 99.
            first = std::clamp(-minDx, left, right);
            const int last = std::clamp(width - maxDx, first, right);
            if (n > 0) {
                // Away from the side edges the sample count is the same for each column, so one
                // median rank serves the whole run.
                const int median = n / 2;
                const int* ranks = query.medianOfCount ? &median : query.ranks;
                const int rankCount = query.medianOfCount ? 1 : query.count;
                done = RankColumns(taps.data(), n, first, last, ranks, rankCount, query.outOfRange, false, out, left,
                                   nullptr);
            } else {
                done = first;
            }
        }
        for (int x = left; x < first; ++x) column(x);
        for (int x = done; x < right; ++x) column(x);
        return;
    }

    // Rank tree: the distinct values of the rows in use, ranked once per row of output.
    const int c0 = std::max(0, left - h - 1);
    // c0 to c1 covers the columns touch can reach after clamping or skipping, so col - c0 stays
    // within one ranked row.
    const int c1 = std::min(width - 1, right - 1 + h);
    const int span = c1 - c0 + 1;
    // Mirroring can map two mask rows to the same image row; such a row is ranked once and shared.
    std::vector<const float*> distinct;
    for (const float* p : src)
        if (p && std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    std::vector<uint32_t> keys;
    keys.reserve(distinct.size() * static_cast<size_t>(span));
    for (const float* p : distinct)
        for (int c = c0; c <= c1; ++c) keys.push_back(OrderKey(p[c]));
    // Equal keys share one rank, which is their position among the distinct keys.
    std::vector<uint32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<float> valueOf(sorted.size());
    std::vector<int> rankOf(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const int r = static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), keys[i]) - sorted.begin());
        rankOf[i] = r;
        const size_t row = i / static_cast<size_t>(span);
        // Equal keys come from identical bits, so overwriting an entry leaves the same value.
        valueOf[r] = distinct[row][c0 + static_cast<int>(i % span)];
    }
    std::vector<const int*> rankRow(rows.size(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!src[i]) continue;
        const size_t d = std::find(distinct.begin(), distinct.end(), src[i]) - distinct.begin();
        // These pointers look into rankOf, which must not be resized from here on.
        rankRow[i] = rankOf.data() + d * span;
    }
    RankTree tree(static_cast<int>(sorted.size()));
    int count = 0;
    // Adding and removing go through the same skip or clamp, so each sample that entered is later
    // taken out again and count matches the tree. An edge sample that is clamped to repeatedly is
    // counted that many times.
    auto touch = [&](size_t i, int col, int delta) {
        if (skipOutside) {
            if (col < 0 || col >= width) return;
        } else {
            col = std::clamp(col, 0, width - 1);
        }
        tree.Add(rankRow[i][col - c0], delta);
        count += delta;
    };
    // Loads the full mask at column left; the loop below then moves it.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rankRow[i])
            for (int dx = rows[i].lo; dx <= rows[i].hi; ++dx) touch(i, left + dx, 1);
    for (int x = left; x < right; ++x) {
        if (x > left)
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!rankRow[i]) continue;
                // The old left end leaves and the new right end enters. For offsets -5 to 5,
                // moving from x = 10 to 11 drops column 5 and adds column 16.
                touch(i, x - 1 + rows[i].lo, -1);
                touch(i, x + rows[i].hi, 1);
            }
        emit(x, count, [&](int k) { return valueOf[tree.Find(k)]; });
    }
}
