// Finds where a template lies on a reference image by the least mean squared difference: every whole
// pixel of a square around a guess, then optionally tenths of a pixel. The object is the
// reference and is only read.
#pragma once

#include "ImgOpClass.h"

class CImgMatching : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgMatching);

    // Mean squared difference with the template's top-left pixel at (x, y) of this image, the template
    // scaled per plane by gains; the largest float when they do not overlap.
    double CalcValue(const CVelImage* templ, int x, int y, const double* gains) const;
    // The same at a fractional offset, the template read bilinearly.
    double CalcValue(const CVelImage* templ, double x, double y, const double* gains) const;
    // x, y: the guess in, the best offset out. maxGap is the side of the searched square in pixels.
    // 1 when an offset overlapping this image was found, else 0 with x and y unchanged.
    int Do(const CVelImage* templ, double& x, double& y, int maxGap, int subpixel, int final);
};
