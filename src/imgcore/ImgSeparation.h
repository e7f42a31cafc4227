// The extraction of one colour component of a colour image into a mono image.
#pragma once

#include "ImgOpClass.h"

// One component of a colour source into this mono image: 0 red, 1 green, 2 blue, 3 cyan (mean of green
// and blue), 4 magenta (red and blue), 5 yellow (red and green), with the matching mean levels. Nothing
// is done unless this image is mono, the source colour and both of one size.
class CImgSeparation : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgSeparation);
    void Do(const CVelImage* colourSource, int component, int final);
};

// As CImgSeparation with sums instead of means for the mixed components and their levels.
class CImgSepatation : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgSepatation);
    void Do(const CVelImage* colourSource, int component, int final);
};
