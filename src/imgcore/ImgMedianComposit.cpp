#include "ImgMedianComposit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "WorkPool.h"
#include "ImgOpSupport.h"
#include "ImgRowBand.h"
#include "LaneSort.h"

namespace {
constexpr UINT IDS_MEDIAN_COMPOSITE = 6141;
// Rows composed together once a stack is seen going down the rows: up to 128 (few waits for the threads
// per stack), fewer for wide images so that the block stays near 4 MB, at least 32.
constexpr int kBlockRows = 128, kFewestBlockRows = 32;
constexpr long kBlockSamples = 1L << 20;
// Columns one task samples and reduces (a multiple of the widest lane count, 16).
constexpr int kTile = 256;
// Samples worth spreading over threads; a single short row stays on the calling thread.
constexpr long kParallelSamples = 262144;
// Stacks up to this many images go through the lane sort; deeper ones select per pixel.
constexpr int kNetworkLimit = 32;

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The median as a full ascending sort would put it at n / 2, of the valid samples in storing order.
float SelectMedian(const float* values, const unsigned char* valid, int count, int stride, double* scratch)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (valid[static_cast<size_t>(i) * stride]) scratch[static_cast<size_t>(n++)] = values[static_cast<size_t>(i) * stride];
    if (n == 0) return 0.0f;
    if (n == 1) return static_cast<float>(scratch[0]);
    std::nth_element(scratch, scratch + n / 2, scratch + n);
    return static_cast<float>(scratch[static_cast<size_t>(n / 2)]);
}

// The comparators of lanesort::Sort<n> in its order, as (lower, upper) element pairs: written out as
// straight-line code below, so that the elements stay in registers (the loops of Sort stay loops at this
// optimisation level, with the elements in memory).
template <int n>
constexpr int kComparators = [] {
    int count = 0;
    for (int k = 2; k <= n; k <<= 1)
        for (int j = k >> 1; j > 0; j >>= 1) count += n / 2;
    return count;
}();

template <int n>
constexpr std::array<std::pair<int, int>, kComparators<n>> kNetwork = [] {
    std::array<std::pair<int, int>, kComparators<n>> pairs{};
    int at = 0;
    for (int k = 2; k <= n; k <<= 1)
        for (int j = k >> 1; j > 0; j >>= 1)
            for (int i = 0; i < n; ++i) {
                const int l = i ^ j;
                if (l <= i) continue;
                pairs[at++] = (i & k) == 0 ? std::pair<int, int>(i, l) : std::pair<int, int>(l, i);
            }
    return pairs;
}();

template <int n, class V, size_t... c>
[[gnu::always_inline]] inline void SortUnrolled(V* v, std::index_sequence<c...>)
{
    (lanesort::Exchange(v[kNetwork<n>[c].first], v[kNetwork<n>[c].second]), ...);
}

// Sorts v[0 .. n - 1] ascending in every lane, as lanesort::Sort<n> does.
template <int n, class V>
[[gnu::always_inline]] inline void Sort(V* v)
{
    SortUnrolled<n>(v, std::make_index_sequence<kComparators<n>>());
}

// Counts the valid samples of one image's tile into counts and puts +inf in place of the others; true
// when a sample is NaN.
SKYDECK_ROW_CLONES bool CountAndKey(float* values, const unsigned char* valid, int n, int* counts)
{
    using lanesort::LaneKeys;
    using lanesort::Lanes;
    typedef unsigned char Flags __attribute__((vector_size(lanesort::kLanes)));
    const float inf = std::numeric_limits<float>::infinity();
    const Lanes infs = Lanes{inf, inf, inf, inf, inf, inf, inf, inf};
    LaneKeys nans = LaneKeys{};
    int x = 0;
    for (; x + lanesort::kLanes <= n; x += lanesort::kLanes) {
        Lanes v;
        LaneKeys c;
        Flags f;
        lanesort::Load(v, values + x);
        lanesort::Load(c, counts + x);
        __builtin_memcpy(&f, valid + x, sizeof f);
        const LaneKeys ok = __builtin_convertvector(f, LaneKeys);
        nans |= v != v;
        lanesort::Put(counts + x, c + ok);
        lanesort::Put(values + x, ok != 0 ? v : infs);
    }
    bool nan = false;
    for (int l = 0; l < lanesort::kLanes; ++l) nan |= nans[l] != 0;
    for (; x < n; ++x) {
        counts[x] += valid[x];
        nan |= values[x] != values[x];
        values[x] = valid[x] ? values[x] : inf;
    }
    return nan;
}

template <int n>
SKYDECK_ROW_CLONES void NetworkMedians(const float* keys, const int* counts, int count, int width, float* out)
{
    using lanesort::Lanes;
    for (int x = 0; x < width; x += lanesort::kLanes) {
        Lanes v[n];
        for (int i = 0; i < count; ++i) lanesort::Load(v[i], keys + static_cast<size_t>(i) * kTile + x);
        const float inf = std::numeric_limits<float>::infinity();
        for (int i = count; i < n; ++i) v[i] = Lanes{inf, inf, inf, inf, inf, inf, inf, inf};
        Sort<n>(v);
        alignas(32) float sorted[n][lanesort::kLanes];
        for (int i = 0; i < n; ++i) lanesort::Put(sorted[i], v[i]);
        for (int l = 0; l < lanesort::kLanes && x + l < width; ++l) {
            const int c = counts[x + l];
            out[x + l] = c == 0 ? 0.0f : sorted[c / 2][l];
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MEDIAN_WIDE 1
// NetworkMedians sixteen pixels at a time on the 512-bit unit (the whole namespace is built for it).
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
namespace wide {

typedef float Lanes16 __attribute__((vector_size(64)));

template <int n>
void NetworkMedians(const float* keys, const int* counts, int count, int width, float* out)
{
    constexpr int kWide = 16;
    const float inf = std::numeric_limits<float>::infinity();
    const Lanes16 infs = Lanes16{} + inf;
    for (int x = 0; x < width; x += kWide) {
        Lanes16 v[n];
        for (int i = 0; i < count; ++i) lanesort::Load(v[i], keys + static_cast<size_t>(i) * kTile + x);
        for (int i = count; i < n; ++i) v[i] = infs;
        Sort<n>(v);
        alignas(64) float sorted[n][kWide];
        for (int i = 0; i < n; ++i) lanesort::Put(sorted[i], v[i]);
        for (int l = 0; l < kWide && x + l < width; ++l) {
            const int c = counts[x + l];
            out[x + l] = c == 0 ? 0.0f : sorted[c / 2][l];
        }
    }
}

}  // namespace wide
#pragma GCC pop_options
#endif

using NetworkFn = void (*)(const float*, const int*, int, int, float*);

NetworkFn NetworkFor(int count)
{
#ifdef MEDIAN_WIDE
    static const bool wideUnit = __builtin_cpu_supports("x86-64-v4");
    if (wideUnit) {
        if (count <= 2) return wide::NetworkMedians<2>;
        if (count <= 4) return wide::NetworkMedians<4>;
        if (count <= 8) return wide::NetworkMedians<8>;
        if (count <= 16) return wide::NetworkMedians<16>;
        return wide::NetworkMedians<32>;
    }
#endif
    if (count <= 2) return NetworkMedians<2>;
    if (count <= 4) return NetworkMedians<4>;
    if (count <= 8) return NetworkMedians<8>;
    if (count <= 16) return NetworkMedians<16>;
    return NetworkMedians<32>;
}

}  // namespace

bool CImgMedianComposit::Entry::operator==(const Entry& other) const
{
    return image == other.image && band == other.band && bandFirst == other.bandFirst && lastRow == other.lastRow &&
           rowOffset == other.rowOffset && SameBits(dx, other.dx) &&
           SameBits(dy, other.dy) && SameBits(sine, other.sine) && SameBits(cosine, other.cosine) &&
           SameBits(centreX, other.centreX) && SameBits(centreY, other.centreY);
}

CImgMedianComposit::CImgMedianComposit(CVelImage* target) : m_pTarget(target)
{
    if (m_pTarget) m_pTarget->ShowProgressInit(1, IDS_MEDIAN_COMPOSITE, m_pTarget->GetHeight());
}

CImgMedianComposit::~CImgMedianComposit()
{
    if (m_pTarget) m_pTarget->ShowProgressEnd(nullptr);
}

void CImgMedianComposit::Store(const CVelImage* image, int row, double dx, double dy, double angle)
{
    if (!m_pTarget || m_pTarget->IsEmpty() || !image) return;
    const double radians = angle * imgop::kDegToRad;
    Entry entry;
    entry.image = image;
    entry.rowOffset = row;
    entry.dx = dx;
    entry.dy = dy;
    entry.sine = std::sin(radians);
    entry.cosine = std::cos(radians);
    // The rotation turns about the image's reference centre, which the caller may move between rows.
    const CfPoint centre = image->GetStdCtr();
    entry.centreX = centre.fx;
    entry.centreY = centre.fy;
    m_Stored.push_back(entry);
    m_nCurrentRow = row;
}

void CImgMedianComposit::StoreBand(const CImgRowBand* band, int row, double dx, double dy, double angle, int lastRow)
{
    const size_t before = m_Stored.size();
    Store(band, row, dx, dy, angle);
    if (m_Stored.size() == before) return;
    Entry& entry = m_Stored.back();
    entry.band = band;
    entry.bandFirst = band->GetFirstRow();
    entry.lastRow = lastRow;
}

void CImgMedianComposit::ComputeBlock(int first, int rows)
{
    const int width = m_pTarget->GetWidth();
    const int planes = m_pTarget->GetPlanes();
    const int count = static_cast<int>(m_BlockEntries.size());
    const int depth = std::max(count, 1);
    const int tiles = (width + kTile - 1) / kTile;
    const int tasks = rows * planes * tiles;
    m_Block.resize(static_cast<size_t>(rows) * planes * width);
    const bool network = count <= kNetworkLimit;
    const NetworkFn medians = network ? NetworkFor(count) : nullptr;
    const long samples = static_cast<long>(rows) * planes * width * depth;
    // The line scheduler does not wait for threads the machine has not run yet, which matters for the
    // many short passes of a stack on a busy machine.
    const int threads = samples >= kParallelSamples ? PoolThreads() : 1;
    // Per thread: the samples of one tile for every image (invalid ones as +inf for the network), their
    // flags, the number of valid samples per column and the per-pixel selection's buffer.
    const size_t perThread = static_cast<size_t>(depth) * kTile;
    m_Keys.resize(perThread * threads);
    m_Valid.resize(perThread * threads);
    m_Counts.resize(static_cast<size_t>(kTile) * threads);
    m_Scratch.resize(static_cast<size_t>(depth) * threads);
    PoolRun(tasks, 1, threads, [&](int firstTask, int taskCount, int thread) {
        float* keys = m_Keys.data() + perThread * thread;
        unsigned char* valid = m_Valid.data() + perThread * thread;
        int* counts = m_Counts.data() + static_cast<size_t>(kTile) * thread;
        double* scratch = m_Scratch.data() + static_cast<size_t>(depth) * thread;
        for (int task = firstTask; task < firstTask + taskCount; ++task) {
            const int tile = task % tiles;
            const int p = task / tiles % planes;
            const int r = task / tiles / planes;
            const int x0 = tile * kTile;
            const int n = std::min(kTile, width - x0);
            float* out = m_Block.data() + (static_cast<size_t>(r) * planes + p) * width + x0;
            std::fill(counts, counts + n, 0);
            bool unordered = false;
            for (int i = 0; i < count; ++i) {
                const Entry& e = m_BlockEntries[static_cast<size_t>(i)];
                float* v = keys + static_cast<size_t>(i) * kTile;
                unsigned char* ok = valid + static_cast<size_t>(i) * kTile;
                if (e.band)
                    e.band->GetRowGrayRaw(x0, n, first + r + e.rowOffset, e.dx, e.dy, e.sine, e.cosine, p, v, ok);
                else
                    e.image->GetRowGrayRaw(x0, n, first + r + e.rowOffset, e.dx, e.dy, e.sine, e.cosine, p, v, ok);
                // The network's key of a sample the image did not cover: above every value (the
                // per-pixel selection reads the flags instead).
                unordered |= CountAndKey(v, ok, n, counts);
            }
            if (network && !unordered) {
                medians(keys, counts, count, n, out);
            } else {
                // Deep stacks, and samples that do not order (NaN), take the per-pixel selection.
                for (int x = 0; x < n; ++x) out[x] = SelectMedian(keys + x, valid + x, count, kTile, scratch);
            }
        }
    });
}

void CImgMedianComposit::Calc()
{
    const int row = m_nCurrentRow;
    if (m_pTarget && !m_pTarget->IsEmpty() && row >= 0 && row < m_pTarget->GetHeight()) {
        for (Entry& e : m_Stored) e.rowOffset -= row;
        const bool inBlock = row >= m_nBlockFirst && row < m_nBlockFirst + m_nBlockRows && m_Stored == m_BlockEntries;
        if (!inBlock) {
            const bool goingDown = m_nPreviousRow == row - 1 && m_Stored == m_Previous;
            m_BlockEntries = m_Stored;
            m_nBlockFirst = row;
            // A block never reaches past the rows that every stored band serves.
            int served = m_pTarget->GetHeight() - row;
            for (const Entry& e : m_Stored)
                if (e.lastRow != INT_MAX) served = std::min(served, std::max(1, e.lastRow - row + 1));
            const long rowSamples = static_cast<long>(m_pTarget->GetWidth()) * m_pTarget->GetPlanes();
            const int rows = static_cast<int>(std::clamp<long>(kBlockSamples / rowSamples, kFewestBlockRows, kBlockRows));
            m_nBlockRows = goingDown ? std::min(rows, served) : 1;
            ComputeBlock(m_nBlockFirst, m_nBlockRows);
        }
        const int width = m_pTarget->GetWidth();
        const int planes = m_pTarget->GetPlanes();
        for (int p = 0; p < planes; ++p)
            std::copy_n(m_Block.data() + (static_cast<size_t>(row - m_nBlockFirst) * planes + p) * width, width,
                        m_pTarget->GetRowAdr(row, p));
        m_Previous.swap(m_Stored);
        m_nPreviousRow = row;
    }
    m_Stored.clear();
    if (m_pTarget) m_pTarget->ShowProgress(1);
}
