// A colour image built from a luminance frame and a colour frame (or from prepared L and a/b planes), each
// moved by its own displacement and turned by its own angle (degrees) about its reference centre. The
// caller makes the destination a colour image first.
#pragma once

#include "ImgOpClass.h"

class CImgLrgbCmpst : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgLrgbCmpst);

    // Lightness of the luminance frame with the colour (a, b) of the colour frame, read at colourScale
    // about its reference centre. alignmentView shows the plain mean of the two instead.
    int DoLrgb(const CVelImage* luminance, double dxL, double dyL, double angleL, const CVelImage* colour,
               double dxC, double dyC, double angleC, double colourScale, const CRect* rect, int alignmentView,
               int final);
    // The same from an L plane (MakeLPlane) and an a/b plane (MakeAbPlane).
    int DoLab(const CVelImage* lPlane, double dxL, double dyL, double angleL, const CVelImage* abPlane, double dxC,
              double dyC, double angleC, double colourScale, const CRect* rect, int final);
};
