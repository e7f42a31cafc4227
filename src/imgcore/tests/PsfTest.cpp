#include <gtest/gtest.h>

#include <cmath>

#include "ImgTestUtil.h"
#include "Psf.h"
#include "VelImage.h"

namespace {

// A cross-shaped star at (cx, cy) on a background of 0: 100 at the peak falling linearly along its row
// and column to 0 at fwhm pixels out (so the half maximum lies fwhm / 2 out), and a single 1 one pixel
// beyond that on each side, where the outward walks stop.
void AddStar(CVelImage& image, int cx, int cy, int fwhm)
{
    const float fall = 100.0f / fwhm;
    for (int d = -fwhm - 1; d <= fwhm + 1; ++d) {
        const float v = std::abs(d) > fwhm ? 1.0f : 100.0f - fall * std::abs(d);
        if (cx + d >= 0 && cx + d < image.GetWidth()) image.SetPixelGrayRaw(cx + d, cy, v, 0);
        if (cy + d >= 0 && cy + d < image.GetHeight()) image.SetPixelGrayRaw(cx, cy + d, v, 0);
    }
}

CVelImage Star(int width, int height, int cx, int cy, int fwhm = 5)
{
    CVelImage image = MakeFlat(width, height, 0.0f);
    AddStar(image, cx, cy, fwhm);
    return image;
}

}  // namespace

TEST(Psf, MeasuresTheHalfWidthOfAStar)
{
    const CVelImage image = Star(40, 40, 20, 20);
    PSF psf(&image);
    ASSERT_EQ(psf.Add(CPoint(20, 20)), 1);
    double w = 0, fwhm = 0;
    ASSERT_EQ(psf.GetMeanPSF(w), 1);
    EXPECT_NEAR(w, std::sqrt(5.0) * 0.4246609, 1e-9);
    ASSERT_EQ(psf.GetMeanFWHM(fwhm), 1);
    EXPECT_NEAR(fwhm, 5.0, 1e-5);
    // From the flank the point climbs to the peak first.
    ASSERT_EQ(psf.Add(CPoint(22, 20)), 1);
    EXPECT_EQ(psf.GetCount(), 2);
    ASSERT_EQ(psf.GetMedianFWHM(fwhm), 1);
    EXPECT_NEAR(fwhm, 5.0, 1e-5);
}

TEST(Psf, RejectedStarsStoreNothing)
{
    struct Case {
        const char* name;
        CVelImage image;
        CPoint at;
    };
    const Case cases[] = {
        {"flat image", MakeFlat(20, 20, 5.0f), CPoint(10, 10)},
        {"left flank above half to the edge", Star(30, 30, 1, 15), CPoint(1, 15)},
        {"too wide", Star(120, 120, 60, 60, 25), CPoint(60, 60)},
    };
    for (const auto& c : cases) {
        PSF psf(&c.image);
        EXPECT_EQ(psf.Add(c.at), 0) << c.name;
        EXPECT_EQ(psf.GetCount(), 0) << c.name;
        double w = 42;
        EXPECT_EQ(psf.GetMeanPSF(w), 0) << c.name;
        EXPECT_EQ(w, 42) << c.name;
    }
}

TEST(Psf, MedianTakesTheUpperMiddleValue)
{
    // Stars of FWHM 1, 9, 4 and 16 store sqrt(FWHM) x 0.4246609: 1, 3, 2 and 4 times the factor.
    CVelImage image = MakeFlat(260, 200, 0.0f);
    const int fwhms[] = {1, 9, 4, 16};
    PSF psf(&image);
    for (int i = 0; i < 4; ++i) AddStar(image, 40 + 55 * i, 20 + 45 * i, fwhms[i]);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(psf.Add(CPoint(40 + 55 * i, 20 + 45 * i)), 1) << "star " << i;
    double w = 0, fwhm = 0;
    ASSERT_EQ(psf.GetMedianPSF(w), 1);
    EXPECT_NEAR(w, 3 * 0.4246609, 1e-6);
    ASSERT_EQ(psf.GetMedianFWHM(fwhm), 1);
    EXPECT_NEAR(fwhm, 9.0, 1e-4);
    ASSERT_EQ(psf.GetMeanFWHM(fwhm), 1);
    EXPECT_NEAR(fwhm, 2.5 * 2.5, 1e-4) << "square of the mean of the square roots";

    PSF empty(&image);
    w = 7;
    EXPECT_EQ(empty.GetMedianPSF(w), 0);
    EXPECT_EQ(w, 7);
}

TEST(CenterOfGravity, SinglePixelAndWeightedPair)
{
    CVelImage image = MakeFlat(9, 7, 10.0f);
    image.SetPixelGrayRaw(6, 2, 200.0f, 0);
    double x = 0, y = 0;
    EXPECT_EQ(image.GetCenterOfGravity(x, y, nullptr), 1);
    EXPECT_DOUBLE_EQ(x, 6.0);
    EXPECT_DOUBLE_EQ(y, 2.0);
    const CRect away(0, 3, 5, 7);
    EXPECT_EQ(image.GetCenterOfGravity(x, y, &away), 0) << "nothing above the mean in the area";
    const CRect past(4, 0, 50, 50);  // clipped to the image
    int ix, iy;
    EXPECT_EQ(image.GetCenterOfGravity(ix, iy, &past), 1);
    EXPECT_EQ(ix, 6);
    EXPECT_EQ(iy, 2);

    // Two equal peaks: the centre lies between them.
    image.SetPixelGrayRaw(2, 2, 200.0f, 0);
    EXPECT_EQ(image.GetCenterOfGravity(x, y, nullptr), 1);
    EXPECT_DOUBLE_EQ(x, 4.0);
    EXPECT_DOUBLE_EQ(y, 2.0);
}
