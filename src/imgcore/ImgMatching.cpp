#include "ImgMatching.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr UINT IDS_MATCHING = 6152;
constexpr double kNoOverlap = 3.402823466e38;  // the largest float: never wins
// A single evaluation with at least this many overlap rows sums its rows in parallel.
constexpr int kParallelRows = 64;
// The search evaluates its offsets side by side in batches of at least this many.
constexpr int kBatch = 32;

struct Offset {
    double x, y;
};

// Mean squared difference of reference and gain x template with the template's top-left pixel at
// (x, y). Every row's sum is kept and the rows are added in order, so the value is the same whether the
// rows ran in parallel or not.
template <typename Templ>
double MeanSquare(const CVelImage& ref, const CVelImage& templ, double x, double y, const double* gains,
                  bool parallel, Templ templateValue)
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
#pragma omp parallel for schedule(static) if (parallel && r1 - r0 >= kParallelRows)
        for (int r = r0; r < r1; ++r) {
            const float* in = ref.GetRowAdr(r, p);
            double row = 0.0;
            for (int c = c0; c < c1; ++c) {
                const double d = in[c] - gain * templateValue(c, r, p);
                row += d * d;
            }
            rows[static_cast<size_t>(r - r0)] = row;
        }
        for (const double row : rows) total += row;
    }
    return total / (static_cast<double>(c1 - c0) * (r1 - r0) * planes);
}

double WholeValue(const CVelImage& ref, const CVelImage& templ, int x, int y, const double* gains, bool parallel)
{
    return MeanSquare(ref, templ, x, y, gains, parallel,
                      [&](int c, int r, int p) { return templ.GetRowAdr(r - y, p)[c - x]; });
}

double FractionalValue(const CVelImage& ref, const CVelImage& templ, double x, double y, const double* gains,
                       bool parallel)
{
    return MeanSquare(ref, templ, x, y, gains, parallel,
                      [&](int c, int r, int p) { return templ.GetPixelGrayRaw(c - x, r - y, p); });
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

int CImgMatching::Do(const CVelImage* templ, double& x, double& y, int maxGap, int subpixel, int final)
{
    if (!templ || templ->IsEmpty() || IsEmpty()) return 0;
    ShowProgressInit(final, IDS_MATCHING, (maxGap / 2 * 2 + 1) * (maxGap / 2 * 2 + 1) + (subpixel ? 288 : 0));
    double gains[3] = {1.0, 1.0, 1.0};
    const int gainPlanes = IsColor() && templ->IsColor() ? 3 : 1;
    for (int p = 0; p < gainPlanes; ++p) {
        // A template of mean 0 (or a frame of one row, whose mean is undefined) cannot be scaled to the
        // reference; it is compared as it is.
        const double gain = GetAvrGrayRaw(p) / templ->GetAvrGrayRaw(p);
        gains[p] = std::isfinite(gain) ? gain : 1.0;
    }
    double best = kNoOverlap;
    double bestX = x, bestY = y;
    // Evaluates the offsets in batches, side by side, then takes them in listed order: a value strictly
    // below the best wins, so ties keep the earlier offset exactly as a one-by-one search would. Progress
    // follows each batch, steps per evaluation.
    auto search = [&](const std::vector<Offset>& offsets, bool fractional, int steps) {
        std::vector<double> values(offsets.size());
        for (size_t start = 0; start < offsets.size(); start += kBatch) {
            const size_t end = std::min(offsets.size(), start + kBatch);
#pragma omp parallel for schedule(dynamic, 1)
            for (size_t i = start; i < end; ++i) {
                const Offset& o = offsets[i];
                values[i] = fractional ? FractionalValue(*this, *templ, o.x, o.y, gains, false)
                                       : WholeValue(*this, *templ, static_cast<int>(o.x), static_cast<int>(o.y),
                                                    gains, false);
            }
            for (size_t i = start; i < end; ++i) {
                if (values[i] < best) {
                    best = values[i];
                    bestX = offsets[i].x;
                    bestY = offsets[i].y;
                }
                ShowProgress(steps);
            }
        }
    };

    // Every whole offset of the square: a star a pixel or two wide makes the squared difference dip only
    // within a pixel of the true offset, so a coarser grid can step over it and settle anywhere.
    const int half = maxGap / 2;
    const int x0 = static_cast<int>(x - half), x1 = static_cast<int>(x + half);
    const int y0 = static_cast<int>(y - half), y1 = static_cast<int>(y + half);
    std::vector<Offset> whole;
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx) whole.push_back({static_cast<double>(xx), static_cast<double>(yy)});
    search(whole, false, 1);

    if (best < kNoOverlap && subpixel) {
        for (const double stepSize : {0.3, 0.1}) {
            const double cx = bestX, cy = bestY;
            std::vector<Offset> around;
            for (int oy = -2; oy <= 2; ++oy)
                for (int ox = -2; ox <= 2; ++ox)
                    if (ox || oy) around.push_back({cx + ox * stepSize, cy + oy * stepSize});
            search(around, true, 6);
        }
    }
    ShowProgressEnd(nullptr);
    if (!(best < kNoOverlap)) return 0;
    x = bestX;
    y = bestY;
    return 1;
}
