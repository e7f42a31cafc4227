/*
 * Blends two images into a destination: arithmetic modes, shift and rotation of the second image,
 * and the mode that merges a bloomed exposure with a clean one. The first image is the base and
 * must cover the destination; the second is moved over it and may leave pixels uncovered. Samples
 * are combined raw or in display units, where a plane's level is stretched to 0..255 and the
 * result converted back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImgComposit.h"
#include "ImgTestUtil.h"

TEST(ImgComposit, ModesInRawUnits)
{
    // a: 10, 20 / 30, 40   b: 2, 0 / 50, 5
    const CVelImage a = MakeImage(2, 2, {10, 20, 30, 40});
    const CVelImage b = MakeImage(2, 2, {2, 0, 50, 5});
    struct Case {
        int mode;
        double rate;
        int cutMinus;
        std::vector<float> out;
    };
    // Modes 0 to 8 are mean, sum, mix, difference, product, quotient, absolute difference, larger
    // and smaller; an unknown 12 ends with the first image's samples. In mode 2 a rate of 0.25
    // gives 10 x 0.75 + 2 x 0.25 = 8. Dividing by 0 keeps the first sample, 20, and cutMinus turns
    // 30 - 50 = -20 into 0.
    const Case cases[] = {
        {0, 0.5, 0, {6, 10, 40, 22.5f}},   {1, 0.5, 0, {12, 20, 80, 45}},    {2, 0.0, 0, {10, 20, 30, 40}},
        {2, 1.0, 0, {2, 0, 50, 5}},        {2, 0.25, 0, {8, 15, 35, 31.25f}}, {3, 0.5, 0, {8, 20, -20, 35}},
        {3, 0.5, 1, {8, 20, 0, 35}},       {4, 0.5, 0, {20, 0, 1500, 200}},  {5, 0.5, 0, {5, 20, 0.6f, 8}},
        {6, 0.5, 0, {8, 20, 20, 35}},      {7, 0.5, 0, {10, 20, 50, 40}},    {8, 0.5, 0, {2, 0, 30, 5}},
        {12, 0.5, 0, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        auto dst = As<CImgComposit>(a);
        ASSERT_EQ(dst.Do(&a, &b, 0, 0, 0, c.mode, c.rate, 0, c.cutMinus, 0.95, 0, nullptr, 0, -1), 1);
        EXPECT_EQ(Samples(dst), c.out) << "mode " << c.mode << " rate " << c.rate;
    }
}

TEST(ImgComposit, UncoveredPixelsTakeTheFillOfTheMode)
{
    // b moved one pixel right: column 0 is not covered.
    const CVelImage a = MakeImage(2, 1, {100, 200});
    const CVelImage b = MakeImage(2, 1, {51, 0});
    auto product = As<CImgComposit>(a);
    product.Do(&a, &b, 1.0, 0.0, 0.0, 4, 1);
    EXPECT_NEAR(product.GetPixelGrayRaw(0, 0, 0), 100, 1e-4) << "display units: factor 1 outside";
    EXPECT_NEAR(product.GetPixelGrayRaw(1, 0, 0), 40, 1e-4);  // 200 x 51 / 255
    auto raw = As<CImgComposit>(a);
    // The same gap counts as 255 in display units, where 100 x 255 / 255 stays 100, but as 0 here,
    // which wipes out the product.
    raw.Do(&a, &b, 1.0, 0.0, 0.0, 4, 0);
    EXPECT_EQ(raw.GetPixelGrayRaw(0, 0, 0), 0) << "raw units: fill 0";
    auto quotient = As<CImgComposit>(a);
    quotient.Do(&a, &b, 1.0, 0.0, 0.0, 5, 1);
    EXPECT_NEAR(quotient.GetPixelGrayRaw(0, 0, 0), 100, 1e-3);
}

TEST(ImgComposit, ColourUsesEachPlanesLevelAndTheShiftedSecond)
{
    CVelImage a = MakeImage(3, 1, {0, 0, 0, 10, 10, 10, 100, 100, 100}, 3);
    a.CImage::SetLevel(1, 0, 20);   // 10 is 127.5 in display units
    a.CImage::SetLevel(2, 0, 510);  // 100 is 50
    CVelImage b = MakeImage(3, 1, {0, 255, 0, 0, 0, 0, 0, 0, 0}, 3);
    auto dst = As<CImgComposit>(a);
    // The second image's 255 at x = 1 lands on x = 2. In plane 1, 127.5 beats 0 and goes back
    // through the level 0..20 as 10.
    ASSERT_EQ(dst.Do(&a, &b, 1, 0, 0, 7, 1), 1);  // lighter, b moved right by one
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 0, 0), 255, 1e-3);
    EXPECT_NEAR(dst.GetPixelGrayRaw(1, 0, 0), 0, 1e-3);
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 0, 1), 10, 1e-4);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 2), 100, 1e-3);
}

TEST(ImgComposit, MonoDestinationTakesTheBrightnessOfAColourSecond)
{
    const CVelImage a = MakeFlat(1, 1, 0);
    const CVelImage b = MakeImage(2, 2, {100, 100, 100, 100, 0, 0, 0, 0, 200, 200, 200, 200}, 3);
    auto dst = As<CImgComposit>(a);
    dst.Do(&a, &b, 0, 0, 0, 1, 0);
    // The planes hold 100, 0 and 200, so the green term drops out: 29.9 + 22.8 = 52.7, added to a
    // base of 0.
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 0), 0.299 * 100 + 0.114 * 200, 1e-3);
}

TEST(ImgComposit, RotationTurnsTheSecondAboutItsCentre)
{
    CVelImage b = MakeFlat(5, 5, 0);
    b.SetPixelGrayRaw(3, 2, 9, 0);  // one right of the centre
    // The turn is about this point, so it is set before Do. With y growing downward, (3, 2) goes
    // to (2, 3).
    b.SetStdCtr(2, 2);
    const CVelImage a = MakeFlat(5, 5, 0);
    auto dst = As<CImgComposit>(a);
    dst.Do(&a, &b, 0, 0, 90, 1, 0);
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 3, 0), 9, 1e-3) << "clockwise: right of centre goes below it";
}

TEST(ImgComposit, RectangleLimitsAndSmallFirstImageIsRefused)
{
    const CVelImage a = MakeImage(2, 1, {1, 2});
    auto dst = As<CImgComposit>(MakeFlat(2, 1, -1));
    const CRect right(1, 0, 5, 5);
    // The rectangle reaches past the image and is cut to it: only x = 1 is written, as 2 + 2 = 4.
    dst.Do(&a, &a, 0, 0, 0, 1, 0.5, 0, 0, 0.95, 0, &right, 0, -1);
    EXPECT_EQ(Samples(dst), (std::vector<float>{-1, 4}));

    const CVelImage small = MakeImage(1, 1, {1});
    auto big = As<CImgComposit>(MakeFlat(2, 2, -1));
    EXPECT_EQ(big.Do(&small, &a, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(Samples(big), std::vector<float>(4, -1));
}

TEST(ImgComposit, NonBloomingWithoutBandIsTheMinimumInsideTheFrame)
{
    const CVelImage a = MakeFlat(5, 5, 100);
    std::vector<float> bv(25, 60);
    bv[12] = 300;
    const CVelImage b = MakeImage(5, 5, bv);
    auto dst = As<CImgComposit>(a);
    ASSERT_EQ(dst.Do(&a, &b, 0, 0, 0, 9, 0.5, 0, 0, 0.95, 0, nullptr, 0, -1), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The outermost ring keeps the first image. Inside, min(100, 60 x 0.5) = 30, while the
            // bright centre gives min(100, 300 x 0.5) = 100.
            const bool frame = x == 0 || y == 0 || x >= 4 || y >= 4;
            const float want = frame ? 100.0f : (x == 2 && y == 2 ? 100.0f : 30.0f);
            EXPECT_EQ(dst.GetPixelGrayRaw(x, y, 0), want) << x << "," << y;
        }
}

TEST(ImgComposit, NonBloomingTrustsTheUnsaturatedImageNearABloom)
{
    // Display units, threshold 0.9 x 255. The first image has a bloom at (3, 3); the second is clean
    // there. With a band the first's window is saturated and the second's is not: min(S, rb).
    const int n = 7;
    std::vector<float> av(n * n, 50), bv(n * n, 40);
    av[3 * n + 3] = 255;
    const CVelImage a = MakeImage(n, n, av);
    const CVelImage b = MakeImage(n, n, bv);
    auto dst = As<CImgComposit>(a);
    // The bloom of 255 is over the threshold of 229.5. Pixel (2, 3) is itself only 50, yet it lies
    // next to the bloom and must also come out as the second image's 40.
    dst.Abr(&a, &b, 0, 0, 0, 9, 1.0, 1, 0, 0.9, 1, nullptr, 0, -1);
    EXPECT_NEAR(dst.GetPixelGrayRaw(3, 3, 0), 40, 1e-3);
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 3, 0), 40, 1e-3);

    // The second image saturated near (3, 3) and the first clean: min(s, B x rate) keeps the first.
    std::vector<float> bloom(n * n, 60);
    bloom[3 * n + 4] = 255;
    const CVelImage c = MakeImage(n, n, bloom);
    const CVelImage clean = MakeFlat(n, n, 50);
    auto other = As<CImgComposit>(clean);
    other.Abr(&clean, &c, 0, 0, 0, 9, 1.0, 1, 0, 0.9, 1, nullptr, 0, -1);
    EXPECT_NEAR(other.GetPixelGrayRaw(3, 3, 0), 50, 1e-3);
    EXPECT_NEAR(other.GetPixelGrayRaw(1, 1, 0), 50, 1e-3);
}

TEST(ImgComposit, NonBloomingInRawUnitsMeasuresSaturationByTheImagesMaxima)
{
    const int n = 7;
    std::vector<float> av(n * n, 50), bv(n * n, 40);
    av[3 * n + 3] = 1000;
    bv[0] = 1000;
    CImgComposit a;
    // Assigning through the base reference fills the image part of a CImgComposit from a plain
    // CVelImage.
    static_cast<CVelImage&>(a) = MakeImage(n, n, av);
    CVelImage b = MakeImage(n, n, bv);
    // Raw units have no fixed white, so the threshold is a share of the stored maxima, 0.95 x 1000
    // = 950, and these must be current before Abr runs.
    a.CalcMinMax();
    b.CalcMinMax();
    // In place: the first image is the destination itself.
    ASSERT_EQ(a.Abr(&a, &b, 0, 0, 0, 9, 1.0, 0, 0, 0.95, 1, nullptr, 0, -1), 1);
    EXPECT_EQ(a.GetPixelGrayRaw(3, 3, 0), 40) << "bloom in the first: the second is trusted";
    // The second image's own sample here is 40, so B cannot be that sample: the 1000 next to it at
    // (0, 0) lifts B to at least 50.
    EXPECT_EQ(a.GetPixelGrayRaw(1, 1, 0), 50) << "second saturated nearby: min(s, B x rate) = s";
    EXPECT_EQ(a.GetPixelGrayRaw(0, 0, 0), 50) << "frame of the second image keeps the first";
}
