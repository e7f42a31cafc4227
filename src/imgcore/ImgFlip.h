// Mirrors an image upside down or left to right.
#pragma once

#include "ImgOpClass.h"

class CImgFlip : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgFlip);

    // mode 0: upside down; mode 1: left to right; other modes write nothing. The object keeps its size,
    // which must be the source's (0 and nothing written otherwise). Reference points stay.
    int Do(int mode, const CVelImage* source, int final);
};
