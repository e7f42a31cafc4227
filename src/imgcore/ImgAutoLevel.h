// Automatic display levels from the mean and standard deviation of the image's own samples.
#pragma once

#include "ImgOpClass.h"

class CImgAutoLevel : public CVelImage {
public:
    CImgAutoLevel() = default;
    CImgAutoLevel(const CImgAutoLevel& source) : CVelImage(source, nullptr, nullptr) {}
    CImgAutoLevel& operator=(const CImgAutoLevel& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgAutoLevel() override = default;

    // Levels := mean - lowFactor x deviation .. mean + highFactor x deviation: raw samples of a mono image,
    // each plane of a colour image with perPlane, else the brightness (planes 1 and 2 follow plane 0).
    // An empty area or a deviation of 0 leaves the levels as they are.
    void Do(double lowFactor, double highFactor, int perPlane, const CRect* rect);
    // The factors that Do would need for the current levels of plane 0 (3.0 where the level lies on the
    // wrong side of the mean). 0 and the outputs untouched for an empty area or a deviation of 0.
    int Get(double& lowFactor, double& highFactor, const CRect* rect) const;

protected:
    // Mean and population deviation over columns left..right - 1 and rows top..bottom - 1 of the raw
    // samples of plane (raw nonzero) or of the brightness taken back to plane 0's scale.
    void GetAvrStd(int left, int top, int right, int bottom, double& mean, double& deviation, int raw,
                   int plane) const;
};
