// Filters for astronomical pictures: star sharpening by a fractional rank over a disc, star enhancement
// (a thresholded edge response of the smoothed image added back), nebula smoothing that spares stars and
// their surroundings, and digital development (each sample divided by a blurred mask of itself). The
// destination is this image; the source has the same size. None of them fails or stops on Esc.
#pragma once

#include "ImgOpClass.h"

class CImgFilterSpecial : public CVelImage {
public:
    CImgFilterSpecial() = default;
    CImgFilterSpecial(const CImgFilterSpecial& source) : CVelImage(source, nullptr, nullptr) {}
    CImgFilterSpecial& operator=(const CImgFilterSpecial& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgFilterSpecial() override = default;

    // Number of positions of the disc of radius size.
    static int GetStarSharpFilterNum(double size);
    // position: a fractional rank in 0..n - 1 (clamped there); threshold a fraction.
    void StarSharpFilter(double size, double position, double threshold, int leaveCenter, const CVelImage* source,
                         const CRect* rect, int final);
    void StarEnhanceFilter(double size, double gain, double threshold, const CVelImage* source, const CRect* rect,
                           int final);
    void NebularSmootherFilter(double sigma, double threshold, double radius, const CVelImage* source,
                               const CRect* rect, int final);
    // planeMap: per destination plane the plane (0..2) whose blur is its mask, or 3 for the mean of three.
    void DigitalDvlp(double level, double edge, const CVelImage* source, const int* planeMap, const CRect* rect,
                     int final);
};
