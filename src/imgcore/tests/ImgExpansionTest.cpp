/*
 * Projects the picture of a disc onto a longitude and latitude map and compares single map pixels
 * with the disc position they must come from. Positions makes a source whose value tells its x and
 * y, Canvas makes a destination whose size sets the scale, and Do fills it. The 3 x 3 matrix
 * helpers are tested on their own.
 */
#include <gtest/gtest.h>

#include "ImgExpansion.h"
#include "ImgTestUtil.h"

namespace {

// A disc source whose samples encode their position: value = 1000 + x + 100 y.
CVelImage Positions(int w, int h)
{
    CVelImage image = MakeFlat(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(1000 + x + 100 * y), 0);
    return image;
}

CImgExpansion Canvas(int w, int h)
{
    CImgExpansion canvas;
    static_cast<CVelImage&>(canvas) = MakeFlat(w, h, -1);
    return canvas;
}

}  // namespace

TEST(MulMatrix, ProductAndRotation)
{
    const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double out[9];
    MulMatrix(a, id, out);
    EXPECT_EQ(std::vector<double>(out, out + 9), std::vector<double>(a, a + 9));
    MulMatrix(a, a, out);
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[8], 150);
    const double v[3] = {1, 0, -1};
    double r[3];
    // The matrix is stored by rows and stands left of the vector: the first result is 1 x 1 + 3 x
    // -1 = -2. Read by columns it would be 1 - 7 = -6.
    RotateDc(v, a, r);
    EXPECT_EQ(std::vector<double>(r, r + 3), (std::vector<double>{-2, -2, -2}));
}

TEST(ImgExpansion, MapAreaCentreAndFarSide)
{
    const CVelImage disc = Positions(41, 41);
    auto map = Canvas(72, 36);
    // At 72 x 36 a pixel is 5 degrees and column 36 is longitude 0. Column 2 is then -170, and
    // column 54 is +90, which reads x = 20 + 15 = 35.
    map.Do(&disc, 20, 20, 15, 0, 0, 1.0, 0, nullptr, 0);
    EXPECT_NEAR(map.GetPixelGrayRaw(36, 18, 0), 1000 + 20 + 2000, 1e-3) << "centre reads the disc centre";
    EXPECT_EQ(map.GetPixelGrayRaw(2, 18, 0), 0) << "longitude beyond -90 is the far side";
    // Longitude +90 at the equator reads the disc's right limb.
    EXPECT_NEAR(map.GetPixelGrayRaw(54, 18, 0), 1000 + 35 + 2000, 1e-2);

    // A wide canvas centres a 2H x H map; the columns beside it take the level minimum.
    CVelImage leveled = disc;
    leveled.CImage::SetLevel(0, -7, 5000);
    // A height of 30 gives a map 60 columns wide, from (80 - 60) / 2 = 10 to 69, so 9 and 70 are
    // the nearest columns outside it.
    auto wide = Canvas(80, 30);
    wide.Do(&leveled, 20, 20, 15, 0, 0, 1.0, 0, nullptr, 0);
    EXPECT_EQ(wide.GetLevelMin(0), -7) << "the canvas takes the source's level";
    EXPECT_EQ(wide.GetPixelGrayRaw(9, 15, 0), -7);
    EXPECT_EQ(wide.GetPixelGrayRaw(70, 15, 0), -7);
    EXPECT_NE(wide.GetPixelGrayRaw(40, 15, 0), -7);
}

TEST(ImgExpansion, PolarRatioSqueezesAndGridDrawsTheBorder)
{
    const CVelImage disc = Positions(41, 41);
    auto map = Canvas(72, 36);
    map.Do(&disc, 20, 20, 20, 0, 0, 0.935, 0, nullptr, 0);
    // Top row: latitude 90 reads centreY - 0.935 x radius = 1.3 (bilinear between rows 1 and 2).
    EXPECT_NEAR(map.GetPixelGrayRaw(36, 0, 0), 1000 + 20 + 100 * (20 - 0.935 * 20), 1e-2);

    CVelImage leveled = disc;
    leveled.CImage::SetLevel(0, 0, 5000);
    auto grid = Canvas(72, 36);
    // The grid is drawn at the level maximum, which is why the source is given one of 5000.
    grid.Do(&leveled, 20, 20, 15, 0, 0, 1.0, 1, nullptr, 0);
    for (int x = 0; x < 72; ++x) {
        EXPECT_EQ(grid.GetPixelGrayRaw(x, 0, 0), 5000);
        EXPECT_EQ(grid.GetPixelGrayRaw(x, 35, 0), 5000);
    }
    for (int y = 0; y < 36; ++y) {
        EXPECT_EQ(grid.GetPixelGrayRaw(0, y, 0), 5000);
        EXPECT_EQ(grid.GetPixelGrayRaw(71, y, 0), 5000);
    }
}
