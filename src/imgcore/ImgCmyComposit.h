// A colour image built from separately exposed cyan, magenta and yellow frames, each moved by its own
// displacement and turned by its own angle (degrees) about its reference centre. The caller makes the
// destination a colour image first.
#pragma once

#include "ImgOpClass.h"

class CImgCmyComposit : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgCmyComposit);

    // Cyan from plane 2 of a colour cyan image (else 0), magenta from plane 0, yellow from plane 1 of a
    // colour yellow image (else 0): red = m + y - c, green = c + y - m, blue = c + m - y.
    int Do(const CVelImage* cyan, double dxC, double dyC, double angleC, const CVelImage* magenta, double dxM,
           double dyM, double angleM, const CVelImage* yellow, double dxY, double dyY, double angleY,
           const CRect* rect, int fill, int final);
};
