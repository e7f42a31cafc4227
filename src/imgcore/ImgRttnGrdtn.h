// The rotational gradient that brings out jets and shells around a comet's nucleus.
#pragma once

#include "ImgOpClass.h"

class CImgRttnGrdtn : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgRttnGrdtn);

    // Each sample against the samples at the same distance from (centreX, centreY) turned by +-angle
    // degrees: (source x (weight + 2) - A - B) / weight, or source x 2 - A - B with weight 0.
    void Do(double angle, double weight, double centreX, double centreY, const CVelImage* source, const CRect* rect,
            int final);

protected:
    void CalcRect(const CRect* rect, int& left, int& top, int& right, int& bottom) const
    {
        NormalizeRect(rect, left, top, right, bottom);
    }
};
