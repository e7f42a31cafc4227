/*
 * Fills each colour plane from its own input image, sampled through that input's shift and turn.
 * Samples are copied raw, so the inputs' display levels are taken over with them.
 */
#include "ImgRgbCmpst.h"

#include <algorithm>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_RGB = 6108;

using imgop::ShiftedInput;
using imgop::Usable;

}  // namespace

int CImgRgbCmpst::Do(const CVelImage* red, double dxR, double dyR, double angleR, const CVelImage* green, double dxG,
                     double dyG, double angleG, const CVelImage* blue, double dxB, double dyB, double angleB,
                     const CRect* rect, int fill, const int* planeMask, int final)
{
    if (!IsColor() || IsEmpty() || !Usable(red) || !Usable(green) || !Usable(blue)) return 0;
    // The turn's sine and cosine are computed once here, not per pixel.
    const ShiftedInput in[3] = {ShiftedInput(red, 0, dxR, dyR, angleR), ShiftedInput(green, green->IsColor() ? 1 : 0, dxG, dyG, angleG),
                         ShiftedInput(blue, blue->IsColor() ? 2 : 0, dxB, dyB, angleB)};
    bool write[3] = {true, true, true};
    // The mask counts only when its first entry is 0: {0, 1, 0} writes green alone, while {1, 0,
    // 0} still writes all three.
    if (planeMask && planeMask[0] == 0)
        for (int k = 0; k < 3; ++k) write[k] = planeMask[k] != 0;
    // Levels are set for all three planes, including those the mask leaves unwritten.
    for (int k = 0; k < 3; ++k) CImage::SetLevel(k, in[k].LevelMin(), in[k].LevelMax());
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const float value = static_cast<float>(fill);
    // Counts rows once, because the planes are handled inside the row.
    ShowProgressInit(final, IDS_RGB, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        for (int k = 0; k < 3; ++k) {
            if (!write[k]) continue;
            float* out = GetRowAdr(y, k);
            for (int x = left; x < right; ++x) out[x] = in[k].Raw(x, y, value);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}
