#include <gtest/gtest.h>

#include "ImgTestUtil.h"
#include "VelImage.h"

namespace {

// 4 x 3 ramp: sample = 10 y + x
CVelImage Ramp(int planes = 1)
{
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) v.push_back(static_cast<float>(10 * y + x + 100 * p));
    CVelImage image = MakeImage(4, 3, v, planes);
    for (int p = 0; p < planes; ++p) image.SetLevel(p, 0, 255);
    return image;
}

}  // namespace

TEST(VelImageResample, ShiftOutsideGivesTheFill)
{
    const CVelImage image = Ramp();
    int outside = 7;
    double sx = 0, sy = 0;
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(5, 1, 10.0, 0.0, 0.0, 1.0, 1.0, 0, -3.0f, 0, &outside, &sx, &sy), -3.0f);
    EXPECT_EQ(outside, 1);
    EXPECT_DOUBLE_EQ(sx, -5.0);
    EXPECT_DOUBLE_EQ(sy, 1.0);
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(3, 2, 1, 1, 0.0, 1.0, 1.0, 0, -3.0f, 0, &outside), 12.0f);
    EXPECT_EQ(outside, 0);
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(3, 2, 0.5, 0.5, 0.0, 1.0, 1.0, 0, -3.0f, 0), 17.5f);
}

TEST(VelImageResample, QuarterTurnAboutTheCentre)
{
    CVelImage image = Ramp();
    image.SetStdCtr(1, 1);
    double sx, sy;
    // One column right of the centre reads one row above it.
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(2, 1, 0.0, 0.0, 1.0, 0.0, 1.0, 0, -1.0f, 0, nullptr, &sx, &sy), 1.0f);
    EXPECT_NEAR(sx, 1.0, 1e-12);
    EXPECT_NEAR(sy, 0.0, 1e-12);
    // Scale only: about the centre.
    image.GetPixelGrayRaw(3, 1, 0.0, 0.0, 0.0, 1.0, 0.5, 0, -1.0f, 0, nullptr, &sx, &sy);
    EXPECT_DOUBLE_EQ(sx, 2.0);
    EXPECT_DOUBLE_EQ(sy, 1.0);
}

TEST(VelImageResample, NearestReadsAtTheRightEdge)
{
    const CVelImage image = Ramp();
    // x = 3 shifted by 0.3 to the right maps to sx = width - 0.3: inside for the display reader (column
    // width - 1), outside for the raw reader (its nearest column is width).
    int outside;
    EXPECT_FLOAT_EQ(image.GetPixelGray256f(3, 0, -0.7, 0.0, 0.0, 1.0, 1.0, 0, -1.0f, 1, &outside), 3.0f);
    EXPECT_EQ(outside, 0);
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(3, 0, -0.7, 0.0, 0.0, 1.0, 1.0, 0, -1.0f, 1, &outside), -1.0f);
    EXPECT_EQ(outside, 1);
    // A slightly negative source column still rounds to column 0 for the raw nearest reader.
    EXPECT_FLOAT_EQ(image.GetPixelGrayRaw(0, 0, 0.3, 0.0, 0.0, 1.0, 1.0, 0, -1.0f, 1, &outside), 0.0f);
    EXPECT_EQ(outside, 0);
}

TEST(VelImageResample, ColourReaders)
{
    CVelImage image = Ramp(3);
    float r, g, b;
    image.GetPixelRgbRaw(1, 1, 0, 0, 0.0, 1.0, 1.0, r, g, b, -1.0f);
    EXPECT_EQ(r, 11.0f);
    EXPECT_EQ(g, 111.0f);
    EXPECT_EQ(b, 211.0f);
    image.GetPixelRgb256f(9, 1, 0, 0, 0.0, 1.0, 1.0, r, g, b, -2.0f);
    EXPECT_EQ(r, -2.0f);
    EXPECT_EQ(b, -2.0f);
    EXPECT_NEAR(image.GetPixelGrayRaw(1, 1, 0, 0, 0.0, 1.0, 1.0, -1, 0.0f, 0), 0.299 * 11 + 0.587 * 111 + 0.114 * 211,
                1e-3);
    EXPECT_EQ(image.GetPixelGrayRaw(1, 1, 0, 0, 0.0, 1.0, 1.0, 2, 0.0f, 0), 211.0f);
    float a, bb;
    image.GetPixelAb(1, 1, 0.0, 0.0, 0.0, 1.0, 1.0, a, bb, 0.0f);
    EXPECT_EQ(a, 11.0f);
    EXPECT_EQ(bb, 111.0f);
    EXPECT_EQ(image.GetPixelL(-1, 1, 0.0, 0.0, 0.0, 1.0, 1.0, 5.0f), 5.0f);

    const CVelImage mono = Ramp();
    mono.GetPixelRgb256f(2, 1, 0, 0, 0.0, 1.0, 1.0, r, g, b, -1.0f);
    EXPECT_EQ(r, 12.0f);
    EXPECT_EQ(g, 12.0f);
    EXPECT_EQ(b, 12.0f);
}
