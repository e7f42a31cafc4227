// Stacks registered images by the median of each pixel, one row at a time: the caller stores the same
// row of every image, moved and turned into register, then asks for the medians of that row.
#pragma once

#include <memory>
#include <vector>

#include "VelImage.h"

// One row of one image for every plane, indexed plane x width + column, with a flag per sample telling
// whether the image covered it.
class CLineData {
public:
    explicit CLineData(int n) : m_pValues(new double[n]), m_pValid(new int[n]) {}
    CLineData(const CLineData&) = delete;
    CLineData& operator=(const CLineData&) = delete;
    virtual ~CLineData() = default;

    double* GetValues() { return m_pValues.get(); }
    const double* GetValues() const { return m_pValues.get(); }
    int* GetValid() { return m_pValid.get(); }
    const int* GetValid() const { return m_pValid.get(); }

private:
    std::unique_ptr<double[]> m_pValues;
    std::unique_ptr<int[]> m_pValid;
};

class CImgMedianComposit : public CVelImage {
public:
    // Starts the target's progress (always shown), one step per Calc.
    explicit CImgMedianComposit(CVelImage* target);
    CImgMedianComposit(const CImgMedianComposit&) = delete;
    CImgMedianComposit& operator=(const CImgMedianComposit&) = delete;
    // Ends the target's progress.
    ~CImgMedianComposit() override;

    // Adds image's contribution to the row: target pixel (x, row) reads image moved by (dx, dy) and turned
    // by angle degrees about its reference centre, bilinear; samples it does not cover are left out.
    void Store(const CVelImage* image, int row, double dx, double dy, double angle);
    // Writes the medians of the stored row into the target (the upper middle value for an even count,
    // 0 where no image covered the pixel) and clears the stored lines.
    void Calc();

    int GetCount() const { return m_nCount; }

private:
    static constexpr int kGrowBy = 10;

    std::vector<CLineData*> m_LineArray;
    CVelImage* m_pTarget = nullptr;
    int m_nCount = 0;
    int m_nCurrentRow = 0;
    void ClearLines();
};
