// Colour images built from separately exposed frames, each moved by its own displacement and turned by
// its own angle (degrees) about its reference centre: RGB, CMY and LRGB (or from prepared L and a/b
// planes). The caller makes the destination a colour image first.
#pragma once

#include "ImgOpClass.h"

class CImgRgbCmpst : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgRgbCmpst);

    // Red from plane 0 of red; green from plane 1 of a colour green image (else plane 0); blue from plane
    // 2 of a colour blue image (else plane 0). Levels follow the inputs' planes. fill is the raw value of
    // uncovered samples. planeMask (3 ints) with a first entry 0 writes only the planes marked nonzero;
    // otherwise all three. 0 when this image is not colour.
    int Do(const CVelImage* red, double dxR, double dyR, double angleR, const CVelImage* green, double dxG,
           double dyG, double angleG, const CVelImage* blue, double dxB, double dyB, double angleB,
           const CRect* rect, int fill, const int* planeMask, int final);
};

class CImgCmyComposit : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgCmyComposit);

    // Cyan from plane 2 of a colour cyan image (else 0), magenta from plane 0, yellow from plane 1 of a
    // colour yellow image (else 0): red = m + y - c, green = c + y - m, blue = c + m - y.
    int Do(const CVelImage* cyan, double dxC, double dyC, double angleC, const CVelImage* magenta, double dxM,
           double dyM, double angleM, const CVelImage* yellow, double dxY, double dyY, double angleY,
           const CRect* rect, int fill, int final);
};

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
