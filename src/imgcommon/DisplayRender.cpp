#include "DisplayRender.h"

#include <algorithm>
#include <optional>

#include "App.h"
#include "Dc.h"
#include "Gamma.h"
#include "MemoryDIB.h"
#include "VelImage.h"

namespace {

// Rows handed to the workers between two progress steps.
constexpr int kBandRows = 64;
// Areas below this many pixels render on the calling thread: waking the workers costs more.
constexpr long long kParallelPixels = 1 << 16;

struct PlaneLevels {
    float lo, hi, k;        // single-precision snapshot for the direct mapping
    double low, range;      // the image's own levels for the gamma mapping
};

inline int Direct(float v, const PlaneLevels& l)
{
    if (!(v > l.lo)) return 0;  // NaN lands here too
    if (v >= l.hi) return 255;
    const int value = static_cast<int>((v - l.lo) * l.k);
    return value > 255 ? 255 : value;
}

inline int Corrected(float v, const PlaneLevels& l, const double* table)
{
    double t = (v - l.low) / l.range * 255.0 + 0.5;
    if (!(t > 0)) t = 0;
    if (t > 255) t = 255;
    return static_cast<int>(table[static_cast<int>(t)] + 0.5);
}

struct RowJob {
    const CVelImage* image;
    CMemoryDIB* bitmap;
    int x0, x1;
    bool colour;
    PlaneLevels levels[3];
    const double* tables[3];  // null: no gamma
};

template <int Bits, bool Colour, bool Gamma>
void RenderRow(const RowJob& job, int y)
{
    const float* p0 = job.image->GetRowAdr(y, 0) + job.x0;
    const float* p1 = Colour ? job.image->GetRowAdr(y, 1) + job.x0 : p0;
    const float* p2 = Colour ? job.image->GetRowAdr(y, 2) + job.x0 : p0;
    const PlaneLevels& l0 = job.levels[0];
    const PlaneLevels& l1 = Colour ? job.levels[1] : job.levels[0];
    const PlaneLevels& l2 = Colour ? job.levels[2] : job.levels[0];
    const int n = job.x1 - job.x0;
    BYTE* out8 = nullptr;
    WORD* out16 = nullptr;
    if constexpr (Bits == 8) out8 = job.bitmap->GetImageAdr8(job.x0, y);
    if constexpr (Bits == 16) out16 = job.bitmap->GetImageAdr16(job.x0, y);
    if constexpr (Bits == 24) out8 = job.bitmap->GetImageAdr24(job.x0, y);
    if constexpr (Bits == 32) out8 = job.bitmap->GetImageAdr32(job.x0, y);
    for (int i = 0; i < n; ++i) {
        int r, g, b;
        if constexpr (Gamma) {
            r = Corrected(p0[i], l0, job.tables[0]);
            g = Corrected(p1[i], l1, job.tables[1]);
            b = Corrected(p2[i], l2, job.tables[2]);
        } else {
            r = Direct(p0[i], l0);
            g = Colour ? Direct(p1[i], l1) : r;
            b = Colour ? Direct(p2[i], l2) : r;
        }
        if constexpr (Bits == 8) {
            out8[i] = static_cast<BYTE>(Colour ? (r >> 5) + 8 * (g >> 5) + 64 * (b >> 6) : r);
        } else if constexpr (Bits == 16) {
            if (((job.x0 + i + y) & 1) == 0) {
                r = std::min(r + 4, 255);
                g = std::min(g + 4, 255);
                b = std::min(b + 4, 255);
            }
            out16[i] = static_cast<WORD>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
        } else {
            BYTE* px = out8 + i * (Bits / 8);
            px[0] = static_cast<BYTE>(b);
            px[1] = static_cast<BYTE>(g);
            px[2] = static_cast<BYTE>(r);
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
    for (int c = 0; c < 3; ++c) job.tables[c] = gamma ? options.gamma->GetTable(c) : nullptr;
    const RowFn row = PickRow(bits, job.colour, gamma);

    if (row && area.Width() > 0) {
        const int step = show ? kBandRows : area.Height();
        for (int band = area.top; band < area.bottom; band += step) {
            const int end = std::min<int>(band + step, area.bottom);
            const bool parallel = static_cast<long long>(end - band) * area.Width() >= kParallelPixels;
#pragma omp parallel for schedule(static) if (parallel)
            for (int y = band; y < end; ++y) row(job, y);
            image.ShowProgress(end - band);  // an Esc here is ignored: a display render always completes
        }
    }
    image.ShowProgressEnd(nullptr);
}
