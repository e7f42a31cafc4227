// Rescales an image to a new pixel count, bilinear or bicubic.
#pragma once

#include "ImgOpClass.h"

class CImgResolution : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgResolution);

    // Destination pixel (k, j) reads the source at (k x W0 / width, j x H0 / height), W0 x H0 the
    // source's size, no half-pixel shift. 0 for a size below 1 or when the resize fails.
    int ByLinear(const CVelImage* source, int width, int height, int final);
    // Cubic convolution (a = -1) over 4 x 4 source pixels, mirrored at the edges; not clamped.
    int ByCubic(const CVelImage* source, int width, int height, int final);
    int Do(const CVelImage* source, int width, int height, int final)
    {
        return ByLinear(source, width, height, final);
    }

private:
    int Resample(const CVelImage* source, int width, int height, int final, int cubic);
};
