// Lab colour enhancement: the a and b components of a Lab image scaled and turned back to RGB.
#pragma once

#include "ImgOpClass.h"

class CImgLabColorEnhance : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgLabColorEnhance);

    // labSource holds L, a, b (MakeLabPlane); a and b are scaled by the positive or negative factor by
    // their sign and turned back to RGB into this colour image through its own levels.
    void Do(const CVelImage* labSource, double aPositive, double aNegative, double bPositive, double bNegative,
            const CRect* rect, int final);
    void Do(const CVelImage* labSource, double aFactor, double bFactor, const CRect* rect, int final)
    {
        Do(labSource, aFactor, aFactor, bFactor, bFactor, rect, final);
    }
};
