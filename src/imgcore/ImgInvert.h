// The negative of an image in display units (0..255 through a plane's display level).
#pragma once

#include "ImgOpClass.h"

class CImgInvert : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgInvert);

    // 255 - value in display units: the level minimum and maximum change places.
    void Do(const CVelImage* source, const CRect* rect, int final);
};
