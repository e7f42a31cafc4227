/*
 * Takes each sample in the rectangle to 0..255 through the source's level, subtracts it from 255
 * and stores it through this image's own level, for the planes both images have.
 */
#include "ImgInvert.h"

#include <algorithm>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_INVERT = 6124;

}  // namespace

void CImgInvert::Do(const CVelImage* source, const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(final, IDS_INVERT, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        const double sMin = source->GetLevelMin(p), sRange = source->GetLevelRange(p);
        const double dMin = GetLevelMin(p), dRange = GetLevelRange(p);
        ForEachRow(top, bottom, [&](int y) {
            const float* in = source->GetRowAdr(y, p);
            float* out = GetRowAdr(y, p);
            // Nothing is clamped: with minimum 0 and range 1000 on both sides, 250 becomes 750,
            // and 1200, above the level, becomes -200.
            for (int x = left; x < right; ++x)
                out[x] = static_cast<float>((255.0 - (in[x] - sMin) / sRange * 255.0) * dRange / 255.0 + dMin);
        });
    }
    ShowProgressEnd(nullptr);
}
