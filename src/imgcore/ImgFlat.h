// Uneven-background corrections without a flat frame: radial vignetting and linear fog.
#pragma once

#include "ImgOpClass.h"

class CImgFlat : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgFlat);

    // Radial: the background is modelled as level + coefficient x d² about centre and each sample is
    // scaled by the ratio of the background at the centre to the background at the pixel. Reads the
    // source's per-plane minimum, so the caller runs CalcMinMax on it first.
    void Do(const CVelImage* source, CPoint centre, double coefficient, double level, const CRect* rect, int final);
    // Linear: subtracts slope (sample units per pixel) along the direction from first to second, zero
    // at their midpoint row's projection. spare is not read.
    void Do(const CVelImage* source, CPoint first, CPoint second, double slope, double spare, const CRect* rect,
            int final);
};
