// The mean squared difference at fractional offsets from sums made once per whole-pixel cell (a part of
// the image matching, see ImgMatching.h). Every offset x = cx - fx, y = cy - fy with fx, fy in [0, 1)
// blends the template cells (i, j) .. (i + 1, j + 1) at (c - cx, r - cy) with the same four weights, so over
// the overlap that every such offset shares the sum of squares is a quadratic in the weights: one pass
// over the pictures gives its fifteen sums (the reference's squares, its products with the four blended
// samples, their ten products with each other) per plane. An offset with fx or fy 0 also covers the
// template's last column or row; those few samples are added one by one.
#pragma once

#include <cstddef>
#include <vector>

#include "MatchingParts.h"

class CVelImage;

namespace matching {

class FractionalCells {
public:
    FractionalCells(const CVelImage& ref, const CVelImage& templ, const double* gains);

    // The cells the offsets fall in, each made once, all in one pass over the pictures.
    void Prepare(const std::vector<Offset>& offsets);
    // The value at (x, y); evaluated directly where its cell could not be made.
    double Value(double x, double y) const;

    static constexpr int kSums = 15;

private:
    struct Cell {
        int cx = 0, cy = 0;
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;  // the overlap every offset strictly inside the cell shares
        bool usable = false;
        std::vector<double> sums;  // kSums per plane
    };
    struct Block;

    const Cell* Find(int cx, int cy) const;
    // The cells from first on.
    void Make(std::size_t first);
    // Four cells made as a block; false, nothing made, when they are not a block of four sharing a core.
    bool MakeBlock(const std::vector<Cell*>& made);
    // A block's sums of one plane.
    void MakeBlockPlane(const Block& block, int p);
    // The template's last column (fx 0) and last row (fy 0) of the offset (x, y) in cell, read by the
    // bilinear rule, added to total; the overlap's corner past the cell's into cEnd and rEnd.
    void AddLastColumnAndRow(const Cell& cell, double x, double y, double& total, int& cEnd, int& rEnd) const;

    const CVelImage& m_Ref;
    const CVelImage& m_Templ;
    const double* m_Gains;
    const int m_nPlanes;
    std::vector<Cell> m_Cells;
};

}  // namespace matching
