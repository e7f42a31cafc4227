/*
 * Checks the operations that change an image's size: placing it on a new canvas, resampling it,
 * and summing blocks of pixels. Each takes the source by pointer and writes into a separate object
 * made with As, so the source stays intact while the destination changes size. A nonzero return
 * means success; refused sizes and factors return 0. Sources are mostly ramps, where each sample
 * value tells which pixel it came from.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "ImgSoftBinning.h"
#include "ImgResize.h"
#include "ImgResolution.h"
#include "ImgTestUtil.h"

namespace {

// Numbers the samples from 1, row after row and plane after plane, so in a 4 x 4 image plane 1
// starts at 17.
CVelImage Ramp(int width, int height, int planes = 1)
{
    std::vector<float> v(static_cast<size_t>(width) * height * planes);
    std::iota(v.begin(), v.end(), 1.0f);
    return MakeImage(width, height, v, planes);
}

}  // namespace

TEST(ImgResize, PlacesByAnchorFillsAndCuts)
{
    // 2 x 2: 1 2 / 3 4, level 0..510 so fill 100 (display units) is 200 raw.
    CVelImage src = Ramp(2, 2);
    src.CImage::SetLevel(0, 0, 510);
    const float fill[3] = {100, 0, 0};
    struct Case {
        int width, height, anchor;
        std::vector<float> out;
    };
    // Anchors 0, 4 and 8 are the top-left, centre and bottom-right positions. The anchor also
    // decides what survives a cut: at 1 x 1, anchor 8 keeps the 4 and anchor 0 the 1.
    const Case cases[] = {
        {4, 4, 4, {200, 200, 200, 200, 200, 1, 2, 200, 200, 3, 4, 200, 200, 200, 200, 200}},  // centred
        {3, 2, 0, {1, 2, 200, 3, 4, 200}},                                                    // top-left
        {3, 3, 8, {200, 200, 200, 200, 1, 2, 200, 3, 4}},                                     // bottom-right
        {1, 1, 8, {4}},                                                                       // keeps bottom-right
        {1, 1, 42, {1}},                                                                      // acts as 0
    };
    for (const auto& c : cases) {
        auto dst = As<CImgResize>(src);
        ASSERT_NE(dst.Do(c.width, c.height, c.anchor, fill, &src, 0), 0);
        EXPECT_EQ(Samples(dst), c.out) << c.width << "x" << c.height << " anchor " << c.anchor;
    }
    auto dst = As<CImgResize>(src);
    EXPECT_EQ(dst.Do(0, 5, 0, fill, &src, 0), 0);
    // A refused size leaves the destination at its old width.
    EXPECT_EQ(dst.GetWidth(), 2);
}

TEST(ImgResolution, SameSizeReproducesAndWholePixelsStay)
{
    const CVelImage src = Ramp(5, 4, 3);
    auto linear = As<CImgResolution>(src);
    ASSERT_NE(linear.ByLinear(&src, 5, 4, 0), 0);
    EXPECT_EQ(Samples(linear), Samples(src));
    auto cubic = As<CImgResolution>(src);
    ASSERT_NE(cubic.ByCubic(&src, 5, 4, 0), 0);
    const auto got = Samples(cubic);
    const auto want = Samples(src);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << i;
}

TEST(ImgResolution, DoublingReadsHalfPixelsWithoutShift)
{
    // Row 0, 10, 20, 30: doubling reads positions 0, 0.5, 1, ... ; the last column clamps at 30.
    const CVelImage src = MakeImage(4, 2, {0, 10, 20, 30, 0, 10, 20, 30});
    auto dst = As<CImgResolution>(src);
    ASSERT_NE(dst.Do(&src, 8, 4, 0), 0);
    EXPECT_EQ(Samples(dst, 0).size(), 32u);
    // Column x reads position x / 2. Column 7 reads 3.5, whose right neighbour is past the end and
    // is replaced by the last sample, hence 30 twice. Both source rows are equal, so vertical
    // interpolation does not alter the result.
    const std::vector<float> row = {0, 5, 10, 15, 20, 25, 30, 30};
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(dst.GetPixelGrayRaw(x, 1, 0), row[x], 1e-4) << x;

    // Cubic on a straight ramp stays on it between pixels (the kernel reproduces linear data).
    const CVelImage wide = MakeImage(8, 2, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7});
    auto cubic = As<CImgResolution>(wide);
    ASSERT_NE(cubic.ByCubic(&wide, 16, 4, 0), 0);
    // Column 5 reads position 2.5, far enough from the ends that repeated edge samples do not bend
    // the ramp.
    EXPECT_NEAR(cubic.GetPixelGrayRaw(5, 0, 0), 2.5f, 1e-4);
    EXPECT_EQ(cubic.ByCubic(&wide, 0, 4, 0), 0);
}

TEST(ImgResolution, CubicOnATinyImageStaysInside)
{
    const CVelImage one = MakeImage(1, 1, {9});
    auto dst = As<CImgResolution>(one);
    ASSERT_NE(dst.ByCubic(&one, 3, 3, 0), 0);
    // All neighbours the kernel asks for must fall back to the single sample, and its weights must
    // add up to 1 to give 9 again.
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 2, 0), 9.0f, 1e-4);
}

TEST(ImgSoftBinning, SumsBlocksWithOrWithoutPartialEdges)
{
    const CVelImage src = MakeFlat(5, 5, 1.0f);
    auto keep = As<CImgSoftBinning>(src);
    ASSERT_NE(keep.Do(2, 2, 1, 0, &src, 0), 0);
    // Blocks are summed, not averaged: a full 2 x 2 block of ones gives 4, the cut ones at the
    // edges 2, and the corner 1. Without partial blocks the fifth row and column are dropped.
    EXPECT_EQ(Samples(keep), (std::vector<float>{4, 4, 2, 4, 4, 2, 2, 2, 1}));
    auto drop = As<CImgSoftBinning>(src);
    ASSERT_NE(drop.Do(2, 2, 0, 0, &src, 0), 0);
    EXPECT_EQ(Samples(drop), (std::vector<float>{4, 4, 4, 4}));
}

TEST(ImgSoftBinning, ScalesLevelsAndRefusesBadFactors)
{
    CVelImage src = Ramp(4, 4, 3);
    for (int p = 0; p < 3; ++p) src.CImage::SetLevel(p, 10.0 * (p + 1), 100.0 * (p + 1));
    auto dst = As<CImgSoftBinning>(src);
    ASSERT_NE(dst.Do(2, 2, 0, 1, &src, 0), 0);
    for (int p = 0; p < 3; ++p) {
        // With the fourth argument set, the levels grow by the block's pixel count, 2 x 2 = 4,
        // just as the sums do.
        EXPECT_DOUBLE_EQ(dst.GetLevelMin(p), 40.0 * (p + 1));
        EXPECT_DOUBLE_EQ(dst.GetLevelMax(p), 400.0 * (p + 1));
    }
    EXPECT_EQ(dst.GetPixelGrayRaw(0, 0, 1), 17 + 18 + 21 + 22);
    for (int bad : {0, -2}) {
        auto refused = As<CImgSoftBinning>(src);
        EXPECT_EQ(refused.Do(bad, 2, 1, 0, &src, 0), 0);
        EXPECT_EQ(refused.Do(2, bad, 1, 0, &src, 0), 0);
        EXPECT_EQ(refused.GetWidth(), 4);
    }
    auto tooBig = As<CImgSoftBinning>(src);
    // A block 5 wide does not fit into 4 columns, and with partial blocks off no output column
    // would be left.
    EXPECT_EQ(tooBig.Do(5, 1, 0, 0, &src, 0), 0);
}
