// Levels, statistics, calibration, mono/colour changes, block copies and alignment offsets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "FwException.h"
#include "ImgStrings.h"
#include "RowClones.h"
#include "RowSum.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace {

constexpr UINT IDS_HISTOGRAM = 6166;
constexpr UINT IDS_DARK = 6106;
constexpr UINT IDS_FLAT = 6105;
constexpr UINT IDS_PLANES = 6170;
constexpr UINT IDS_TO_COLOR = 6130;
constexpr UINT IDS_TO_GRAY = 6129;

}  // namespace

// The lanes of the vector sum are fixed at compile time, so the result is the same on every run and with
// any number of threads.
double ImgRowSum(const float* row, int n)
{
    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (int i = 0; i < n; ++i) sum += row[i];
    return sum;
}

int CVelImage::ForEachRow(int first, int last, const std::function<void(int)>& rowFn, int stopOnEsc)
{
    if (last <= first) return 1;
    if (!m_nProgressActive || m_nProgressDirect) {
        PoolFor(first, last, 16, rowFn, last - first > 32);
        return 1;
    }
    const int band = std::max(m_nProgressStep, 1);
    for (int b = first; b < last; b += band) {
        const int e = std::min(b + band, last);
        PoolFor(b, e, 16, rowFn, e - b > 32);
        int go = 1;
        for (int r = b; r < e; ++r) go &= ShowProgress(1);
        if (!go && stopOnEsc) return 0;
    }
    return 1;
}

// ------------------------------------------------------------------------------------------------ levels

void CVelImage::SetLevel(int plane, double minimum, double maximum)
{
    if (!IsColor() && plane < 0) plane = 0;
    if (plane >= 0) {
        CImage::SetLevel(plane, minimum, maximum);
        return;
    }
    // Plane -1 of a colour image: planes 1 and 2 move by the same fraction of their own range as plane 0.
    const double m0 = LevelMin(0);
    const double M0 = LevelMax(0);
    const double r0 = LevelRange(0);
    double oldMin[3], oldMax[3], oldRange[3];
    for (int i = 1; i < 3; ++i) {
        oldMin[i] = LevelMin(i);
        oldMax[i] = LevelMax(i);
        oldRange[i] = LevelRange(i);
    }
    CImage::SetLevel(0, minimum, maximum);
    for (int i = 1; i < 3; ++i) {
        if (r0 != 0.0) {
            const double v = (minimum - m0) / r0;
            const double w = (maximum - M0) / r0;
            CImage::SetLevel(i, oldMin[i] + v * oldRange[i], oldMax[i] + w * oldRange[i]);
        } else {
            // No range to take a fraction of: move by the same amounts instead of by infinity.
            CImage::SetLevel(i, oldMin[i] + (minimum - m0), oldMax[i] + (maximum - M0));
        }
    }
}

void CVelImage::CutOutOfLevel()
{
    const int width = GetWidth();
    for (int p = 0; p < GetPlanes(); ++p) {
        const float lo = static_cast<float>(LevelMin(p));
        const float hi = static_cast<float>(LevelMax(p));
        PoolFor(0, GetHeight(), 16, [&](int y) {
            float* row = GetRowAdr(y, p);
#pragma omp simd
            for (int x = 0; x < width; ++x) {
                const float v = row[x] < lo ? lo : row[x];
                row[x] = v > hi ? hi : v;
            }
        });
    }
}

// ------------------------------------------------------------------------------------------------ statistics

void CVelImage::CalcMinMax()
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (IsEmpty() || width <= 0 || height <= 0) return;
    struct RowExtremes {
        float minimum, maximum;
        int minX, maxX;
    };
    std::vector<RowExtremes> rows(static_cast<size_t>(height));
    for (int p = 0; p < std::min(GetPlanes(), 3); ++p) {
        PoolFor(0, height, 16, [&](int y) {
            const float* row = GetRowAdr(y, p);
            float lo = row[0], hi = row[0];
#pragma omp simd reduction(min : lo) reduction(max : hi)
            for (int x = 0; x < width; ++x) {
                const float v = row[x];
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
            // The last occurrence in the row, as a left-to-right scan with <= would leave it.
            int minX = width - 1, maxX = width - 1;
            while (row[minX] != lo) --minX;
            while (row[maxX] != hi) --maxX;
            rows[static_cast<size_t>(y)] = {lo, hi, minX, maxX};
        });
        RowExtremes best = rows[0];
        int minY = 0, maxY = 0;
        for (int y = 1; y < height; ++y) {
            const RowExtremes& r = rows[static_cast<size_t>(y)];
            if (r.minimum <= best.minimum) best.minimum = r.minimum, best.minX = r.minX, minY = y;
            if (r.maximum >= best.maximum) best.maximum = r.maximum, best.maxX = r.maxX, maxY = y;
        }
        m_dMinValue[p] = best.minimum;
        m_dMaxValue[p] = best.maximum;
        m_MinPos[p] = CPoint(best.minX, minY);
        m_MaxPos[p] = CPoint(best.maxX, maxY);
    }
}

double CVelImage::GetAvrGrayRaw(int plane) const
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (IsEmpty() || width <= 0 || height <= 0) return 0.0;
    plane = std::clamp(plane, 0, GetPlanes() - 1);
    std::vector<double> sums(static_cast<size_t>(height));
    PoolFor(0, height, 16, [&](int y) { sums[static_cast<size_t>(y)] = ImgRowSum(GetRowAdr(y, plane), width); });
    double sum = 0.0;
    for (double s : sums) sum += s;
    // The mean over every sample of the plane.
    return sum / (static_cast<double>(width) * height);
}

double CVelImage::GetAvrGray(int plane) const
{
    return GetAvrGrayRaw(plane) - LevelMin(plane);
}

double CVelImage::GetAvrGray256f(int plane) const
{
    return (GetAvrGrayRaw(plane) - LevelMin(plane)) / LevelRange(plane) * 255.0;
}

int CVelImage::GetHistGram(int* histogram, int bins, double low, double high, int plane, const CRect* rect,
                           int show, UINT captionId)
{
    if (!histogram || bins <= 0) return 0;
    std::fill(histogram, histogram + bins, 0);
    if (IsEmpty()) return 0;
    int left, rectTop, right, bottom;
    NormalizeRect(rect, left, rectTop, right, bottom);
    if (!IsColor() && plane < 0) plane = 0;
    const bool bright = plane < 0;
    if (!bright) plane = std::min(plane, GetPlanes() - 1);

    // In brightness mode low and high are taken into display units through plane 0's level.
    double lo = low, hi = high;
    if (bright) {
        lo = To256(low, 0);
        hi = To256(high, 0);
    }
    // With low equal to high the samples equal to both go to bin 0 instead of dividing by zero.
    const double span = hi - lo;

    const int rows = std::max(bottom - rectTop, 0);
    ShowProgressInit(show, captionId ? captionId : IDS_HISTOGRAM, rows);
    const double m[3] = {LevelMin(0), IsColor() ? LevelMin(1) : 0.0, IsColor() ? LevelMin(2) : 0.0};
    const double r[3] = {LevelRange(0), IsColor() ? LevelRange(1) : 1.0, IsColor() ? LevelRange(2) : 1.0};
    std::vector<std::vector<int>> bandTables;
    // Bin indices are computed a row at a time in a loop that vectorises (-1 for samples outside
    // low..high), then counted.
    const int n = std::max(right - left, 0);
    const double lastBin = bins - 1;
    auto countRow = [&](int y, int* table, int* index) {
        // Locals, so the compiler keeps them in registers across the stores to index.
        // Without a span every counted sample goes to bin 0.
        const double low0 = lo, high0 = hi, last = lastBin;
        const double nbins = span > 0.0 ? bins : 0.0;
        const double span0 = span > 0.0 ? span : 1.0;
        const int count = n;
        if (bright) {
            const float* rp = GetRowAdr(y, 0) + left;
            const float* gp = GetRowAdr(y, 1) + left;
            const float* bp = GetRowAdr(y, 2) + left;
            const double m0 = m[0], m1 = m[1], m2 = m[2], r0 = r[0], r1 = r[1], r2 = r[2];
#pragma omp simd
            for (int x = 0; x < count; ++x) {
                const double e = 0.299 * ((rp[x] - m0) / r0 * 255.0) + 0.587 * ((gp[x] - m1) / r1 * 255.0) +
                                 0.114 * ((bp[x] - m2) / r2 * 255.0);
                double b = (e - low0) / span0 * nbins;
                b = b < 0.0 ? 0.0 : b;
                b = b > last ? last : b;
                // One conversion and plain selects: the loop has no branch and vectorises.
                int bin = static_cast<int>(b);
                bin = e < low0 ? -1 : bin;
                bin = e > high0 ? -1 : bin;
                index[x] = bin;
            }
        } else {
            const float* row = GetRowAdr(y, plane) + left;
#pragma omp simd
            for (int x = 0; x < count; ++x) {
                const double v = row[x];
                double b = nbins * (v - low0) / span0;
                b = b < 0.0 ? 0.0 : b;
                b = b > last ? last : b;
                int bin = static_cast<int>(b);
                bin = v < low0 ? -1 : bin;
                bin = v > high0 ? -1 : bin;
                index[x] = bin;
            }
        }
        for (int x = 0; x < count; ++x)
            if (index[x] >= 0) table[index[x]]++;
    };
    if (rows > 0 && right > left) {
        // Rows are split into fixed chunks, each counted into its own table; the tables are added
        // afterwards (integer counts, so the result does not depend on the threads).
        const int chunk = 64;
        const int chunks = (rows + chunk - 1) / chunk;
        bandTables.assign(static_cast<size_t>(chunks), std::vector<int>());
        auto runChunks = [&](int c0, int c1) {
            PoolFor(c0, c1, 1, [&](int c) {
                auto& table = bandTables[static_cast<size_t>(c)];
                table.assign(static_cast<size_t>(bins), 0);
                std::vector<int> index(static_cast<size_t>(n));
                const int y1 = std::min(rectTop + (c + 1) * chunk, bottom);
                for (int y = rectTop + c * chunk; y < y1; ++y) countRow(y, table.data(), index.data());
            }, c1 - c0 > 1);
        };
        if (!IsProgressActive()) {
            runChunks(0, chunks);
        } else {
            // Progress after each group of chunks, one count per row as the rows are done.
            const int group = std::max(1, std::max(m_nProgressStep, 1) / chunk);
            for (int c = 0; c < chunks; c += group) {
                const int c1 = std::min(c + group, chunks);
                runChunks(c, c1);
                const int doneRows = std::min(rectTop + c1 * chunk, bottom) - (rectTop + c * chunk);
                for (int i = 0; i < doneRows; ++i) ShowProgress(1);
            }
        }
        for (const auto& table : bandTables)
            for (int i = 0; i < bins; ++i) histogram[i] += table[static_cast<size_t>(i)];
    }
    ShowProgressEnd(nullptr);
    return static_cast<int>(static_cast<long long>(GetWidth()) * GetHeight() / bins * 2);
}

// ------------------------------------------------------------------------------------------------ calibration

int CVelImage::DarkClbrtn(const CVelImage* dark, int show)
{
    if (!dark || dark->IsEmpty() || IsEmpty() || dark->GetWidth() < GetWidth() || dark->GetHeight() < GetHeight())
        return 0;
    return DarkFlatClbrtn(dark, nullptr, 0.0f, show);
}

int CVelImage::FlatClbrtn(const CVelImage* flat, int show)
{
    if (!flat || flat->IsEmpty() || IsEmpty() || flat->GetWidth() < GetWidth() || flat->GetHeight() < GetHeight())
        return 0;
    return DarkFlatClbrtn(nullptr, flat, static_cast<float>(flat->GetAvrGrayRaw(0)), show);
}

namespace {

// The calibration of one row: the dark subtracted (clipped at 0), then the flat divided in where it is
// above 0, scaled by the flat's mean. Each sample on its own, so every vector width gives the same values.
SKYDECK_ROW_CLONES void DarkRow(float* row, const float* d, int n)
{
#pragma omp simd
    for (int x = 0; x < n; ++x) {
        const float v = row[x] - d[x];
        row[x] = v > 0.0f ? v : 0.0f;
    }
}

// The flat divided in where it is above 0: the quotient is formed everywhere (by 1 where the flat is not
// above 0) and kept only where it applies, so the loop runs in vector registers. The compiler may form
// it everywhere only when told that a division it would otherwise skip has no side effect to keep.
#if defined(__GNUC__) && !defined(__clang__)
#define FLAT_ROW_DIVIDES __attribute__((optimize("no-trapping-math")))
#else
#define FLAT_ROW_DIVIDES
#endif
FLAT_ROW_DIVIDES inline float FlatSample(float v, float f, float mean)
{
    const bool divides = f > 0.0f;
    const float quotient = mean * v / (divides ? f : 1.0f);
    return divides ? quotient : v;
}

SKYDECK_ROW_CLONES FLAT_ROW_DIVIDES void FlatRow(float* row, const float* f, float mean, int n)
{
#pragma omp simd
    for (int x = 0; x < n; ++x) row[x] = FlatSample(row[x], f[x], mean);
}

SKYDECK_ROW_CLONES FLAT_ROW_DIVIDES void DarkFlatRow(float* row, const float* d, const float* f, float mean, int n)
{
#pragma omp simd
    for (int x = 0; x < n; ++x) {
        const float v = row[x] - d[x];
        row[x] = FlatSample(v > 0.0f ? v : 0.0f, f[x], mean);
    }
}

}  // namespace

int CVelImage::DarkFlatClbrtn(const CVelImage* dark, const CVelImage* flat, float flatMean, int show)
{
    if (IsEmpty() || (!dark && !flat)) return 0;
    if (dark && (dark->IsEmpty() || dark->GetWidth() < GetWidth() || dark->GetHeight() < GetHeight())) return 0;
    if (flat && (flat->IsEmpty() || flat->GetWidth() < GetWidth() || flat->GetHeight() < GetHeight())) return 0;
    const int width = GetWidth();
    const int height = GetHeight();
    const int planes = GetPlanes();
    ShowProgressInit(show, dark ? IDS_DARK : IDS_FLAT, height * planes);
    // One pass over every row of every plane on all cores; the progress moves on the calling thread as
    // the rows are done.
    const auto rows = [&](int first, int count, int) {
        for (int k = first; k < first + count; ++k) {
            const int p = k / height;
            const int y = k % height;
            float* row = GetRowAdr(y, p);
            const float* d = dark ? dark->GetRowAdr(y, dark->IsColor() ? std::min(p, dark->GetPlanes() - 1) : 0)
                                  : nullptr;
            const float* f = flat ? flat->GetRowAdr(y, flat->IsColor() ? std::min(p, flat->GetPlanes() - 1) : 0)
                                  : nullptr;
            if (d && f) DarkFlatRow(row, d, f, flatMean, width);
            else if (d) DarkRow(row, d, width);
            else FlatRow(row, f, flatMean, width);
        }
    };
    const int total = height * planes;
    const int threads = total > 32 ? PoolThreads() : 1;
    if (IsProgressActive() && !m_nProgressDirect) {
        int reported = 0;
        PoolRun(total, 16, threads, rows, [&](int done) {
            ShowProgress(done - reported);
            reported = done;
            return true;
        });
    } else {
        PoolRun(total, 16, threads, rows);
    }
    ShowProgressEnd(nullptr);
    return 1;
}

// ------------------------------------------------------------------------------------------------ mono and colour

int CVelImage::ToColor()
{
    if (IsColor()) return 1;
    const double lo = LevelMin(0), hi = LevelMax(0);
    const CString caption = ImgLoadString(IDS_PLANES);
    if (!ChangePlanes(3, m_hProgressWnd, caption)) return 0;
    for (int p = 0; p < 3; ++p) CImage::SetLevel(p, lo, hi);
    return 1;
}

int CVelImage::ToGray()
{
    if (!IsColor()) return 1;
    const double lo = LevelMin(0), hi = LevelMax(0);
    const CString caption = ImgLoadString(IDS_PLANES);
    if (!ChangePlanes(1, m_hProgressWnd, caption)) return 0;
    CImage::SetLevel(0, lo, hi);
    return 1;
}

int CVelImage::ToColor(const CVelImage* source, int show)
{
    if (IsColor()) return 1;
    // The image itself as source: its new planes are already copies of plane 0.
    if (source == this) return ToColor();
    if (!source || source->IsEmpty() || source->GetWidth() < GetWidth() || source->GetHeight() < GetHeight())
        return 0;
    if (!ToColor()) return 0;
    const int width = GetWidth();
    ShowProgressInit(show, IDS_TO_COLOR, GetHeight());
    const bool colourSource = source->IsColor();
    ForEachRow(0, GetHeight(), [&](int y) {
        for (int p = 0; p < 3; ++p)
            std::memcpy(GetRowAdr(y, p), source->GetRowAdr(y, colourSource ? p : 0), sizeof(float) * width);
    });
    ShowProgressEnd(nullptr);
    return 1;
}

int CVelImage::ToGray(const CVelImage* source, int show)
{
    if (!IsColor()) return 1;
    if (source == this) {
        // The planes are about to go: take the brightness from a copy.
        std::unique_ptr<CVelImage> copy;
        try {
            copy = std::make_unique<CVelImage>(*this, nullptr, nullptr);
        } catch (CMemoryException* e) {
            e->Delete();
            return 0;
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return ToGray(copy.get(), show);
    }
    if (!source || !source->IsColor() || source->GetWidth() < GetWidth() || source->GetHeight() < GetHeight())
        return 0;
    if (!ToGray()) return 0;
    const int width = GetWidth();
    double sm[3], sr[3];
    for (int p = 0; p < 3; ++p) sm[p] = source->LevelMin(p), sr[p] = source->LevelRange(p);
    const double m0 = LevelMin(0), r0 = LevelRange(0);
    ShowProgressInit(show, IDS_TO_GRAY, GetHeight());
    ForEachRow(0, GetHeight(), [&](int y) {
        const float* rp = source->GetRowAdr(y, 0);
        const float* gp = source->GetRowAdr(y, 1);
        const float* bp = source->GetRowAdr(y, 2);
        float* out = GetRowAdr(y, 0);
        for (int x = 0; x < width; ++x) {
            const double e = 0.299 * ((rp[x] - sm[0]) / sr[0] * 255.0) + 0.587 * ((gp[x] - sm[1]) / sr[1] * 255.0) +
                             0.114 * ((bp[x] - sm[2]) / sr[2] * 255.0);
            out[x] = static_cast<float>(e * r0 / 255.0 + m0);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}

// ------------------------------------------------------------------------------------------------ copying and moving

void CVelImage::PixelBlt(int x, int y, int width, int height, const CVelImage* source, int sourceX, int sourceY,
                         int mapLevels)
{
    if (!source || source->GetPlanes() != GetPlanes() || IsEmpty() || source->IsEmpty()) return;
    x = std::clamp(x, 0, GetWidth());
    y = std::clamp(y, 0, GetHeight());
    sourceX = std::clamp(sourceX, 0, source->GetWidth());
    sourceY = std::clamp(sourceY, 0, source->GetHeight());
    width = std::max(0, std::min({width, GetWidth() - x, source->GetWidth() - sourceX}));
    height = std::max(0, std::min({height, GetHeight() - y, source->GetHeight() - sourceY}));
    if (width == 0 || height == 0) return;
    // A block copied within one image may overlap itself: go bottom-up when it moves down.
    const bool up = source == this && y > sourceY;
    for (int p = 0; p < GetPlanes(); ++p) {
        const double sm = source->LevelMin(p), sr = source->LevelRange(p);
        const double dm = LevelMin(p), dr = LevelRange(p);
        for (int i = 0; i < height; ++i) {
            const int row = up ? height - 1 - i : i;
            const float* s = source->GetImageAdr(sourceX, sourceY + row, p, 1, nullptr);
            float* d = GetImageAdr(x, y + row, p, 0, nullptr);
            if (!mapLevels) {
                std::memmove(d, s, sizeof(float) * width);
            } else {
                std::vector<float> tmp(s, s + width);
                for (int k = 0; k < width; ++k)
                    d[k] = static_cast<float>((tmp[k] - sm) / sr * 255.0 * dr / 255.0 + dm);
            }
        }
    }
}

void CVelImage::LiftUp(int rows)
{
    const int height = GetHeight();
    if (IsEmpty() || rows <= 0 || rows >= height) return;
    const size_t bytes = sizeof(float) * static_cast<size_t>(GetWidth()) * (height - rows);
    for (int p = 0; p < GetPlanes(); ++p) std::memmove(GetRowAdr(0, p), GetRowAdr(rows, p), bytes);
}

void CVelImage::NormalizeRect(const CRect* rect, int& left, int& top, int& right, int& bottom) const
{
    if (!rect) {
        left = 0, top = 0, right = GetWidth(), bottom = GetHeight();
        return;
    }
    left = std::clamp<int>(rect->left, 0, GetWidth());
    right = std::clamp<int>(rect->right, 0, GetWidth());
    top = std::clamp<int>(rect->top, 0, GetHeight());
    bottom = std::clamp<int>(rect->bottom, 0, GetHeight());
}

// ------------------------------------------------------------------------------------------------ alignment

int CVelImage::GetFitPrm(CVelImage* reference, double& dx, double& dy, double& angle) const
{
    dx = dy = angle = 0.0;
    if (!reference) return 0;
    if (!reference->IsValidStdCtr()) reference->SetStdCtr(reference->GetWidth() / 2, reference->GetHeight() / 2);
    if (!IsValidStdPt(0) || !reference->IsValidStdPt(0)) return 0;
    const CfPoint a0 = GetStdPt(0), b0 = reference->GetStdPt(0);
    dx = a0.fx - b0.fx;
    dy = a0.fy - b0.fy;
    if (!IsValidStdPt(1) || !reference->IsValidStdPt(1)) return 1;
    const CfPoint a1 = GetStdPt(1), b1 = reference->GetStdPt(1);
    if ((a0.x == a1.x && a0.y == a1.y) || (b0.x == b1.x && b0.y == b1.y)) return 1;
    // Rows grow downward, so the y difference is negated to get the angle as seen on screen.
    const double a = std::atan2(-static_cast<double>(a0.y - a1.y), static_cast<double>(a0.x - a1.x));
    const double b = std::atan2(-static_cast<double>(b0.y - b1.y), static_cast<double>(b0.x - b1.x));
    angle = std::floor((b - a) * 57.29577950560105 * 10.0) * 0.1;
    return 2;
}

int CVelImage::GetFitPrm(CVelImage* reference, double& dx, double& dy, double& angle, double addX, double addY,
                         double addAngle) const
{
    const int result = GetFitPrm(reference, dx, dy, angle);
    if (result == 1 || result == 2) {
        dx += addX;
        dy += addY;
        if (result == 2) angle += addAngle;
    }
    return result;
}
