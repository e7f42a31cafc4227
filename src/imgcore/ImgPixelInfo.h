// Statistics of a rectangle or of a square around a point, plane by plane: maximum, minimum, mean,
// population deviation and, on request, the median. Nothing is written and no progress is shown.
#pragma once

#include "ImgOpClass.h"

class CImgPixelInfo : public CVelImage {
public:
    CImgPixelInfo() = default;
    CImgPixelInfo(const CImgPixelInfo& source) : CVelImage(source, nullptr, nullptr) {}
    CImgPixelInfo& operator=(const CImgPixelInfo& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgPixelInfo() override = default;

    // Each output is an array of three doubles, set to 0 first (entries of missing planes stay 0); median
    // may be null. The rectangle is clipped to the image. Throws the framework's memory exception when the
    // median's scratch memory cannot be had.
    void Calc(CRect rect, double* maximum, double* minimum, double* mean, double* deviation, double* median) const;
    // The square of half-size size / 2 around point (an even size measures size + 1 pixels across).
    void Calc(CPoint point, int size, double* maximum, double* minimum, double* mean, double* deviation,
              double* median) const;
};
