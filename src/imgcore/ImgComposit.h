// Combines a second image, moved and turned into register, with a first image pixel by pixel.
#pragma once

#include "ImgOpClass.h"

// Modes: 0 average, 1 sum, 2 weighted sum (rate = weight of the second), 3 difference, 4 product,
// 5 quotient, 6 absolute difference, 7 lighter, 8 darker, 9 non-blooming merge; others copy the first.
class CImgComposit : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgComposit);

    // The second image is moved by (dx, dy) and turned by angle degrees about its reference centre; the
    // first is read at the destination's own pixels and must cover the destination (0 and nothing
    // written otherwise). useLevel combines in display units, else raw samples. textId -1 is the
    // default caption. Esc does not stop it.
    int Do(const CVelImage* first, const CVelImage* second, double dx, double dy, double angle, int mode, double rate,
           int useLevel, int cutMinus, double saturation, int darkBand, const CRect* rect, int final, int textId);
    int Do(const CVelImage* first, const CVelImage* second, double dx, double dy, double angle, int mode,
           int useLevel)
    {
        return Do(first, second, dx, dy, angle, mode, 0.5, useLevel, 0, 0.95, 0, nullptr, 0, -1);
    }
    // Non-blooming merge of two exposures taken with the camera turned: the smaller of the first sample
    // and the moved second times rate, with saturated neighbourhoods (darkBand pixels, at most 2)
    // deciding which image to trust.
    int Abr(const CVelImage* first, const CVelImage* second, double dx, double dy, double angle, int mode,
            double rate, int useLevel, int cutMinus, double saturation, int darkBand, const CRect* rect, int final,
            int textId);

private:
    // What the second image contributes, in display units, where it does not cover the pixel.
    static float GetOutsideValue(int mode) { return mode == 4 || mode == 5 ? 255.0f : 0.0f; }
};
