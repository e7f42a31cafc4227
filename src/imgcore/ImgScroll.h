// Shifts an image cyclically: what leaves one edge comes back on the other.
#pragma once

#include "ImgOpClass.h"

class CImgScroll : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgScroll);

    // horizontal nonzero: the picture moves right by amount; 0: it moves up by amount. The object must
    // have the source's size (0 and nothing written otherwise). Reference points are invalidated.
    int Do(int amount, int horizontal, const CVelImage* source, int final);
};
