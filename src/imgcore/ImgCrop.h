// Cuts a rectangle out of an image.
#pragma once

#include "ImgOpClass.h"

class CImgCrop : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgCrop);

    // The object becomes the rectangle's samples of source (right and bottom exclusive), every plane.
    // The rectangle is clipped to the source; 0 when nothing of it lies on the source or the resize
    // fails. Reference points are invalidated.
    int Do(CRect rect, const CVelImage* source, int final);
};
