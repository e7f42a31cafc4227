// Background smoothing below a brightness level, a user kernel, iso-density contour lines, hot and cool
// pixel removal and a rank (minimum, maximum, n-th value) filter over a disc. The destination is this
// image; the source has the same size. None of them fails or stops on Esc.
#pragma once

#include "ImgOpClass.h"

class CImgFilterMisc : public CVelImage {
public:
    CImgFilterMisc() = default;
    CImgFilterMisc(const CImgFilterMisc& source) : CVelImage(source, nullptr, nullptr) {}
    CImgFilterMisc& operator=(const CImgFilterMisc& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgFilterMisc() override = default;

    // level in raw units; strength 0 copies, samples above the level are never changed.
    void BkgSmooth(double level, int half, double strength, const CVelImage* source, const CRect* rect, int final);
    // coefficients: (2 half + 1)^2 entries row by row, used as they are (no normalisation).
    void Custom(int half, const double* coefficients, const CVelImage* source, const CRect* rect, int final);
    void ContourFilter(int steps, int outOfLevel, const CVelImage* source, const CRect* rect, int final);
    // Thresholds are fractions |median / sample - 1|; both comparisons are strict.
    void NoiseCut(double size, int cool, double coolThreshold, int hot, double hotThreshold,
                  const CVelImage* source, const CRect* rect, int final);
    // rank 0-based among the disc's samples; a rank at or beyond the count writes 0.
    void MinMaxFilter(double size, int rank, const CVelImage* source, const CRect* rect, int final);
    // Number of positions in the disc of radius size (5 for 1, 9 for 1.5, 13 for 2).
    static int GetMinMaxFilterNmax(double size);
};
