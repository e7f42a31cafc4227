// Brightness and contrast in display units about a centre value.
#pragma once

#include "ImgOpClass.h"

class CImgBright : public CVelImage {
public:
    CImgBright() = default;
    CImgBright(const CImgBright& source) : CVelImage(source, nullptr, nullptr) {}
    CImgBright& operator=(const CImgBright& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgBright() override = default;

    // v = (source - minimum) / range x 255 with this image's plane-0 level for every plane;
    // v' = v + (v - centre) x contrast / 256 + brightness; written back through the same level, unclamped.
    // Samples outside the rectangle keep their values. Esc does not stop it.
    void Do(double brightness, double contrast, double centre, const CVelImage* source, const CRect* rect,
            int final);
};
