/*
 * Checks a histogram equalisation that works by rank: a plane's samples are sorted, and the one at
 * rank r of N becomes min + r * (max - min) / N. Equal samples still get separate ranks, so the
 * tests compare them without regard to order. After a run the source's levels hold each plane's
 * own minimum and maximum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ImgHstEql.h"
#include "ImgTestUtil.h"

TEST(ImgHstEql, RanksSpreadOverTheRangeAndTiesTakeDistinctValues)
{
    CVelImage src = MakeImage(2, 2, {10, 20, 20, 30});
    auto dst = As<CImgHstEql>(src);
    ASSERT_EQ(dst.Do(&src), 1);
    // The step is (30 - 10) / 4 = 5, giving 10, 15, 20, 25; the maximum itself is not reached.
    const auto out = Samples(dst);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[3], 25);
    EXPECT_EQ(std::min(out[1], out[2]), 15);
    EXPECT_EQ(std::max(out[1], out[2]), 20);
    EXPECT_EQ(src.GetLevelMin(0), 10);
    EXPECT_EQ(src.GetLevelMax(0), 30);
}

TEST(ImgHstEql, ColourPlanesEachGetTheirOwnRangeAndLevel)
{
    CVelImage src = MakeImage(3, 1, {1, 2, 3, 100, 100, 400, -5, 0, 5}, 3);
    auto dst = As<CImgHstEql>(src);
    ASSERT_EQ(dst.Do(&src), 1);
    const auto red = Samples(dst, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(red[i], 1 + 2.0 / 3 * i, 1e-5);
    const auto green = Samples(dst, 1);
    EXPECT_EQ(std::set<float>(green.begin(), green.begin() + 2), (std::set<float>{100, 200}));
    EXPECT_EQ(green[2], 300);
    EXPECT_EQ(src.GetLevelMin(2), -5);
    EXPECT_EQ(src.GetLevelMax(2), 5);
}

TEST(ImgHstEql, EveryPixelIsWrittenOnALargeFlatAreaWithAFewBrightPixels)
{
    // Many equal values in one bin plus values right at the bin edges: every destination sample must be
    // rewritten (the destination starts at -1), and the ranks must be a permutation.
    const int w = 64, h = 64;
    std::vector<float> v(static_cast<size_t>(w) * h, 3.0f);
    v[0] = 0.0f;
    v[1] = 1.0f;
    // Indices run from 14 to 2093, clear of the two samples set above.
    for (int i = 2; i < 300; ++i) v[static_cast<size_t>(i) * 7] = 1.0f / 3.0f * (i % 4);
    CVelImage src = MakeImage(w, h, v);
    auto dst = As<CImgHstEql>(MakeFlat(w, h, -1.0f));
    ASSERT_EQ(dst.Do(&src), 1);
    auto out = Samples(dst);
    std::sort(out.begin(), out.end());
    // After sorting, a pixel left at -1 would come first, where 0 is expected.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], i * 3.0 / (w * h), 1e-5) << i;
}

TEST(ImgHstEql, FlatPlaneAndShapeMismatchFail)
{
    CVelImage flat = MakeFlat(3, 2, 7.0f);
    auto dst = As<CImgHstEql>(MakeFlat(3, 2, -1.0f));
    EXPECT_EQ(dst.Do(&flat), 0);
    // A flat plane reports failure yet still copies the source's samples, unlike the shape
    // mismatch below, which leaves the destination untouched.
    EXPECT_EQ(Samples(dst), std::vector<float>(6, 7.0f));

    CVelImage other = MakeImage(2, 2, {1, 2, 3, 4});
    auto wrong = As<CImgHstEql>(MakeFlat(3, 2, -1.0f));
    EXPECT_EQ(wrong.Do(&other), 0);
    EXPECT_EQ(Samples(wrong), std::vector<float>(6, -1.0f));
}
