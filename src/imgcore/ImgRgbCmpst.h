// A colour image built from separately exposed red, green and blue frames, each moved by its own
// displacement and turned by its own angle (degrees) about its reference centre. The caller makes the
// destination a colour image first.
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
