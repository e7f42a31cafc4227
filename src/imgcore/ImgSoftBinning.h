// Adds blocks of pixels into one, as on-chip binning would.
#pragma once

#include "ImgOpClass.h"

class CImgSoftBinning : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgSoftBinning);

    // New size: width / binX and height / binY, rounded up with keepPartial (edge blocks sum only the
    // samples that exist), down without. scaleLevels multiplies every level bound by binX x binY.
    // 0 for a bin factor below 1, a result of no pixels or a failed resize.
    int Do(int binX, int binY, int keepPartial, int scaleLevels, const CVelImage* source, int final);
};
