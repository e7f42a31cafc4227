/*
 * Checks neighbourhood filters from the single window up to whole rows of rank results. The edge
 * rules of CFilterWindow, the coefficients of CFilterKernel and single Rank calls are held to
 * values worked out by hand. The FilterRankRow tests then run one query through two methods,
 * chosen by the last argument, and demand identical output. Method 1 takes part in both tests and
 * ties them together, and CFilterWindow::Rank serves as an outside reference for the median.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "FilterWindow.h"
#include "ImgTestUtil.h"

namespace {

// Sample value encodes its row: 10 x row + column.
CVelImage RowColumnImage(int width, int height)
{
    // The code is unique only up to ten columns: at x = 10 row 0 would look like row 1. Dividing a
    // column 0 sample by 10 gives back its row.
    std::vector<float> v;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) v.push_back(static_cast<float>(10 * y + x));
    return MakeImage(width, height, v);
}

}  // namespace

TEST(FilterWindow, RowsMirrorAtTopAndBottomAndColumnsClamp)
{
    const CVelImage image = RowColumnImage(5, 10);
    CFilterWindow window(&image, 2, 0, 0, 0, 2);
    std::vector<int> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(static_cast<int>(window.Row(i)[0]) / 10);
    // The top mirrors about row 0 itself, which is not repeated: row -1 reads row 1 and row -2
    // reads row 2.
    EXPECT_EQ(rows, (std::vector<int>{2, 1, 0, 1, 2}));
    ASSERT_EQ(window.Set(&image, 2, 0, 9, 0, 2), 1);
    rows.clear();
    for (int i = 0; i < 5; ++i) rows.push_back(static_cast<int>(window.Row(i)[0]) / 10);
    // The bottom mirrors behind the last row, which does repeat: row 10 reads row 9 and row 11
    // reads row 8.
    EXPECT_EQ(rows, (std::vector<int>{7, 8, 9, 9, 8}));
    EXPECT_EQ(window.Set(&image, 2, 0, 3, 1, 2), 0) << "a mono image has no plane 1";
    EXPECT_EQ(static_cast<int>(window.Row(0)[0]) / 10, 7) << "a refused Set leaves the window as it was";

    // Column 0 with a 3-tap row kernel reads columns 0, 0, 1 (clamped, not mirrored).
    const double taps[9] = {0, 0, 0, 1, 10, 100, 0, 0, 0};
    CFilterKernel kernel(1, taps, 9);
    window.Set(&image, 1, 0, 0, 0, 2);
    EXPECT_DOUBLE_EQ(window.Convolve(kernel, 0), 0 * 1 + 0 * 10 + 1 * 100);
    EXPECT_DOUBLE_EQ(window.Convolve(kernel, 2), 1 * 1 + 2 * 10 + 3 * 100);
}

TEST(FilterKernel, ShapesMatchTheirDefinitions)
{
    CFilterKernel disc;
    // The values follow from weight 1 at the centre and 0.5 at its eight neighbours: the total is
    // 5, so the coefficients become 0.2 and 0.1 and sum to 1.
    ASSERT_EQ(disc.MakeDisc(2, 2.0, 0.5), 1);
    EXPECT_FLOAT_EQ(disc.Coef(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(disc.Coef(1, 1), 0.1f);
    EXPECT_FLOAT_EQ(disc.Coef(-1, 0), 0.1f);
    EXPECT_FLOAT_EQ(disc.Coef(2, 0), 0.0f);
    EXPECT_FLOAT_EQ(disc.Coef(3, 0), 0.0f) << "outside the kernel";

    CFilterKernel mask;
    // The result counts the offsets with dx * dx + dy * dy up to the squared radius: 5 for radius
    // 1, 9 once 2.25 admits the diagonals, and 13 when 4 admits the offsets two steps along an
    // axis.
    EXPECT_EQ(mask.MakeDiscMask(1, 1.0), 5);
    EXPECT_EQ(mask.Coef(1, 1), 0.0f);
    EXPECT_EQ(mask.MakeDiscMask(2, 1.5), 9);
    EXPECT_EQ(mask.MakeDiscMask(2, 2.0), 13);

    CFilterKernel sharp;
    ASSERT_EQ(sharp.MakeSharp(1.0, 1.0), 1);
    // 5 - 4 * 1 = 1, so a flat area keeps its value; the edge kernel below has 8 - 8 * 1 = 0 and
    // turns a flat area to zero.
    EXPECT_FLOAT_EQ(sharp.Coef(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(sharp.Coef(0, 1), -1.0f);
    EXPECT_FLOAT_EQ(sharp.Coef(1, 1), 0.0f);

    CFilterKernel edge;
    edge.MakeEdge(1, 2.0);
    EXPECT_FLOAT_EQ(edge.Coef(0, 0), 8.0f);
    EXPECT_FLOAT_EQ(edge.Coef(1, 1), -1.0f);

    CFilterKernel gauss;
    gauss.MakeGaussian(2, -1.0);
    double sum = 0.0;
    for (int i = 0; i < gauss.GetLength(); ++i) sum += gauss.Coef(i);
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_GT(gauss.Coef(0, 0), gauss.Coef(1, 0));
    EXPECT_EQ(gauss.Alloc(1, 10, 1), 0) << "10 coefficients do not fit a 3 x 3 kernel";
}

TEST(FilterWindow, RankAtOrBeyondCountIsZero)
{
    const CVelImage image = RowColumnImage(5, 5);
    CFilterKernel mask;
    const int n = mask.MakeDiscMask(1, 1.0);
    CFilterWindow window(&image, 1, 0, 2, 0, 2);
    // The mask is a cross of five samples around row 2, column 2: in order 12, 21, 22, 23, 32.
    // Ranks run from 0 to 4, so n = 5 is already past the end.
    EXPECT_DOUBLE_EQ(window.Rank(mask, 2, 0), 12.0);
    EXPECT_DOUBLE_EQ(window.Rank(mask, 2, n - 1), 32.0);
    EXPECT_DOUBLE_EQ(window.Rank(mask, 2, n), 0.0);
}

// The sliding rank tree must give exactly what sorting every window gives.
TEST(FilterRankRow, TreeAndDirectSelectionAgree)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> dist(0, 40);  // many ties
    const int w = 37, h = 11;
    std::vector<float> v(w * h);
    for (auto& s : v) s = static_cast<float>(dist(rng));
    const CVelImage image = MakeImage(w, h, v);
    for (double size : {1.0, 2.5, 4.0}) {
        CFilterKernel mask;
        const int n = mask.MakeDiscMask(static_cast<int>(std::ceil(size)), size);
        const int ranks[3] = {0, n / 2, n - 1};
        for (bool skip : {false, true})
            for (int y : {0, 5, h - 1}) {
                std::vector<float> a(3 * w), b(3 * w);
                float* outA[3] = {a.data(), a.data() + w, a.data() + 2 * w};
                float* outB[3] = {b.data(), b.data() + w, b.data() + 2 * w};
                FilterRankQuery query;
                // With skip set, windows near the top and bottom hold fewer samples and a fixed
                // rank would miss their median, so the query asks for the median of the actual
                // count. Output not written stays zero in both a and b.
                if (skip) {
                    query.medianOfCount = true;
                } else {
                    query.ranks = ranks;
                    query.count = 3;
                }
                FilterRankRow(image, 0, mask, y, 0, w, query, skip, outA, 1);
                FilterRankRow(image, 0, mask, y, 0, w, query, skip, outB, 2);
                ASSERT_EQ(a, b) << "size " << size << " skip " << skip << " row " << y;
                // CFilterWindow mirrors rows where skip leaves them out, so it is a reference only
                // without skip. Output row 1 belongs to ranks[1], the median.
                if (!skip) {
                    CFilterWindow window(&image, mask.GetHalf(), 0, y, 0, 2);
                    for (int x = 0; x < w; ++x) ASSERT_EQ(a[w + x], window.Rank(mask, x, n / 2)) << x;
                }
            }
    }
}

// Small masks take the columns clear of the edges eight at a time through a sorting network; it must pick
// exactly the samples the per-column selection picks, in the same total order (ties, -0 below +0, NaN at
// the ends), with rows left out at the top and bottom and widths that end in a partial group.
TEST(FilterRankRow, VectorColumnsAgreeWithPerColumnSelection)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> dist(-20, 20);
    // At half size 3, 39 of the 45 columns are clear of the edges: four groups of eight and seven
    // over.
    const int w = 45, h = 9;
    std::vector<float> v(w * h);
    // Every fifth sample is a zero of alternating sign: -0 at index 0, 10, 20 and +0 at 5, 15, 25.
    for (size_t i = 0; i < v.size(); ++i) v[i] = i % 5 == 0 ? (i % 10 ? 0.0f : -0.0f) : static_cast<float>(dist(rng));
    v[2 * w + 20] = std::nanf("");
    v[6 * w + 11] = -std::nanf("");
    v[4 * w + 30] = -INFINITY;
    const CVelImage image = MakeImage(w, h, v);
    for (double size : {1.0, 1.5, 2.0, 2.9}) {
        CFilterKernel mask;
        const int n = mask.MakeDiscMask(static_cast<int>(std::ceil(size)), size);
        // Rank n lies past the last sample, which brings the outOfRange value into the comparison.
        const int ranks[4] = {0, n / 2, n - 1, n};
        for (bool skip : {false, true})
            for (int y = 0; y < h; ++y) {
                std::vector<float> a(4 * w), b(4 * w);
                float* outA[4] = {a.data(), a.data() + w, a.data() + 2 * w, a.data() + 3 * w};
                float* outB[4] = {b.data(), b.data() + w, b.data() + 2 * w, b.data() + 3 * w};
                FilterRankQuery query;
                query.outOfRange = -7.0f;
                if (skip) {
                    query.medianOfCount = true;
                } else {
                    query.ranks = ranks;
                    query.count = 4;
                }
                FilterRankRow(image, 0, mask, y, 1, w, query, skip, outA, 0);
                FilterRankRow(image, 0, mask, y, 1, w, query, skip, outB, 1);
                // Bytes are compared because == would call NaN unequal to itself and -0 equal to
                // +0, hiding the very order under test.
                ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                    << "size " << size << " skip " << skip << " row " << y;
            }
    }
}
