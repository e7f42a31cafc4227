/*
 * Combines a rectangle of a source image with one constant and writes the results as raw samples
 * into this image. Planes are handled one after another, and ForEachRow hands the callback single
 * rows, in which a sample depends on nothing but the source sample at the same place.
 */
#include "ImgCalculation.h"

#include <algorithm>

namespace {
constexpr UINT IDS_CALCULATION = 6109;
}

void CImgCalculation::Do(double value, int operation, int clampNegative, const CVelImage* source,
                         const CRect* rect, int final)
{
    // Rows are read at the same x and y as they are written, so the source must be at least as
    // large as this image in both directions.
    if (!source || IsEmpty() || source->IsEmpty() || source->GetWidth() < GetWidth() ||
        source->GetHeight() < GetHeight())
        return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_CALCULATION, std::max(bottom - top, 0) * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            for (int x = left; x < right; ++x) {
                const double s = in[x];
                double d;
                switch (operation) {
                case 0:
                    d = s + value;
                    break;
                case 1:
                    d = s - value;
                    // With clampNegative, 3 - 5 gives 0; without it the result stays -2.
                    if (clampNegative && d < 0.0) d = 0.0;
                    break;
                case 2:
                    d = s * value;
                    break;
                case 3:
                    d = value != 0.0 ? s / value : s;
                    break;
                default:
                    d = s;
                    break;
                }
                out[x] = static_cast<float>(d);
            }
        });
    }
    if (final) ShowProgressEnd(nullptr);
}
