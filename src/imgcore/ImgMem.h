// Maximum-entropy restoration with a Gaussian point-spread function: the positive image whose blurred form
// fits the data to the noise level with the largest entropy, found by Newton and conjugate-direction steps
// with a line search and an adaptive Lagrange parameter. Works on this image itself; the area is restored
// in a copy and written back only when every plane is done.
//
// The spectral convolution it runs on keeps static state: one restoration at a time, on one thread.
// Areas are padded to powers of two of at most 512 in each direction.
#pragma once

#include <vector>

#include "ImgOpClass.h"

class CImgMem : public CVelImage {
public:
    CImgMem() = default;
    CImgMem(const CImgMem& source) : CVelImage(source, nullptr, nullptr) {}
    CImgMem& operator=(const CImgMem& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgMem() override = default;

    // sigma: PSF radius in pixels; noise: the noise in counts (squared before use); iterations: the most
    // passes per plane (all > 0). rect limits the work to that area at its own place (a rectangle of the
    // image's size is the whole image). final: progress is shown and Esc stops the run. 1 when restored; 0
    // when memory ran out, the area is too large for the transform, or the run was stopped (the image keeps
    // its samples).
    int Do(double sigma, double noise, int iterations, const CRect* rect, int final);

private:
    // A width x height Gaussian centred at (width / 2, height / 2), summing to 1; empty when memory runs out.
    static std::vector<float> MakeGauss(double sigma, int width, int height);
};
