/*
 * Sends the samples of a rectangle through tone curves. Do maps each sample to display units with
 * this object's level bounds, applies CalcToneCurve once for mono or twice for colour, and maps
 * the result back with the same bounds.
 */
#include "ImgToneCurve.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_TONE_CURVE = 6114;
}  // namespace

double CImgToneCurve::CalcToneCurve(const float* curve, int n, double x)
{
    if (x >= 0.0 && x <= 255.0) {
        const double t = (n - 1) * x / 255.0;
        // With n 5 and x 100, t is about 1.57, so the result lies 57% of the way from curve[1] to
        // curve[2].
        const int i = static_cast<int>(t);
        // x 255 lands exactly on the last point, which has no right-hand neighbour to blend with.
        if (i >= n - 1) return curve[n - 1] * 255.0;
        const double f = t - i;
        return ((1.0 - f) * curve[i] + f * curve[i + 1]) * 255.0;
    }
    if (x > 255.0) {
        if (curve[n - 2] == curve[n - 1]) return curve[n - 1] * 255.0;
        double slope = (n - 1) * (static_cast<double>(curve[n - 1]) - curve[n - 2]);
        if (slope <= 0.0) slope = 0.0;
        const double top = curve[n - 1] * 255.0;
        return top + slope * (x - top);
    }
    if (curve[0] == curve[1]) return curve[0] * 255.0;
    double slope = (n - 1) * (static_cast<double>(curve[1]) - curve[0]);
    if (slope >= 0.0) slope = 0.0;
    return slope * x;
}

int CImgToneCurve::Do(const float* const* curves, int n, const CVelImage* source, const CRect* rect, int final)
{
    if (!curves || n < 2 || !source || source->IsEmpty() || IsEmpty()) return 0;
    const bool colour = IsColor() != 0;
    // Colour reads four curves and mono only the first, so a mono caller may leave out the others.
    for (int i = 0; i < (colour ? 4 : 1); ++i)
        if (!curves[i]) return 0;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_TONE_CURVE, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        const double minimum = GetLevelMin(colour ? p : 0);
        const double range = GetLevelRange(colour ? p : 0);
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                // With minimum 100 and range 1000, sample 600 becomes 127.5; if the curves return
                // 204, 900 is written.
                double v = (in[x] - minimum) / range * 255.0;
                // The result is not clamped, so the master curve may receive a value beyond
                // 0..255.
                if (colour) v = CalcToneCurve(curves[p + 1], n, v);
                const double w = CalcToneCurve(curves[0], n, v);
                out[x] = static_cast<float>(w * range / 255.0 + minimum);
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
