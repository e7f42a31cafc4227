/*
 * Turns a COLORREF into three float fill values, choosing separate channels or one grey by the
 * image's plane count.
 */
#include "ImgDlgColors.h"

#include "VelImage.h"

void BackgroundFill256(COLORREF colour, const CVelImage& image, float fill[3])
{
    const double r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (image.GetPlanes() >= 3) {
        fill[0] = static_cast<float>(r);
        fill[1] = static_cast<float>(g);
        fill[2] = static_cast<float>(b);
        return;
    }
    // The grey keeps its fraction: pure red gives 0.299 * 255 = 76.245.
    const float grey = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
    fill[0] = fill[1] = fill[2] = grey;
}
