/*
 * Compares each sample inside a rectangle with two samples at the same radius about a centre, one
 * turned each way, and writes the weighted difference. The rectangle is cut to both images before
 * the planes are walked, and ForEachRow handles the rows of each plane.
 */
#include "ImgRttnGrdtn.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_ROTATIONAL_GRADIENT = 6176;
}  // namespace

void CImgRttnGrdtn::Do(double angle, double weight, double centreX, double centreY, const CVelImage* source,
                       const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    int left, top, right, bottom;
    CalcRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const double a = angle * imgop::kDegToRad;
    const int sw = source->GetWidth();
    const int sh = source->GetHeight();
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_ROTATIONAL_GRADIENT, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        auto read = [&](double u, double v) -> double {
            // A position outside the source counts as 0; the negated test turns away NaN
            // coordinates as well.
            if (!(u >= 0.0 && u < sw && v >= 0.0 && v < sh)) return 0.0;
            return source->GetPixelGrayRaw(u, v, p);
        };
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                const double dx = x - centreX, dy = y - centreY;
                // dx comes first, so the angle runs from the y axis and sine pairs with x, cosine
                // with y.
                const double theta = std::atan2(dx, dy);
                const double r = std::sqrt(dx * dx + dy * dy);
                const double A = read(centreX + r * std::sin(theta + a), centreY + r * std::cos(theta + a));
                const double B = read(centreX + r * std::sin(theta - a), centreY + r * std::cos(theta - a));
                const double s = in[x];
                // With s 100, A 90 and B 80, weight 2 gives (400 - 170) / 2 = 115 and weight 0
                // gives 30. Where all three are equal, a nonzero weight returns s, weight 0
                // returns 0.
                out[x] = static_cast<float>(weight != 0.0 ? (s * (weight + 2.0) - A - B) / weight : s * 2.0 - A - B);
            }
        });
    }
    ShowProgressEnd(nullptr);
}
