/*
 * Smooths a source image into this one by disc mean, edge-sparing mean, disc median or Gaussian.
 * The forms taking single numbers copy them into three-entry arrays and pass on to the array
 * forms, which do the work. Those give RunWindowFilter two callbacks: one builds the kernel or
 * mask for a plane, the other computes columns left to right - 1 of one row with it. Both
 * callbacks share that kernel by reference, so a plane's setup must be finished before its rows
 * start, and the row callbacks only read it.
 */
#include "ImgFilterBlur.h"

#include <algorithm>
#include <vector>

#include "FilterRun.h"

namespace {

constexpr UINT IDS_MEAN = 6119;
constexpr UINT IDS_MEDIAN_FILTER = 6120;
constexpr UINT IDS_GAUSSIAN = 6131;

// Drops the fraction but keeps at least one neighbour on each side: 2.9 gives 2, and 0.4 gives 1.
inline int HalfOf(double size)
{
    return std::max(static_cast<int>(size), 1);
}

}  // namespace

#define FILTER_ROWS [this](int a, int b, const std::function<void(int)>& fn) { return ForEachRow(a, b, fn); }

void CImgFilterBlur::MeanFilter(double size, double weight, const CVelImage* source, const CRect* rect, int final)
{
    // Three entries cover plane indices 0 to 2; the array form looks up entry p when it sets up
    // plane p.
    const double s[3] = {size, size, size}, w[3] = {weight, weight, weight};
    MeanFilter(s, w, source, rect, final);
}

void CImgFilterBlur::MeanFilter(const double* size, const double* weight, const CVelImage* source, const CRect* rect,
                                int final)
{
    CFilterKernel kernel;
    int half = 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_MEAN, GetPlanes(),
        [&](int p) {
            half = HalfOf(size[p]);
            kernel.MakeDisc(half, size[p], weight[p]);
        },
        [&](int p, int y, int left, int right, float* out) {
            // Window and buffer are local to the call, so rows computed at the same time share
            // only the kernel, which they do not change.
            CFilterWindow window(source, half, 0, y, p, 2);
            std::vector<double> v(right - left);
            window.ConvolveRow(kernel, left, right, v.data());
            for (int i = 0; i < right - left; ++i) out[i] = static_cast<float>(v[i]);
        });
}

void CImgFilterBlur::MeanWithoutEdgeFilter(double size, double weight, const CVelImage* source, const CRect* rect,
                                           int final)
{
    const double s[3] = {size, size, size}, w[3] = {weight, weight, weight};
    MeanWithoutEdgeFilter(s, w, source, rect, final);
}

void CImgFilterBlur::MeanWithoutEdgeFilter(const double* size, const double* weight, const CVelImage* source,
                                           const CRect* rect, int final)
{
    CFilterKernel smooth, edge;
    int half = 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_MEAN, GetPlanes(),
        [&](int p) {
            half = HalfOf(size[p]);
            smooth.MakeDisc(half, size[p], weight[p]);
            edge.MakeEdge(half, size[p]);
        },
        [&](int p, int y, int left, int right, float* out) {
            CFilterWindow window(source, half, 0, y, p, 2);
            const int n = right - left;
            std::vector<double> l(n), e(n);
            window.ConvolveRow(smooth, left, right, l.data());
            window.ConvolveRow(edge, left, right, e.data());
            const float* c = source->GetImageAdr(left, y, p, 1, nullptr);
            const double range = GetLevelRange(p);
            for (int i = 0; i < n; ++i) {
                // The edge response in level ranges sets the blend. Squaring it keeps weak edges
                // mostly smoothed: a response of half the range gives m = 0.5, m2 = 0.25, so the
                // result is 75 % mean and 25 % source. From one full range upwards the cap makes
                // m2 = 1 and the source sample passes unchanged.
                double m = e[i] / range;
                if (m > 1.0) m = 1.0;
                const double m2 = m * m;
                out[i] = static_cast<float>((1.0 - m2) * l[i] + m2 * c[i]);
            }
        });
}

void CImgFilterBlur::MedianFilter(double size, const CVelImage* source, const CRect* rect, int final)
{
    const double s[3] = {size, size, size};
    MedianFilter(s, source, rect, final);
}

void CImgFilterBlur::MedianFilter(const double* size, const CVelImage* source, const CRect* rect, int final)
{
    CFilterKernel mask;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_MEDIAN_FILTER, GetPlanes(),
        [&](int p) { mask.MakeDiscMask(HalfOf(size[p]), size[p]); },
        [&](int p, int y, int left, int right, float* out) {
            FilterRankQuery query;
            // Fewer samples take part near the borders, so the middle has to follow the count
            // found at each position; a fixed rank would drift off the median there.
            query.medianOfCount = true;
            float* outs[1] = {out};
            FilterRankRow(*source, p, mask, y, left, right, query, true, outs);
        });
}

void CImgFilterBlur::GaussianFilter(double sigma, const CVelImage* source, const CRect* rect, int final)
{
    const double s[3] = {sigma, sigma, sigma};
    GaussianFilter(s, source, rect, final);
}

void CImgFilterBlur::GaussianFilter(const double* sigma, const CVelImage* source, const CRect* rect, int final)
{
    CFilterKernel kernel;
    int half = 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_GAUSSIAN, GetPlanes(),
        [&](int p) {
            // The window reaches about two sigma to each side. The fraction is dropped before
            // doubling, so sigma 2.7 gives 4, not 5, and a sigma below 1 still gets a half-size of
            // 1.
            half = std::max(2 * static_cast<int>(sigma[p]), 1);
            kernel.MakeGaussian(half, sigma[p]);
        },
        [&](int p, int y, int left, int right, float* out) {
            CFilterWindow window(source, half, 0, y, p, 2);
            std::vector<double> v(right - left);
            window.ConvolveRow(kernel, left, right, v.data());
            for (int i = 0; i < right - left; ++i) out[i] = static_cast<float>(v[i]);
        });
}
