// Sharpen filters of the sharpen dialog: sharpen, sharpen only on edges and the Gaussian unsharp mask,
// each with one size for all planes or arrays indexed by the destination's planes. The destination is
// this image; the source has the same size. Esc does not stop them.
#pragma once

#include "ImgOpClass.h"

class CImgFilterSharp : public CVelImage {
public:
    CImgFilterSharp() = default;
    CImgFilterSharp(const CImgFilterSharp& source) : CVelImage(source, nullptr, nullptr) {}
    CImgFilterSharp& operator=(const CImgFilterSharp& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgFilterSharp() override = default;

    void SharpFilter(double size, double weight, const CVelImage* source, const CRect* rect, int final);
    void SharpFilter(const double* size, const double* weight, const CVelImage* source, const CRect* rect, int final);
    void SharpEdgeFilter(double size, double weight, const CVelImage* source, const CRect* rect, int final);
    void SharpEdgeFilter(const double* size, const double* weight, const CVelImage* source, const CRect* rect,
                         int final);
    // The threshold is a fraction (the dialog's percentage x 0.01).
    void UnSharpMask(double size, double weight, double threshold, const CVelImage* source, const CRect* rect,
                     int final);
    void UnSharpMask(const double* size, const double* weight, const double* threshold, const CVelImage* source,
                     const CRect* rect, int final);
};
