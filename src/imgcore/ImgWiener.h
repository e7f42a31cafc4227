// Restoration by a Wiener filter with a Gaussian point-spread function. Works on this image itself (the
// caller puts the picture to restore into it first). The result's overall scale depends on the PSF sum
// and the padded plane size; callers set automatic levels afterwards.
#pragma once

#include "ImgOpClass.h"

class CImgWiener : public CVelImage {
public:
    CImgWiener() = default;
    CImgWiener(const CImgWiener& source) : CVelImage(source, nullptr, nullptr) {}
    CImgWiener& operator=(const CImgWiener& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgWiener() override = default;

    // sigma: PSF radius in pixels; gamma: noise parameter (both > 0). rect (clipped to the image) limits the
    // work to that area at its own place. 1 when restored, 0 when memory ran out (image unchanged). Esc
    // does not stop it.
    int Do(double sigma, double gamma, const CRect* rect, int final);
};
