/*
 * Checks the RGB, XYZ and Lab conversions on single CColor values, then the float planes that
 * CVelImage derives from a colour image. The scalar tests settle the scale, RGB from 0 to 1 with
 * white at L 100. The plane test then takes CColor results as its reference, so it proves that the
 * two agree and leans on the scalar tests for the values themselves.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Color.h"
#include "ImgTestUtil.h"
#include "VelImage.h"

TEST(Color, WhiteBlackAndGreyInLab)
{
    CColor c;
    c.RgbToLab(1, 1, 1);
    EXPECT_NEAR(c.GetL(), 100.0, 1e-9);
    EXPECT_NEAR(c.Geta(), 0.0, 1e-9);
    EXPECT_NEAR(c.Getb(), 0.0, 1e-9);
    c.RgbToLab(0, 0, 0);
    EXPECT_DOUBLE_EQ(c.GetL(), 0.0);
    for (double g : {0.001, 0.02, 0.3, 0.77}) {
        c.RgbToLab(g, g, g);
        EXPECT_NEAR(c.Geta(), 0.0, 1e-9) << g;
        EXPECT_NEAR(c.Getb(), 0.0, 1e-9) << g;
    }
}

TEST(Color, LabRoundTrip)
{
    const double cases[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2, 0.5, 0.9}, {0.9, 0.8, 0.1}, {0.01, 0.02, 0.015},
                               {0.5, 0.5, 0.5}};
    for (const auto& rgb : cases) {
        CColor in;
        in.RgbToLab(rgb[0], rgb[1], rgb[2]);
        CColor out;
        out.LabToRgb(in.GetL(), in.Geta(), in.Getb());
        EXPECT_NEAR(out.GetR(), rgb[0], 1e-6) << rgb[0] << "," << rgb[1] << "," << rgb[2];
        EXPECT_NEAR(out.GetG(), rgb[1], 1e-6);
        EXPECT_NEAR(out.GetB(), rgb[2], 1e-6);
        // The XYZ leg reads what RgbToLab left in the same object, so that call has to keep X, Y
        // and Z beside L, a and b.
        CColor xyz;
        xyz.XyzToRgb(in.GetX(), in.GetY(), in.GetZ());
        EXPECT_NEAR(xyz.GetR(), rgb[0], 1e-6);
    }
}

TEST(Color, BrightLIsTheGreyOfTheSameLightness)
{
    EXPECT_NEAR(CVelImage::CalcBrightL(255, 255, 255), 255.0, 1e-6);
    EXPECT_NEAR(CVelImage::CalcBrightL(100, 100, 100), 100.0, 1e-6);
    EXPECT_DOUBLE_EQ(CVelImage::CalcBrightL(9000, 0, 0), CVelImage::CalcBrightL(5000, 0, 0));
    EXPECT_LT(CVelImage::CalcBrightL(0, 0, 255), CVelImage::CalcBrightL(0, 255, 0));
}

TEST(Color, LabPlanesOfAColourImage)
{
    // Pixel 0 white, pixel 1 pure red beyond its level (limited to 255 with limit255).
    CVelImage image = MakeImage(2, 1, {255, 510, 255, 0, 255, 0}, 3);
    // The samples lie plane by plane, so pixel 1 is (510, 0, 0), which is red 2.0 once divided by
    // the level maximum of 255.
    image.SetStdCtr(1, 0);
    std::unique_ptr<CVelImage> l(image.MakeLPlane());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->GetPlanes(), 1);
    EXPECT_EQ(l->GetBitsPixel(), -32);
    EXPECT_NEAR(l->GetPixelGrayRaw(0, 0, 0), 100.0f, 1e-4);
    EXPECT_EQ(l->GetStdCtr().x, 1);
    EXPECT_DOUBLE_EQ(l->GetLevelMax(0), 255.0);

    // Argument 1 limits that red to 1.0 before the conversion and 0 lets 2.0 through; MakeLabPlane
    // takes no argument and does not limit.
    std::unique_ptr<CVelImage> ab(image.MakeAbPlane(1));
    std::unique_ptr<CVelImage> abWide(image.MakeAbPlane(0));
    std::unique_ptr<CVelImage> lab(image.MakeLabPlane());
    ASSERT_TRUE(ab && abWide && lab);
    EXPECT_EQ(ab->GetPlanes(), 2);
    EXPECT_EQ(lab->GetPlanes(), 3);
    CColor red;
    red.RgbToLab(1, 0, 0);
    EXPECT_NEAR(ab->GetPixelGrayRaw(1, 0, 0), red.Geta(), 1e-3);
    EXPECT_NEAR(ab->GetPixelGrayRaw(1, 0, 1), red.Getb(), 1e-3);
    CColor brighter;
    brighter.RgbToLab(2, 0, 0);
    EXPECT_NEAR(abWide->GetPixelGrayRaw(1, 0, 0), brighter.Geta(), 1e-3);
    EXPECT_NEAR(lab->GetPixelGrayRaw(1, 0, 0), brighter.GetL(), 1e-3);
    EXPECT_NEAR(lab->GetPixelGrayRaw(0, 0, 1), 0.0, 1e-4);
}
