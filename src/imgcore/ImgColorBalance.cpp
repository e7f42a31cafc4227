/*
 * Shifts each plane by its own offset, converting raw samples to display units and back through
 * this image's plane-0 level. Planes run in turn, row by row, over the rectangle clipped to the
 * source.
 */
#include "ImgColorBalance.h"

#include <algorithm>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_COLOR_BALANCE = 6118;

}  // namespace

void CImgColorBalance::Do(double red, double green, double blue, const CVelImage* source, const CRect* rect,
                          int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const double offsets[3] = {red, green, blue};
    const double minimum = GetLevelMin(0);
    const double range = GetLevelRange(0);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_COLOR_BALANCE, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        const double offset = offsets[p];
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            // An offset of 51 is a fifth of 255, so it adds a fifth of the raw range: 200 for
            // level 0..1000. Results are not clamped.
            for (int x = left; x < right; ++x)
                out[x] = static_cast<float>(minimum + range * ((in[x] - minimum) / range * 255.0 + offset) / 255.0);
        });
    }
    ShowProgressEnd(nullptr);
}
