// Tone reduction: each plane posterised in display units (0..255 through a plane's display level).
#pragma once

#include "ImgOpClass.h"

class CImgReduceTone : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgReduceTone);

    // Posterises each plane to steps values (1 to 256) from the level minimum upward.
    void Do(int steps, const CVelImage* source, const CRect* rect, int final);
};
