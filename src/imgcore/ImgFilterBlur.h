// Blur filters of the blur dialog: mean, mean that spares edges, median over a disc and Gaussian. Each
// exists with one size (and weight) for all planes and with arrays indexed by the destination's planes.
// The destination is this image; the source has the same size. Esc does not stop them.
#pragma once

#include "ImgOpClass.h"

class CImgFilterBlur : public CVelImage {
public:
    CImgFilterBlur() = default;
    CImgFilterBlur(const CImgFilterBlur& source) : CVelImage(source, nullptr, nullptr) {}
    CImgFilterBlur& operator=(const CImgFilterBlur& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgFilterBlur() override = default;

    // Disc of squared radius size (weight on the ring, 1 at the centre, normalised).
    void MeanFilter(double size, double weight, const CVelImage* source, const CRect* rect, int final);
    void MeanFilter(const double* size, const double* weight, const CVelImage* source, const CRect* rect, int final);
    // Smoothed where flat, the source sample where the edge response (in level ranges) is strong.
    void MeanWithoutEdgeFilter(double size, double weight, const CVelImage* source, const CRect* rect, int final);
    void MeanWithoutEdgeFilter(const double* size, const double* weight, const CVelImage* source, const CRect* rect,
                               int final);
    // Median of the true disc of radius size; positions outside the image are left out.
    void MedianFilter(double size, const CVelImage* source, const CRect* rect, int final);
    void MedianFilter(const double* size, const CVelImage* source, const CRect* rect, int final);
    void GaussianFilter(double sigma, const CVelImage* source, const CRect* rect, int final);
    void GaussianFilter(const double* sigma, const CVelImage* source, const CRect* rect, int final);
};
