/*
 * Checks the basic behaviour of CVelImage: reference points and centre, swapping, pasting, mapping
 * samples through the level to 0..255, reading between pixels and colour brightness. It also
 * covers the integer and real coordinates of CfPoint, and ImgApply, which lends an image to an
 * operation object and takes the result back. Most expected values are worked by hand from a few
 * samples. The stored extremes need attention: they are refreshed by CalcMinMax, stay behind in a
 * Swap, but travel with the image through ImgApply.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ImgCrop.h"
#include "ImgTestUtil.h"
#include "VelImage.h"

TEST(fPoint, IntegersAreDoublesTruncatedTowardZero)
{
    // Truncation goes toward zero, so -2.7 gives -2 where rounding down would give -3. The real
    // values keep their fraction.
    const CfPoint p(-2.7, 3.9);
    EXPECT_EQ(p.x, -2);
    EXPECT_EQ(p.y, 3);
    EXPECT_DOUBLE_EQ(p.fx, -2.7);
    const CfPoint q(4, 5);
    EXPECT_DOUBLE_EQ(q.fy, 5.0);
    EXPECT_FALSE(CfPoint(-1, 7).IsValid());
    EXPECT_FALSE(CfPoint(-1.5, 7.0).IsValid());  // truncates to -1
}

TEST(VelImage, ReferencePointsAndCentre)
{
    CVelImage image = MakeFlat(10, 8, 0.0f);
    EXPECT_EQ(image.GetStdPtNum(), 0);
    EXPECT_FALSE(image.IsValidStdCtr());

    image.SetStdPt(1, CfPoint(2, 3));
    EXPECT_FALSE(image.IsValidStdCtr()) << "point 1 does not move the centre";
    // Point 0 also becomes the centre, with its fraction kept.
    image.SetStdPt(0, CfPoint(4.5, 6.25));
    EXPECT_EQ(image.GetStdPtNum(), 2);
    EXPECT_DOUBLE_EQ(image.GetStdCtr().fx, 4.5);
    EXPECT_DOUBLE_EQ(image.GetStdCtr().fy, 6.25);

    const CVelImage copy(image);
    EXPECT_EQ(copy.GetStdPtNum(), 2);
    EXPECT_EQ(copy.GetStdPt(1).x, 2);
    EXPECT_DOUBLE_EQ(copy.GetStdCtr().fx, 4.5);

    // Making point 0 invalid takes the centre with it, while point 1 stays. SetDefaultCenter then
    // puts the centre at half the size, (5, 4).
    image.SetInvalidStdPt(0);
    EXPECT_EQ(image.GetStdPtNum(), 1);
    EXPECT_FALSE(image.IsValidStdCtr());
    image.SetDefaultCenter();
    EXPECT_EQ(image.GetStdCtr().x, 5);
    EXPECT_EQ(image.GetStdCtr().y, 4);
}

TEST(VelImage, SwapExchangesPixelsAndPointsButNotExtremes)
{
    CVelImage a = MakeImage(2, 1, {1, 2});
    CVelImage b = MakeImage(3, 1, {7, 8, 9});
    a.SetStdPt(0, CfPoint(1, 0));
    // The extremes are computed before the swap, so afterwards a still reports 2 although its
    // samples reach 9. Code that needs them after a Swap has to call CalcMinMax again.
    a.CalcMinMax();
    a.Swap(b);
    EXPECT_EQ(a.GetWidth(), 3);
    EXPECT_EQ(Samples(a), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(a.GetStdPtNum(), 0);
    EXPECT_EQ(b.GetStdPtNum(), 1);
    EXPECT_DOUBLE_EQ(a.GetMaxPixel(0), 2.0) << "extremes stay with the object";
}

TEST(VelImage, CopyPastesAndClipsAtTheEdges)
{
    CVelImage dest = MakeFlat(4, 3, 0.0f);
    const CVelImage big = MakeImage(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The source's top left corner goes to (2, 1), where only 2 x 2 of its 3 x 3 samples fit; the
    // rest is cut off.
    ASSERT_EQ(dest.Copy(big, 2, 1), 1);
    EXPECT_EQ(Samples(dest), (std::vector<float>{0, 0, 0, 0,  //
                                                 0, 0, 1, 2,  //
                                                 0, 0, 4, 5}));

    const CVelImage colour = MakeFlat(1, 1, 1.0f, 3);
    EXPECT_EQ(dest.Copy(colour, 0, 0), 0) << "plane counts differ";
    EXPECT_EQ(dest.GetPixelGrayRaw(0, 0, 0), 0.0f);
}

TEST(VelImage, DisplayMappingAtTheLevelBounds)
{
    CVelImage image = MakeImage(5, 1, {10, 20, 15, 9, 25});
    image.SetLevel(0, 10, 20);
    struct Case {
        int x;
        int gray256;
        float gray256f;
    };
    // With levels 10..20 a sample maps to (sample - 10) * 25.5. The integer reader cuts 127.5 to
    // 127 and limits its result to 0..255, while the float reader lets 9 and 25 run out to -25.5
    // and 382.5.
    const Case cases[] = {{0, 0, 0.0f}, {1, 255, 255.0f}, {2, 127, 127.5f}, {3, 0, -25.5f}, {4, 255, 382.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(image.GetPixelGray256(c.x, 0, 0), c.gray256) << "x " << c.x;
        EXPECT_FLOAT_EQ(image.GetPixelGray256f(c.x, 0, 0), c.gray256f) << "x " << c.x;
    }
    // GetPixelGray is measured from the lower level: 15 - 10 = 5.
    EXPECT_FLOAT_EQ(image.GetPixelGray(2, 0, 0), 5.0f);
    // The setters undo the mapping: 51 on the 0..255 scale is 51 * 10 / 255 = 2 above the lower
    // level, so 12 is stored. SetPixelGray adds only the lower level, so 3 is stored as 13.
    image.SetPixelGray256f(0, 0, 51.0f, 0);
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(0, 0, 0), 12.0f);
    image.SetPixelGray(0, 0, 3.0f, 0);
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(0, 0, 0), 13.0f);
    // Explicit bounds on an address.
    const float s = 15.0f;
    // The last argument is the factor from sample to display, here 255 / 10. The float form takes
    // no upper bound, only the lower one and the factor: (15 - 10) * 2 = 10.
    EXPECT_EQ(CVelImage::GetPixelGray256(&s, 10.0, 20.0, 25.5), 127);
    EXPECT_FLOAT_EQ(CVelImage::GetPixelGray256f(&s, 10.0, 2.0), 10.0f);
}

TEST(VelImage, BilinearReading)
{
    // 3 x 2: row 0 = 0 10 20, row 1 = 100 110 120
    const CVelImage image = MakeImage(3, 2, {0, 10, 20, 100, 110, 120});
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(1.0, 0.0, 0), 10.0f) << "integer coordinates read the sample";
    // On the last column and row there is no further neighbour to blend with, so the sample itself
    // has to come back.
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(2.0, 1.0, 0), 120.0f) << "last column and row exactly";
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(2.0, 0.5, 0), 70.0f);
    // Halfway both ways is the mean of four samples, (0 + 10 + 100 + 110) / 4 = 55.
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(0.5, 0.5, 0), 55.0f);
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(1.25, 0.0, 0), 12.5f);
    EXPECT_EQ(image.GetPixelGray256(0.5, 0.5, 0), 55);
}

TEST(VelImage, ColourBrightnessWeightsEachPlaneAfterItsOwnLevel)
{
    // One pixel: red 100 (level 0..200), green 50 (level 0..100), blue 10 (level 0..20): all halfway.
    CVelImage image = MakeImage(1, 1, {100, 50, 10}, 3);
    image.SetLevel(0, 0, 200);
    image.SetLevel(1, 0, 100);
    image.SetLevel(2, 0, 20);
    // Each plane is halfway through its own level, so each maps to 127.5, and weights that add up
    // to 1 keep that value.
    EXPECT_FLOAT_EQ(image.GetPixelBright256f(0, 0), 127.5f);
    image.SetPixelGrayRaw(0, 0, 200.0f, 0);  // red at 255
    EXPECT_NEAR(image.GetPixelBright256f(0, 0), 0.299 * 255 + 0.587 * 127.5 + 0.114 * 127.5, 1e-3);
    // The raw brightness is the 0..255 brightness put back through plane 0's level: 165.6225 * 200
    // / 255 = 129.9.
    EXPECT_NEAR(image.GetPixelBrightRaw(0, 0), image.GetPixelBright256f(0, 0) * 200.0 / 255.0, 1e-3);
}

TEST(ImgApply, LendsTheWholeImageToTheOperationAndTakesTheResultBack)
{
    CVelImage image = MakeImage(3, 2, {1, 2, 3, 4, 5, 6});
    image.SetStdPt(0, CfPoint(1, 1));
    image.SetLevel(0, 0, 10);
    image.CalcMinMax();
    const CVelImage source = MakeImage(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const int done = ImgApply<CImgCrop>(image, [&](CImgCrop& op) {
        EXPECT_TRUE(image.IsEmpty()) << "the image is lent, not shared";
        EXPECT_EQ(Samples(op), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(op.GetStdPtNum(), 1);
        EXPECT_DOUBLE_EQ(op.GetLevelMax(0), 10.0);
        EXPECT_DOUBLE_EQ(op.GetMaxPixel(0), 6.0) << "extremes go with the image";
        // The rectangle excludes its right and bottom edges, so it takes columns 1 and 2 of rows 1
        // and 2 of the source: 5, 6, 9 and 10.
        const int result = op.Do(CRect(1, 1, 3, 3), &source, FALSE);
        // Computed on the operation object and read from the image afterwards, the new maximum 10
        // shows that extremes come back too.
        op.CalcMinMax();
        return result;
    });
    // ImgApply returns what the callable returned.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(Samples(image), (std::vector<float>{5, 6, 9, 10}));
    EXPECT_EQ(image.GetStdPtNum(), 0) << "the crop invalidated the reference points";
    EXPECT_DOUBLE_EQ(image.GetMaxPixel(0), 10.0);

    // A throwing operation still gives the image back.
    EXPECT_THROW(ImgApply<CImgCrop>(image, [](CImgCrop&) -> int { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // The pixels were inside the operation object when the exception was thrown, so they have to
    // be handed back while it unwinds or the image would stay empty.
    EXPECT_EQ(Samples(image), (std::vector<float>{5, 6, 9, 10}));
}
