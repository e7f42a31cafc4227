/*
 * Builds each RGB pixel from the lightness of one image and the a and b of another, both sampled
 * at positions set by their own shift and angle. DoLrgb starts from RGB frames and goes through
 * Lab for each pixel, while DoLab takes Lab planes and needs only the way back. Both first give
 * the destination the luminance image's display level, then store the results through it.
 */
#include "ImgLrgbCmpst.h"

#include <algorithm>
#include <cmath>

#include "Color.h"
#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_LRGB = 6103;

using imgop::Usable;

}  // namespace

int CImgLrgbCmpst::DoLrgb(const CVelImage* luminance, double dxL, double dyL, double angleL, const CVelImage* colour,
                          double dxC, double dyC, double angleC, double colourScale, const CRect* rect,
                          int alignmentView, int final)
{
    if (!IsColor() || IsEmpty() || !Usable(luminance) || !Usable(colour)) return 0;
    // The levels are set before minimum and range are read below, because the output is scaled by
    // them. They apply to the whole plane, so with a smaller rectangle the samples outside it stay
    // as they are but are displayed through the new level.
    for (int k = 0; k < 3; ++k) CImage::SetLevel(k, luminance->GetLevelMin(0), luminance->GetLevelMax(0));
    double minimum[3], range[3];
    for (int k = 0; k < 3; ++k) {
        minimum[k] = GetLevelMin(k);
        range[k] = GetLevelRange(k);
    }
    const double sL = std::sin(angleL * imgop::kDegToRad), cL = std::cos(angleL * imgop::kDegToRad);
    const double sC = std::sin(angleC * imgop::kDegToRad), cC = std::cos(angleC * imgop::kDegToRad);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    ShowProgressInit(final && !alignmentView, IDS_LRGB, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        float* out[3] = {GetRowAdr(y, 0), GetRowAdr(y, 1), GetRowAdr(y, 2)};
        CColor lum, col, mix;
        for (int x = left; x < right; ++x) {
            float l[3], c[3];
            luminance->GetPixelRgb256f(x, y, dxL, dyL, sL, cL, 1.0, l[0], l[1], l[2], 0.0f);
            colour->GetPixelRgb256f(x, y, dxC, dyC, sC, cC, colourScale, c[0], c[1], c[2], 0.0f);
            double value[3];
            if (alignmentView) {
                // The mean is taken in 0..255 units without clamping: 100 and 200 give 150, stored
                // as 150 / 255 of the range.
                for (int k = 0; k < 3; ++k) value[k] = (l[k] + c[k]) / 2.0 / 255.0;
            } else {
                // Negative samples become 0 before the Lab conversion, but the upper limit lies
                // far above 255, so highlights beyond the display level keep their differences:
                // 510 becomes 2.0, and 5000 or more about 19.6.
                auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 5000.0) / 255.0; };
                lum.RgbToLab(unit(l[0]), unit(l[1]), unit(l[2]));
                col.RgbToLab(unit(c[0]), unit(c[1]), unit(c[2]));
                mix.LabToRgb(lum.GetL(), col.Geta(), col.Getb());
                value[0] = mix.GetR();
                value[1] = mix.GetG();
                value[2] = mix.GetB();
            }
            for (int k = 0; k < 3; ++k) out[k][x] = static_cast<float>(minimum[k] + range[k] * value[k]);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}

int CImgLrgbCmpst::DoLab(const CVelImage* lPlane, double dxL, double dyL, double angleL, const CVelImage* abPlane,
                         double dxC, double dyC, double angleC, double colourScale, const CRect* rect, int final)
{
    // The second image must have two planes, one each for a and b; the first is used for L only.
    if (!IsColor() || IsEmpty() || !Usable(lPlane) || !Usable(abPlane) || abPlane->GetPlanes() < 2) return 0;
    for (int k = 0; k < 3; ++k) CImage::SetLevel(k, lPlane->GetLevelMin(0), lPlane->GetLevelMax(0));
    double minimum[3], range[3];
    for (int k = 0; k < 3; ++k) {
        minimum[k] = GetLevelMin(k);
        range[k] = GetLevelRange(k);
    }
    const double sL = std::sin(angleL * imgop::kDegToRad), cL = std::cos(angleL * imgop::kDegToRad);
    const double sC = std::sin(angleC * imgop::kDegToRad), cC = std::cos(angleC * imgop::kDegToRad);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    ShowProgressInit(final, IDS_LRGB, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        float* out[3] = {GetRowAdr(y, 0), GetRowAdr(y, 1), GetRowAdr(y, 2)};
        CColor mix;
        for (int x = left; x < right; ++x) {
            const float l = lPlane->GetPixelL(x, y, dxL, dyL, sL, cL, 1.0, 0.0f);
            float a, b;
            abPlane->GetPixelAb(x, y, dxC, dyC, sC, cC, colourScale, a, b, 0.0f);
            // The samples are Lab values already, so they are neither clamped nor divided by 255
            // as in DoLrgb.
            mix.LabToRgb(l, a, b);
            const double value[3] = {mix.GetR(), mix.GetG(), mix.GetB()};
            for (int k = 0; k < 3; ++k) out[k][x] = static_cast<float>(minimum[k] + range[k] * value[k]);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}
