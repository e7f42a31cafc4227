#include "DisplayRender.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "App.h"
#include "Dc.h"
#include "Gamma.h"
#include "MemoryDIB.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace {

// Rows handed to the workers between two progress steps.
constexpr int kBandRows = 64;
// Rows a worker takes at a time; a grab never spans two bands.
constexpr int kGrabRows = 8;
static_assert(kBandRows % kGrabRows == 0);
// Areas below this many pixels render on the calling thread: waking the workers costs more.
constexpr long long kParallelPixels = 1 << 16;

struct PlaneLevels {
    float lo, hi, k;        // single-precision snapshot for the direct mapping
    double low, range;      // the image's own levels for the gamma mapping
};

// Samples mapped a chunk at a time into byte buffers, so the mapping loops vectorise.
constexpr int kChunk = 256;

// Display values: 0 at or below the lower level (and for NaN), 255 at or above the upper level, else the
// truncated (v - lo) x k.
void MapDirect(const float* src, int n, const PlaneLevels& l, BYTE* out)
{
    const float lo = l.lo, hi = l.hi, k = l.k;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
        const float v = src[i];
        float d = (v - lo) * k;
        d = d < 255.0f ? d : 255.0f;
        d = v >= hi ? 255.0f : d;
        d = v > lo ? d : 0.0f;
        out[i] = static_cast<BYTE>(static_cast<int>(d));
    }
}

// Gamma-table entries: t = (v - lower level) / level range x 255 + 0.5 in double, held inside 0..255.
void MapIndex(const float* src, int n, const PlaneLevels& l, BYTE* out)
{
    const double low = l.low, range = l.range;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
        double t = (src[i] - low) / range * 255.0 + 0.5;
        t = t > 0.0 ? t : 0.0;
        t = t < 255.0 ? t : 255.0;
        out[i] = static_cast<BYTE>(static_cast<int>(t));
    }
}

struct RowJob {
    const CVelImage* image;
    CMemoryDIB* bitmap;
    int x0, x1;
    bool colour;
    PlaneLevels levels[3];
    BYTE lut[3][256];  // gamma entries + 0.5, truncated and held inside 0..255
};

template <int Bits, bool Colour, bool Gamma>
void RenderRow(const RowJob& job, int y)
{
    const float* planes[3] = {job.image->GetRowAdr(y, 0) + job.x0, nullptr, nullptr};
    if constexpr (Colour) {
        planes[1] = job.image->GetRowAdr(y, 1) + job.x0;
        planes[2] = job.image->GetRowAdr(y, 2) + job.x0;
    }
    const int n = job.x1 - job.x0;
    BYTE value[3][kChunk];
    for (int c0 = 0; c0 < n; c0 += kChunk) {
        const int m = std::min(kChunk, n - c0);
        for (int p = 0; p < (Colour ? 3 : 1); ++p) {
            if constexpr (Gamma)
                MapIndex(planes[p] + c0, m, job.levels[p], value[p]);
            else
                MapDirect(planes[p] + c0, m, job.levels[p], value[p]);
        }
        if constexpr (Gamma) {
            // A grey image looks its one value up in all three curves, so the gamma can tint it.
            const BYTE* index1 = Colour ? value[1] : value[0];
            const BYTE* index2 = Colour ? value[2] : value[0];
            for (int i = 0; i < m; ++i) {
                value[1][i] = job.lut[1][index1[i]];
                value[2][i] = job.lut[2][index2[i]];
            }
            for (int i = 0; i < m; ++i) value[0][i] = job.lut[0][value[0][i]];
        }
        const BYTE* r = value[0];
        const BYTE* g = Colour || Gamma ? value[1] : value[0];
        const BYTE* b = Colour || Gamma ? value[2] : value[0];
        const int x = job.x0 + c0;
        if constexpr (Bits == 8) {
            BYTE* out = job.bitmap->GetImageAdr8(x, y);
            for (int i = 0; i < m; ++i)
                out[i] = static_cast<BYTE>(Colour ? (r[i] >> 5) + 8 * (g[i] >> 5) + 64 * (b[i] >> 6) : r[i]);
        } else if constexpr (Bits == 16) {
            WORD* out = job.bitmap->GetImageAdr16(x, y);
            for (int i = 0; i < m; ++i) {
                const int lift = ((x + i + y) & 1) == 0 ? 4 : 0;  // 2 x 2 ordered dither
                const int rr = std::min(r[i] + lift, 255), gg = std::min(g[i] + lift, 255),
                          bb = std::min(b[i] + lift, 255);
                out[i] = static_cast<WORD>(((rr & 0xF8) << 7) | ((gg & 0xF8) << 2) | (bb >> 3));
            }
        } else if constexpr (Bits == 24) {
            BYTE* out = job.bitmap->GetImageAdr24(x, y);
            for (int i = 0; i < m; ++i) {
                out[3 * i] = b[i];
                out[3 * i + 1] = g[i];
                out[3 * i + 2] = r[i];
            }
        } else {
            // Blue, green, red; the fourth byte keeps what it held.
            auto* out = reinterpret_cast<std::uint32_t*>(job.bitmap->GetImageAdr32(x, y));
#pragma omp simd
            for (int i = 0; i < m; ++i)
                out[i] = (out[i] & 0xFF000000u) | (std::uint32_t{r[i]} << 16) | (std::uint32_t{g[i]} << 8) | b[i];
        }
    }
}

using RowFn = void (*)(const RowJob&, int);

template <int Bits>
RowFn PickRow(bool colour, bool gamma)
{
    if constexpr (Bits == 8) {
        return colour ? &RenderRow<8, true, false> : &RenderRow<8, false, false>;
    } else {
        if (colour) return gamma ? &RenderRow<Bits, true, true> : &RenderRow<Bits, true, false>;
        return gamma ? &RenderRow<Bits, false, true> : &RenderRow<Bits, false, false>;
    }
}

RowFn PickRow(int bits, bool colour, bool gamma)
{
    switch (bits) {
    case 8: return PickRow<8>(colour, gamma);
    case 16: return PickRow<16>(colour, gamma);
    case 24: return PickRow<24>(colour, gamma);
    case 32: return PickRow<32>(colour, gamma);
    default: return nullptr;
    }
}

// Renders the rows of area, band by band, with one progress step per band sent in order from the calling
// thread (a step does nothing when no progress is shown). The rows go to the work pool in small grabs, so
// no band waits for a thread to start and the render never waits for a worker the machine has not run:
// the calling thread takes rows too and, after each of its grabs and at the end, reports each band whose
// rows are all done. An Esc seen by the progress step is ignored: a display render always completes.
void RenderRows(CVelImage& image, const RowJob& job, RowFn row, const CRect& area)
{
    constexpr int bandRows = kBandRows;
    const int top = area.top;
    const int rows = area.Height();
    const int bands = (rows + bandRows - 1) / bandRows;
    const auto bandSize = [&](int band) { return std::min(bandRows, rows - band * bandRows); };
    const auto report = [&](int band) { image.ShowProgress(bandSize(band)); };

    if (static_cast<long long>(rows) * area.Width() < kParallelPixels) {
        for (int band = 0; band < bands; ++band) {
            for (int y = top + band * bandRows, end = y + bandSize(band); y < end; ++y) row(job, y);
            report(band);
        }
        return;
    }

    const std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[bands]);
    for (int band = 0; band < bands; ++band) done[band].store(0, std::memory_order_relaxed);
    int reported = 0;  // calling thread only
    const auto reportFinished = [&] {
        while (reported < bands && done[reported].load(std::memory_order_acquire) == bandSize(reported))
            report(reported++);
        return true;
    };
    PoolRun(
        rows, kGrabRows, PoolThreads(),
        [&](int first, int count, int) {
            for (int r = first; r < first + count; ++r) row(job, top + r);
            done[first / bandRows].fetch_add(count, std::memory_order_release);
        },
        [&](int) { return reportFinished(); });
    reportFinished();  // every grab is done once the run returns
}

}  // namespace

CRect RenderArea(const CRect* rect, int width, int height)
{
    if (!rect) return CRect(0, 0, width, height);
    return CRect(std::clamp<int>(rect->left, 0, std::max(width - 1, 0)),
                 std::clamp<int>(rect->top, 0, std::max(height - 1, 0)),
                 std::clamp<int>(rect->right, 0, width), std::clamp<int>(rect->bottom, 0, height));
}

void RenderDisplay(CVelImage& image, CMemoryDIB& bitmap, const CRect* rect, const RenderOptions& options)
{
    if (bitmap.IsEmpty() || image.IsEmpty()) return;
    const int width = std::min(bitmap.GetWidth(), image.GetWidth());
    const int height = std::min(bitmap.GetHeight(), image.GetHeight());
    const CRect area = RenderArea(rect, width, height);
    const int show = options.showProgress;

    std::optional<CWaitCursor> wait;
    if (show) wait.emplace();
    image.ShowProgressInit(show, options.caption ? options.caption : "", std::max<int>(area.Height(), 0));

    RowJob job{};
    job.image = &image;
    job.bitmap = &bitmap;
    job.x0 = area.left;
    job.x1 = area.right;
    job.colour = image.GetDimension() >= 3 && image.GetPlanes() >= 3;
    for (int p = 0; p < (job.colour ? 3 : 1); ++p) {
        PlaneLevels& l = job.levels[p];
        l.low = image.GetLevelMin(p);
        l.range = image.GetLevelRange(p);
        l.lo = static_cast<float>(l.low);
        l.hi = static_cast<float>(image.GetLevelMax(p));
        l.k = static_cast<float>(255.0 / l.range);
    }
    const int bits = bitmap.GetBitCount();
    const bool gamma = bits > 8 && options.gamma && options.gamma->Enable() == 1;
    if (gamma)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                job.lut[c][i] = static_cast<BYTE>(std::clamp(static_cast<int>(options.gamma->GetTable(c)[i] + 0.5), 0, 255));
    const RowFn row = PickRow(bits, job.colour, gamma);

    if (row && area.Width() > 0) RenderRows(image, job, row, area);
    image.ShowProgressEnd(nullptr);
}
