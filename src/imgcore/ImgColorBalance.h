// Colour balance: an offset in display units (0..255 through a plane's display level) on each plane.
#pragma once

#include "ImgOpClass.h"

class CImgColorBalance : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgColorBalance);

    // Adds an offset in display units to each plane, through this image's plane-0 level for every plane;
    // a mono image takes the red offset.
    void Do(double red, double green, double blue, const CVelImage* source, const CRect* rect, int final);
};
