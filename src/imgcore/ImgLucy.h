// Richardson-Lucy restoration with a Gaussian point-spread function, a CCD noise model (gain and read-out
// noise), masking of bad pixels, an accelerated update with a line search and a chi-square stopping rule.
// Works on this image itself; the area is restored in a copy and written back only when every plane is done.
#pragma once

#include <cstddef>
#include <vector>

#include "ImgOpClass.h"

class CImgLucy : public CVelImage {
public:
    CImgLucy() = default;
    CImgLucy(const CImgLucy& source) : CVelImage(source, nullptr, nullptr) {}
    CImgLucy& operator=(const CImgLucy& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgLucy() override = default;

    // sigma: PSF radius in pixels; gain: electrons per count; noise: read-out noise in electrons;
    // iterations: the most passes per plane (all > 0). rect limits the work to that area at its own place
    // (a rectangle of the image's size is the whole image). final: progress is shown and Esc stops the run.
    // 1 when restored; 0 when memory ran out or the run was stopped (the image keeps its samples).
    int Do(double sigma, double gain, double noise, int iterations, const CRect* rect, int final);

private:
    // A width x height Gaussian centred at (width / 2, height / 2), summing to 1; empty when memory runs out.
    static std::vector<float> MakeGauss(double sigma, int width, int height);
};

// Work buffers of the restorations: n floats set to zero, false when memory runs out. A test may set the
// largest buffer that can be had (0: no limit) to reach the out-of-memory paths.
bool ImgRestoreAlloc(std::vector<float>& buffer, size_t n);
// Whether a work buffer of n floats is within the test's limit.
bool ImgRestoreAllowed(size_t n);
// A normalised Gaussian point-spread function of width x height centred at (width/2, height/2); empty
// when the size is not positive or the memory cannot be had.
std::vector<float> ImgRestoreGaussPsf(double sigma, int width, int height);
void ImgRestoreSetAllocLimit(size_t floats);
// Richardson-Lucy passes run by this process so far, all planes and runs together (for measurements).
size_t ImgLucyPassCount();
