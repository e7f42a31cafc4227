// Turns an image by a quarter, a half or any angle.
#pragma once

#include "ImgOpClass.h"

class CImgRotate : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgRotate);

    // A quarter turn: the object becomes source's height x width with source's levels; direction nonzero
    // turns clockwise (source's top-left corner becomes the top-right corner). 0 when the resize fails.
    int Do90(int direction, const CVelImage* source, int final);
    // A half turn into an object of the source's size; 0 and nothing written when the sizes differ.
    int Do180(const CVelImage* source, int final);
    // Turns by angle degrees (positive clockwise as displayed) with bilinear resampling about the centre;
    // fill holds one value per plane for what the turned picture does not cover; expand enlarges the
    // object so the whole turned picture fits. The source's reference centre is used and restored.
    // 1 on success (also for angle 0, which changes nothing), 0 when the resize fails.
    int Do(double angle, const double* fill, CVelImage* source, int expand, int final);
};
