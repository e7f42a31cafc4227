/*
 * Two brightness corrections for the planes both images share: the first scales samples by a
 * radial model around a centre, the second subtracts a linear ramp running from one point towards
 * another. Both return without writing when an image is empty or the source is null, and clip the
 * rectangle to the source.
 */
#include "ImgFlat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_FIELD_CORRECTION = 6139;
}  // namespace

void CImgFlat::Do(const CVelImage* source, CPoint centre, double coefficient, double level, const CRect* rect,
                  int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const double w = right - left;
    const double h = bottom - top;
    // With a negative coefficient the model falls with distance, so its lowest value is estimated
    // at the rectangle's full diagonal, which no pixel exceeds while the centre lies inside.
    const double l = coefficient >= 0.0 ? level : coefficient * (w * w + h * h) + level;
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_FIELD_CORRECTION, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        // Shifts model and samples so that neither is negative in the quotient: l = -50 with a
        // smallest pixel of 10 gives o = 50.
        const double o = -std::min(l, source->GetMinPixel(p));
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            const double ry = static_cast<double>(y) - centre.y;
            for (int x = left; x < right; ++x) {
                const double rx = static_cast<double>(x) - centre.x;
                const double model = level + coefficient * (rx * rx + ry * ry);
                // With o = 0 and level 100, a model value of 80 multiplies the sample by 1.25. The
                // shift is taken off again after scaling.
                out[x] = static_cast<float>((level + o) / (model + o) * (in[x] + o) - o);
            }
        });
    }
    ShowProgressEnd(nullptr);
}

void CImgFlat::Do(const CVelImage* source, CPoint first, CPoint second, double slope, double /*spare*/,
                  const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    const double dx = static_cast<double>(second.x) - first.x;
    const double dy = static_cast<double>(second.y) - first.y;
    double ux, uy;
    // Unit vector from first to second: dx = 3 and dy = 4 give 0.6 and 0.8. A vertical line needs
    // its own branch to avoid dividing by 0, and coinciding points end up there as (0, -1).
    if (dx != 0.0) {
        const double t = dy / dx;
        ux = (dx > 0 ? 1.0 : -1.0) * std::sqrt(1.0 / (t * t + 1.0));
        uy = t * ux;
    } else {
        ux = 0.0;
        uy = dy > 0 ? 1.0 : -1.0;
    }
    const double mid = static_cast<std::int16_t>((first.y + second.y) / 2);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_FIELD_CORRECTION, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            // One pixel further along the direction takes slope more off the sample; moving at
            // right angles to it changes nothing.
            for (int x = left; x < right; ++x) out[x] = static_cast<float>(in[x] - slope * (ux * x + uy * y - mid));
        });
    }
    ShowProgressEnd(nullptr);
}
