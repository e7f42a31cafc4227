/*
 * Checks per-sample colour operations on images small enough to work out by hand. A test builds a
 * source with its planes stored one after another, makes a destination with As, calls Do with the
 * source or a Lab image made from it, and compares raw samples. Levels count as much as samples:
 * they scale the offsets, set the ends of the inversion and fix the tone steps, so the tests set
 * them before the destination is made.
 */
#include <gtest/gtest.h>

#include "Color.h"
#include "ImgColorBalance.h"
#include "ImgTestUtil.h"
#include "ImgInvert.h"
#include "ImgLabColorEnhance.h"
#include "ImgReduceTone.h"
#include "ImgSeparation.h"

TEST(ImgColorBalance, OffsetsPlanesThroughPlaneZeroLevel)
{
    CVelImage src = MakeImage(2, 1, {0, 1000, 5, 6, 7, 8}, 3);
    for (int p = 0; p < 3; ++p) src.CImage::SetLevel(p, 0, p == 0 ? 2550 : 10);
    auto dst = As<CImgColorBalance>(src);
    // Offsets are on a scale of 255, stretched by plane 0's range: 10 x 2550 / 255 = 100, and -5.1
    // becomes -51. By its own range of 10, plane 2 would move by only -0.2. The result of -44 lies
    // below the level minimum and is not clamped.
    dst.Do(10, 0, -5.1, &src, nullptr, 0);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 0), 100, 1e-3);
    EXPECT_NEAR(dst.GetPixelGrayRaw(1, 0, 0), 1100, 1e-3);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 1), 5, 1e-4);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 2), 7 - 51, 1e-3) << "plane 0's range scales every plane";

    // Mono takes the red offset; a rectangle limits the work.
    CVelImage mono = MakeImage(2, 1, {0, 0});
    auto m = As<CImgColorBalance>(mono);
    const CRect first(0, 0, 1, 1);
    m.Do(20, 99, 99, &mono, &first, 0);
    EXPECT_EQ(Samples(m), (std::vector<float>{20, 0}));
}

TEST(ImgInvert, SwapsTheLevelsAndTwiceGivesBack)
{
    CVelImage src = MakeImage(3, 1, {10, 50, 110});
    src.CImage::SetLevel(0, 10, 110);
    auto once = As<CImgInvert>(src);
    // A sample v becomes minimum + maximum - v, so 50 gives 10 + 110 - 50 = 70. The second pass
    // returns to 50 only if the level is still 10..110.
    once.Do(&src, nullptr, 0);
    EXPECT_EQ(Samples(once), (std::vector<float>{110, 70, 10}));
    auto twice = As<CImgInvert>(once);
    twice.Do(&once, nullptr, 0);
    EXPECT_EQ(Samples(twice), Samples(src));
}

TEST(ImgReduceTone, PosterisesFromTheLevelMinimum)
{
    struct Case {
        int steps;
        std::vector<float> out;
    };
    // Level 0..255: samples below, inside and above the level.
    const std::vector<float> in = {-20, 0, 127, 128, 200, 255, 300};
    // The step index is floor((v - minimum) x steps / range), held within 0..steps - 1. With 4
    // steps a step is 63.75 wide: 200 falls in step 3 and gives 191.25, and 255 would be step 4
    // but stays in 3. 1000 steps act as 256, and 0 as 1.
    const Case cases[] = {
        {2, {0, 0, 0, 127.5f, 127.5f, 127.5f, 127.5f}},
        {1, {0, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {4, {0, 0, 63.75f, 127.5f, 191.25f, 191.25f, 191.25f}},
        {1000, {0, 0, 255.0f * 127 / 256, 127.5f, 255.0f * 200 / 256, 255.0f * 255 / 256, 255.0f * 255 / 256}},
    };
    const CVelImage src = MakeImage(7, 1, in);
    for (const auto& c : cases) {
        auto dst = As<CImgReduceTone>(src);
        dst.Do(c.steps, &src, nullptr, 0);
        EXPECT_EQ(Samples(dst), c.out) << "steps " << c.steps;
    }
}

TEST(ImgSeparation, ComponentsWithMeansOrSums)
{
    CVelImage src = MakeImage(1, 1, {10, 20, 40}, 3);
    src.CImage::SetLevel(0, 0, 100);
    src.CImage::SetLevel(1, 10, 200);
    src.CImage::SetLevel(2, 20, 300);
    struct Case {
        int component;
        float mean, sum;
        double levelMin, levelMax;  // of the means
    };
    // Components 3, 4 and 5 join planes 1 and 2, 0 and 2, 0 and 1. For component 3 the mean is (20
    // + 40) / 2 = 30, with a level from (10 + 20) / 2 = 15 to (200 + 300) / 2 = 250.
    const Case cases[] = {{0, 10, 10, 0, 100},    {2, 40, 40, 20, 300},  {3, 30, 60, 15, 250},
                          {4, 25, 50, 10, 200},   {5, 15, 30, 5, 150}};
    for (const auto& c : cases) {
        auto sep = As<CImgSeparation>(MakeFlat(1, 1, -1));
        sep.Do(&src, c.component, 0);
        EXPECT_EQ(sep.GetPixelGrayRaw(0, 0, 0), c.mean) << c.component;
        EXPECT_EQ(sep.GetLevelMin(0), c.levelMin);
        EXPECT_EQ(sep.GetLevelMax(0), c.levelMax);
        auto sum = As<CImgSepatation>(MakeFlat(1, 1, -1));
        sum.Do(&src, c.component, 0);
        EXPECT_EQ(sum.GetPixelGrayRaw(0, 0, 0), c.sum) << c.component;
        // A sum of two planes doubles the level along with the sample; a single plane has nothing
        // to add.
        const double k = c.component > 2 ? 2.0 : 1.0;
        EXPECT_EQ(sum.GetLevelMin(0), c.levelMin * k);
        EXPECT_EQ(sum.GetLevelMax(0), c.levelMax * k);
    }
}

TEST(ImgSeparation, WrongShapesLeaveTheDestination)
{
    const CVelImage colour = MakeImage(2, 1, {1, 2, 3, 4, 5, 6}, 3);
    auto colourDst = As<CImgSeparation>(colour);
    colourDst.Do(&colour, 0, 0);
    EXPECT_EQ(Samples(colourDst), Samples(colour));
    auto smaller = As<CImgSeparation>(MakeFlat(1, 1, -1));
    smaller.Do(&colour, 0, 0);
    EXPECT_EQ(Samples(smaller), (std::vector<float>{-1}));
    // The size fits this time, so it is component 6, one past the last, that must stop the write.
    auto badComponent = As<CImgSeparation>(MakeFlat(2, 1, -1));
    badComponent.Do(&colour, 6, 0);
    EXPECT_EQ(Samples(badComponent), (std::vector<float>{-1, -1}));
}

TEST(ImgLabColorEnhance, FactorOneReproducesAndZeroMakesGrey)
{
    CVelImage src = MakeImage(2, 1, {200, 30, 50, 180, 90, 60}, 3);
    std::unique_ptr<CVelImage> lab(src.MakeLabPlane());
    ASSERT_TRUE(lab);
    auto same = As<CImgLabColorEnhance>(src);
    same.Do(lab.get(), 1.0, 1.0, nullptr, 0);
    const auto got = Samples(same);
    const auto want = Samples(src);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.05) << i;

    auto grey = As<CImgLabColorEnhance>(src);
    grey.Do(lab.get(), 0.0, 0.0, nullptr, 0);
    for (int x = 0; x < 2; ++x) {
        EXPECT_NEAR(grey.GetPixelGrayRaw(x, 0, 0), grey.GetPixelGrayRaw(x, 0, 1), 1e-3);
        EXPECT_NEAR(grey.GetPixelGrayRaw(x, 0, 1), grey.GetPixelGrayRaw(x, 0, 2), 1e-3);
    }
    // Positive a only: the negative factor leaves pixels with a < 0 alone.
    CColor c;
    c.RgbToLab(30 / 255.0, 180 / 255.0, 60 / 255.0);
    // Pixel 1 is the green one. If its a were not negative, the last check would say nothing about
    // the negative factor.
    ASSERT_LT(c.Geta(), 0);
    auto posOnly = As<CImgLabColorEnhance>(src);
    posOnly.Do(lab.get(), 0.0, 1.0, 1.0, 1.0, nullptr, 0);
    EXPECT_NEAR(posOnly.GetPixelGrayRaw(1, 0, 1), 180, 0.05);
}
