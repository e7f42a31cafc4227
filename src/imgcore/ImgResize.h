// Changes the canvas size without scaling: the picture is placed by an anchor, new area is filled,
// overhang is cut off.
#pragma once

#include "ImgOpClass.h"

class CImgResize : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgResize);

    // anchor 0..8: columns left, centre, right (anchor % 3), rows top, middle, bottom (anchor / 3);
    // other values act as 0. fill holds one value per plane in display units through plane 0's level.
    // 0 for a size below 1 or when the resize fails. Reference points are invalidated.
    int Do(int width, int height, int anchor, const float* fill, const CVelImage* source, int final);
};
