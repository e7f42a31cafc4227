// Row windows and square kernels shared by the convolution, rank and mask filters (not exported).
//
// A window holds the addresses of 2a + 1 rows of one plane around a centre row, mirrored at the image
// edges: row -1 reads row 1 (row 0 is not repeated), row height reads row height - 1. Columns outside the
// image are clamped. Kernels are (2a + 1) x (2a + 1) floats, row by row; offset (dx, dy) lies at index
// (dy + a) x side + (dx + a).
#pragma once

#include <vector>

class CVelImage;

// Mirrors an index into 0..size - 1 by the filter border rule.
inline int FilterMirror(int r, int size)
{
    if (r < 0) r = -r;
    if (r >= size) r = 2 * size - r - 1;
    return r < 0 ? 0 : (r >= size ? size - 1 : r);
}

class CFilterKernel {
public:
    CFilterKernel() = default;
    CFilterKernel(int a, const float* table, int count) { FromTable(a, table, count); }
    CFilterKernel(int a, const double* table, int count) { FromDoubles(a, table, count); }
    virtual ~CFilterKernel() = default;

    // 0 when required is nonzero and larger than the new length.
    int Alloc(int a, int required, int zero);
    int FromTable(int a, const float* table, int count);
    int FromDoubles(int a, const double* table, int count);
    // R = -1 stands for "use a"; the disc, sharp and edge shapes compare the squared distance with R
    // itself, the mask with R squared.
    int MakeGaussian(int a, double sigma);
    int MakeDisc(int a, double radius, double value);
    int MakeSharp(double radius, double k);
    int MakeEdge(int a, double radius);
    int MakeDiscMask(int a, double radius);  // returns the number of marked positions
    void Normalize();

    float Coef(int index) const { return index >= 0 && index < m_nLength ? m_Coef[index] : 0.0f; }
    float Coef(int dx, int dy) const { return Coef((dy + m_nHalf) * m_nSide + dx + m_nHalf); }
    float* CoefPtr(int dx, int dy);
    int GetHalf() const { return m_nHalf; }
    int GetSide() const { return m_nSide; }
    int GetLength() const { return m_nLength; }
    const float* Data() const { return m_Coef.data(); }

private:
    int m_nHalf = 0;
    int m_nSide = 0;
    int m_nLength = 0;
    std::vector<float> m_Coef;
};

class CFilterWindow {
public:
    CFilterWindow() = default;
    CFilterWindow(const CVelImage* image, int half, int x0, int y, int plane, int flags)
    {
        Set(image, half, x0, y, plane, flags);
    }
    virtual ~CFilterWindow() = default;

    // 0 without change when plane is not one of the image's planes.
    int Set(const CVelImage* image, int half, int x0, int y, int plane, int flags);
    double Convolve(const CFilterKernel& kernel, int x) const;
    // Convolve for every column of left..right - 1 into out[x - left]; the same sums, taken row-wise.
    void ConvolveRow(const CFilterKernel& kernel, int left, int right, double* out) const;
    double ConvolveClamped(const CFilterKernel& kernel, int x, double low, double high) const;
    double At(int x, int y) const;
    // The samples under the kernel positions whose coefficient is 1, sorted ascending; returns the count.
    int Collect(const CFilterKernel& kernel, int x);
    double Rank(const CFilterKernel& kernel, int x, int rank);
    const float* Values() const { return m_Values.data(); }
    int GetCount() const { return m_nCount; }
    const float* Row(int i) const { return m_Rows[i]; }
    int GetHalf() const { return m_nHalf; }

private:
    std::vector<const float*> m_Rows;
    int m_nHalf = -1;
    int m_nX0 = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    const CVelImage* m_pImage = nullptr;
    std::vector<float> m_Values;
    int m_nCount = 0;
};

// Rank selection over a 0/1 mask for every column of one row, with the same multiset as
// CFilterWindow::Collect (rows mirrored, columns clamped) or, with skipOutside, only the positions that lie
// inside the image. For each column x in left..right - 1, out[i][x - left] receives the value of rank
// ranks[i] (ranks taken relative to the count when skipOutside: rank = count x num / den is given by
// rankOfCount instead). Large masks slide a rank tree along the row instead of sorting every window, so
// the cost grows with the mask's side, not its area.
struct FilterRankQuery {
    const int* ranks = nullptr;   // fixed ranks (0-based) ...
    int count = 0;                // ... and how many
    bool medianOfCount = false;   // or: a single rank count / 2 of the positions actually used
    float outOfRange = 0.0f;      // written for a rank at or beyond the count
};
void FilterRankRow(const CVelImage& image, int plane, const CFilterKernel& mask, int y, int left, int right,
                   const FilterRankQuery& query, bool skipOutside, float* const* out, int forcePath = 0);

// One position of a rank mask: a source row (from column 0) and the column offset read from it.
struct RankTap {
    const float* row;
    int dx;
};
constexpr int kRankColumnsMax = 32;
// Rank selection over count taps (1 .. kRankColumnsMax) for the columns x0 .. x1 - 1, eight columns at a
// time, where every tap lies inside its row: out[q][x - outBase] receives the value of rank ranks[q]
// (outOfRange for a rank outside 0 .. count - 1). The order is the total order of FilterRankRow; with
// plainOrder, the floats' own comparison instead, and a group of eight columns holding a NaN (which that
// comparison cannot order) is not written but its first column appended to redo. Returns the first column
// not done: fewer than eight remain before x1.
int RankColumns(const RankTap* taps, int count, int x0, int x1, const int* ranks, int rankCount, float outOfRange,
                bool plainOrder, float* const* out, int outBase, std::vector<int>* redo);
