/*
 * Scales a and b of each Lab pixel in the rectangle, converts the result to RGB and writes it
 * through this image's display levels. Lightness passes through unscaled. The two factors of a
 * component meet at zero, so unequal factors cause no jump there.
 */
#include "ImgLabColorEnhance.h"

#include <algorithm>

#include "Color.h"
#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_LAB_ENHANCE = 6134;

}  // namespace

void CImgLabColorEnhance::Do(const CVelImage* labSource, double aPositive, double aNegative, double bPositive,
                             double bNegative, const CRect* rect, int final)
{
    if (!labSource || labSource->IsEmpty() || labSource->GetPlanes() < 3 || IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*labSource, left, top, right, bottom);
    // A destination with a single plane receives only the red value.
    const int planes = std::min(GetPlanes(), 3);
    double minimum[3], range[3];
    for (int k = 0; k < planes; ++k) {
        minimum[k] = GetLevelMin(k);
        range[k] = GetLevelRange(k);
    }
    ShowProgressInit(final, IDS_LAB_ENHANCE, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        const float* pl = labSource->GetRowAdr(y, 0);
        const float* pa = labSource->GetRowAdr(y, 1);
        const float* pb = labSource->GetRowAdr(y, 2);
        float* out[3];
        for (int k = 0; k < planes; ++k) out[k] = GetRowAdr(y, k);
        CColor colour;
        for (int x = left; x < right; ++x) {
            const double a = pa[x] >= 0 ? pa[x] * aPositive : pa[x] * aNegative;
            const double b = pb[x] >= 0 ? pb[x] * bPositive : pb[x] * bNegative;
            colour.LabToRgb(pl[x], a, b);
            const double value[3] = {colour.GetR(), colour.GetG(), colour.GetB()};
            // The colour value is a fraction of the level range: with minimum 100 and range 1000,
            // 0.5 is stored as 600.
            for (int k = 0; k < planes; ++k) out[k][x] = static_cast<float>(minimum[k] + range[k] * value[k]);
        }
    });
    ShowProgressEnd(nullptr);
}
