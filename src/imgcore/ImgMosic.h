// Pastes two images onto one canvas: the first at a whole-pixel offset, the second at a further
// displacement and turn relative to it; where both cover the canvas a method decides which shows.
#pragma once

#include "ImgOpClass.h"

// Methods: 0 overlay (second on top), 1 transparent colour, 2 lighter, 3 darker.
class CImgMosic : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgMosic);

    // transparent: raw red, green, blue (entry 0 only on a mono canvas); background: display units, only
    // entry 0 read. averageView shows the mean of the two images (used while aligning).
    void Do(const CVelImage* first, int firstX, int firstY, const CVelImage* second, double dx, double dy,
            double angle, int method, const float* transparent, const float* background, int useLevel,
            int averageView, const CRect* rect, int final);
};
