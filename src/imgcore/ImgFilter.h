// Small fixed-neighbourhood filters: mean, median, rank and Laplacian over three shapes, the unsharp
// mask on the weighted mean, and work images with mirrored borders. The single-sample estimators also
// serve callers outside a filter run (the pen tool, the Laplacian dialog).
//
// Shapes (type): 0 five-point cross (5 samples, half-size 1); 1 3 x 3 square (9, half-size 1); 2 5 x 5
// square without its corners (21, half-size 2); any other type the centre only (half-size 0).
// Row tables hold the addresses of sample (x, row) for the rows y - half .. y + half, mirrored at the top
// and bottom; columns past the left or right edge read the sample on the other side of x.
#pragma once

#include "ImgOpClass.h"

class CImgFilter : public CVelImage {
public:
    CImgFilter() = default;
    CImgFilter(const CImgFilter& source) : CVelImage(source, nullptr, nullptr) {}
    CImgFilter& operator=(const CImgFilter& source)
    {
        CVelImage::operator=(source);
        return *this;
    }
    ~CImgFilter() override = default;

    static int GetMeanR(int type);
    // (c + weight x S) / (1 + n x weight); plain (when given) receives the unweighted mean.
    float GetMeanRaw(const float* const* rows, int x, int type, double weight, double* plain) const;
    float GetMeanRaw(int x, int y, int type, double weight, int plane) const;
    float GetMedianRaw(const float* const* rows, int x, int type) const;
    float GetMedianRaw(int x, int y, int type, int plane) const;
    // rank (0-based) must lie below the shape's sample count.
    float GetMinMaxRaw(const float* const* rows, int x, int type, int rank) const;
    float GetLaplacianRaw(const float* const* rows, int x, int type, int plane) const;
    float GetMeanGray(const float* const* rows, int x, int type, double weight, double* plain, int plane) const;
    float GetMedianGray(const float* const* rows, int x, int type, int plane) const;
    float GetLaplacianGray(const float* const* rows, int x, int type, int plane) const;
    float GetMean256f(const float* const* rows, int x, int type, double weight, double* plain, int plane) const;
    float GetMedian256f(const float* const* rows, int x, int type, int plane) const;
    float GetLaplacian256f(const float* const* rows, int x, int type, int plane) const;
    float HighPassRaw(int x, int y, int plane) const;

    void MedianFilter(int type, const CVelImage* source, const CRect* rect, int final);
    void MinMaxFilter(int type, int rank, const CVelImage* source, const CRect* rect, int final);
    // Every plane is offset by the level minimum of plane 0.
    void LaplacianFilter(int type, const CVelImage* source, const CRect* rect, int final);
    void UnSharpMask(double amount, int type, double weight, double threshold, const CVelImage* source,
                     const CRect* rect, int final);
    void UnSharpMask(double amount, int type, double weight, double threshold, const CVelImage* source, int plane,
                     const CRect* rect, int final);

    // New images of (width + 2 border) x (height + 2 border) with mirrored borders (border 0 means 2); the
    // caller owns them; none when memory runs out. The development work image adds a fourth plane with
    // the mean of the three colour planes.
    CVelImage* MakeFilterWork(int border, int final);
    CVelImage* MakeDDWork(int border, int final);

protected:
    void CalcRect(int& left, int& top, int& right, int& bottom, const CRect* rect) const;
    void CalcShift(int& dx, int& dy, int unused, const CVelImage* image) const;
    void SetFilterAdr(int x, int y, int plane, int half, const float** rows, int flags) const;

private:
    // Fills out with the samples of the shape around column x; returns their count.
    int Gather(const float* const* rows, int x, int type, float* out) const;
    // Median (rank -1) or fixed rank of a shape over every pixel: the columns clear of the left and right
    // edges eight at a time through a sorting network, the rest (and any group holding a NaN) one by one.
    void RankFilter(int type, int rank, const CVelImage* source, const CRect* rect, int final, UINT textId);
    template <typename ValueFn>
    void RunFilter(const CVelImage* source, const CRect* rect, int final, UINT textId, int half, int firstPlane,
                   int lastPlane, ValueFn value);
    CVelImage* MakeWork(int border, int final, bool development);
};
