// Tone curves in display units (0..255 through the display levels).
#pragma once

#include "ImgOpClass.h"

// A tone curve is n floats: the output, as a fraction 0..1 of the display range, at n inputs spread
// evenly over 0..255 (input i at 255 x i / (n - 1)).
class CImgToneCurve : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgToneCurve);

    // curves[0] is the master curve, curves[1..3] red, green and blue. A mono image takes the master
    // curve; on a colour image each plane goes through its own curve first, then the master curve.
    // 0 and nothing written for fewer than two curve points or missing curves.
    int Do(const float* const* curves, int n, const CVelImage* source, const CRect* rect, int final);

protected:
    // The curve's output in display units for input x in display units; beyond 0..255 the end segments
    // are extended (rising at the top, falling at the bottom, else flat).
    static double CalcToneCurve(const float* curve, int n, double x);
};
