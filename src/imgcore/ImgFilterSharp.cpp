/*
 * Three neighbourhood filters that write into this image from a source of the same size. Each
 * hands RunWindowFilter two lambdas: the first prepares the kernels and the half width for a
 * plane, the second fills one row of that plane from left to right. Both capture the same kernels
 * and half by reference, so a row is right only if the setup has last run for its own plane. The
 * overloads with single values spread them over three planes and forward to the array versions.
 */
#include "ImgFilterSharp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "FilterRun.h"

namespace {

constexpr UINT IDS_SHARP = 6121;
constexpr UINT IDS_UNSHARP_FILTER = 6122;

}  // namespace

#define FILTER_ROWS [this](int a, int b, const std::function<void(int)>& fn) { return ForEachRow(a, b, fn); }

void CImgFilterSharp::SharpFilter(double size, double weight, const CVelImage* source, const CRect* rect, int final)
{
    // The array version indexes these by plane, so three entries serve images of up to three
    // planes.
    const double s[3] = {size, size, size}, w[3] = {weight, weight, weight};
    SharpFilter(s, w, source, rect, final);
}

void CImgFilterSharp::SharpFilter(const double* size, const double* weight, const CVelImage* source,
                                  const CRect* rect, int final)
{
    CFilterKernel kernel;
    int half = 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_SHARP, GetPlanes(),
        [&](int p) {
            // Sizes below 1 are raised to 1 so that half never drops to 0. A size of 2.7 gives
            // half = 2, a 5 by 5 window, while the kernel still receives 2.7.
            const double s = size[p] < 1.0 ? 1.0 : size[p];
            kernel.MakeSharp(s, weight[p]);
            half = static_cast<int>(s);
        },
        [&](int p, int y, int left, int right, float* out) {
            CFilterWindow window(source, half, 0, y, p, 2);
            std::vector<double> v(right - left);
            window.ConvolveRow(kernel, left, right, v.data());
            for (int i = 0; i < right - left; ++i) out[i] = static_cast<float>(v[i]);
        });
}

void CImgFilterSharp::SharpEdgeFilter(double size, double weight, const CVelImage* source, const CRect* rect,
                                      int final)
{
    const double s[3] = {size, size, size}, w[3] = {weight, weight, weight};
    SharpEdgeFilter(s, w, source, rect, final);
}

void CImgFilterSharp::SharpEdgeFilter(const double* size, const double* weight, const CVelImage* source,
                                      const CRect* rect, int final)
{
    CFilterKernel sharp, edge;
    int half = 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_SHARP, GetPlanes(),
        [&](int p) {
            sharp.MakeSharp(size[p], weight[p]);
            half = static_cast<int>(std::max(size[p], 1.0));
            edge.MakeEdge(half, size[p]);
        },
        [&](int p, int y, int left, int right, float* out) {
            CFilterWindow window(source, half, 0, y, p, 2);
            const int n = right - left;
            std::vector<double> f(n), g(n);
            window.ConvolveRow(sharp, left, right, f.data());
            window.ConvolveRow(edge, left, right, g.data());
            const float* c = source->GetImageAdr(left, y, p, 1, nullptr);
            const double range = GetLevelRange(p);
            for (int i = 0; i < n; ++i) {
                // The edge response becomes a fraction of the level range and is capped at 1,
                // where the sharpened value replaces the sample fully. Squaring it keeps weak
                // edges close to the source: e = 0.5 mixes 75 % sample with 25 % sharpened value.
                double e = g[i] / range;
                if (e > 1.0) e = 1.0;
                const double e2 = e * e;
                out[i] = static_cast<float>((1.0 - e2) * c[i] + e2 * f[i]);
            }
        });
}

void CImgFilterSharp::UnSharpMask(double size, double weight, double threshold, const CVelImage* source,
                                  const CRect* rect, int final)
{
    const double s[3] = {size, size, size}, w[3] = {weight, weight, weight}, t[3] = {threshold, threshold, threshold};
    UnSharpMask(s, w, t, source, rect, final);
}

void CImgFilterSharp::UnSharpMask(const double* size, const double* weight, const double* threshold,
                                  const CVelImage* source, const CRect* rect, int final)
{
    CFilterKernel kernel;
    int half = 1;
    RunWindowFilter(
        *this, FILTER_ROWS, source, rect, final, IDS_UNSHARP_FILTER, GetPlanes(),
        [&](int p) {
            // The Gaussian is cut off at twice the whole part of size, but at no less than one
            // pixel: 2.5 gives half = 4, 0.8 gives half = 1.
            half = std::max(2 * static_cast<int>(size[p]), 1);
            kernel.MakeGaussian(half, size[p]);
        },
        [&](int p, int y, int left, int right, float* out) {
            CFilterWindow window(source, half, 0, y, p, 2);
            const int n = right - left;
            std::vector<double> d(n);
            window.ConvolveRow(kernel, left, right, d.data());
            const float* c = source->GetImageAdr(left, y, p, 1, nullptr);
            for (int i = 0; i < n; ++i) {
                const double cv = c[i];
                // The test is relative to the sample: cv = 100, d = 90 and threshold 0.05 pass
                // with 0.1, and weight 0.5 gives 105. For a zero sample the quotient is infinite
                // and passes, or is NaN when d is 0 too, which fails the comparison and copies the
                // sample.
                out[i] = std::fabs(d[i] / cv - 1.0) >= threshold[p] ? static_cast<float>(cv + (cv - d[i]) * weight[p])
                                                                     : c[i];
            }
        });
}
