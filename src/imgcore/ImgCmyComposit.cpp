/*
 * Builds red, green and blue from three frames by adding two of them and subtracting the third.
 * Each frame is wrapped in a ShiftedInput that carries its plane, displacement and angle, so the
 * row loop can ask all three for a sample at one destination position. The levels are set from the
 * inputs before the pixels are written.
 */
#include "ImgCmyComposit.h"

#include <algorithm>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_CMY = 6136;

using imgop::ShiftedInput;
using imgop::Usable;

}  // namespace

int CImgCmyComposit::Do(const CVelImage* cyan, double dxC, double dyC, double angleC, const CVelImage* magenta,
                        double dxM, double dyM, double angleM, const CVelImage* yellow, double dxY, double dyY,
                        double angleY, const CRect* rect, int fill, int final)
{
    if (!IsColor() || IsEmpty() || !Usable(cyan) || !Usable(magenta) || !Usable(yellow)) return 0;
    const ShiftedInput c(cyan, cyan->IsColor() ? 2 : 0, dxC, dyC, angleC);
    const ShiftedInput m(magenta, 0, dxM, dyM, angleM);
    const ShiftedInput ye(yellow, yellow->IsColor() ? 1 : 0, dxY, dyY, angleY);
    // Each level is the mean of the two frames that are added: maxima of 100 and 200 give 150.
    CImage::SetLevel(0, (m.LevelMin() + ye.LevelMin()) / 2, (m.LevelMax() + ye.LevelMax()) / 2);
    CImage::SetLevel(1, (c.LevelMin() + ye.LevelMin()) / 2, (c.LevelMax() + ye.LevelMax()) / 2);
    CImage::SetLevel(2, (c.LevelMin() + m.LevelMin()) / 2, (c.LevelMax() + m.LevelMax()) / 2);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const float value = static_cast<float>(fill);
    ShowProgressInit(final, IDS_CMY, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        float* r = GetRowAdr(y, 0);
        float* g = GetRowAdr(y, 1);
        float* b = GetRowAdr(y, 2);
        for (int x = left; x < right; ++x) {
            const float cv = c.Raw(x, y, value), mv = m.Raw(x, y, value), yv = ye.Raw(x, y, value);
            // Raw samples c = 10, m = 60, y = 70 give red 120, green 20 and blue 0.
            r[x] = mv + yv - cv;
            g[x] = cv + yv - mv;
            b[x] = cv + mv - yv;
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}
