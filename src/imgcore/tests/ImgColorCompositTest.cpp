/*
 * Builds colour images from separate frames and checks them plane by plane. RGB inputs go straight
 * into planes, CMY inputs are mixed by sums and differences, and a luminance frame is joined with
 * a colour frame through Lab, from plain frames or from prepared planes. The destination has to
 * exist beforehand with its size and three planes. A return of 1 means it was composed, 0 that it
 * was refused.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Color.h"
#include "ImgRgbCmpst.h"
#include "ImgTestUtil.h"
#include "ImgCmyComposit.h"
#include "ImgLrgbCmpst.h"

namespace {

// The image comes in by value, so a temporary can be given its level and handed on in one
// expression; only plane 0 is set.
CVelImage WithLevel(CVelImage image, double low, double high)
{
    image.CImage::SetLevel(0, low, high);
    return image;
}

}  // namespace

TEST(ImgRgbCmpst, MonoInputsBecomePlanesWithTheirLevels)
{
    const CVelImage r = WithLevel(MakeImage(2, 1, {1, 2}), 0, 10);
    const CVelImage g = WithLevel(MakeImage(2, 1, {3, 4}), 1, 20);
    const CVelImage b = WithLevel(MakeImage(2, 1, {5, 6}), 2, 30);
    auto dst = As<CImgRgbCmpst>(MakeFlat(2, 1, 0, 3));
    ASSERT_EQ(dst.Do(&r, 0, 0, 0, &g, 0, 0, 0, &b, 0, 0, 0, nullptr, -7, nullptr, 0), 1);
    EXPECT_EQ(Samples(dst), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(dst.GetLevelMin(k), k);
        EXPECT_EQ(dst.GetLevelMax(k), 10 * (k + 1));
    }
    // Shifted green leaves its uncovered pixel to the fill value.
    auto shifted = As<CImgRgbCmpst>(MakeFlat(2, 1, 0, 3));
    // With green moved right by one, x = 1 reads green's x = 0, which is 3, and x = 0 has no
    // source.
    shifted.Do(&r, 0, 0, 0, &g, 1, 0, 0, &b, 0, 0, 0, nullptr, -7, nullptr, 0);
    EXPECT_EQ(Samples(shifted, 1), (std::vector<float>{-7, 3}));
}

TEST(ImgRgbCmpst, PlaneMaskAndColourInputs)
{
    const CVelImage colour = MakeImage(1, 1, {10, 20, 30}, 3);
    struct Case {
        std::vector<int> mask;
        std::vector<float> out;
    };
    // A colour input supplies the plane that matches its slot. A flag in second or third place
    // writes that plane alone, while the first flag writes all three; planes left out keep -1.
    const Case cases[] = {{{0, 1, 0}, {-1, 20, -1}}, {{1, 0, 0}, {10, 20, 30}}, {{0, 0, 1}, {-1, -1, 30}}};
    for (const auto& c : cases) {
        auto dst = As<CImgRgbCmpst>(MakeFlat(1, 1, -1, 3));
        dst.Do(&colour, 0, 0, 0, &colour, 0, 0, 0, &colour, 0, 0, 0, nullptr, 0, c.mask.data(), 0);
        EXPECT_EQ(Samples(dst), c.out) << c.mask[0] << c.mask[1] << c.mask[2];
    }
    auto mono = As<CImgRgbCmpst>(MakeFlat(1, 1, -1));
    EXPECT_EQ(mono.Do(&colour, 0, 0, 0, &colour, 0, 0, 0, &colour, 0, 0, 0, nullptr, 0, nullptr, 0), 0);
}

TEST(ImgCmyComposit, EqualInputsGiveGreyAndColourInputsUseBlueAndGreen)
{
    const CVelImage v = WithLevel(MakeImage(1, 1, {8}), 0, 100);
    auto dst = As<CImgCmyComposit>(MakeFlat(1, 1, 0, 3));
    // Equal inputs cancel in the mixing sum, 8 + 8 - 8 = 8, and the source's level is carried
    // over.
    ASSERT_EQ(dst.Do(&v, 0, 0, 0, &v, 0, 0, 0, &v, 0, 0, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(Samples(dst), (std::vector<float>{8, 8, 8}));
    EXPECT_EQ(dst.GetLevelMax(1), 100);

    // Colour cyan and yellow inputs: cyan from blue (3), yellow from green (2); magenta 1.
    const CVelImage colour = MakeImage(1, 1, {1, 2, 3}, 3);
    auto mixed = As<CImgCmyComposit>(MakeFlat(1, 1, 0, 3));
    mixed.Do(&colour, 0, 0, 0, &colour, 0, 0, 0, &colour, 0, 0, 0, nullptr, 0, 0);
    // red = m + y - c = 1 + 2 - 3; green = c + y - m = 4; blue = c + m - y = 2
    EXPECT_EQ(Samples(mixed), (std::vector<float>{0, 4, 2}));
}

TEST(ImgLrgbCmpst, AlignmentViewIsTheMeanAndLrgbKeepsAGreyPicture)
{
    const CVelImage lum = MakeImage(2, 1, {100, 200});
    const CVelImage col = MakeImage(2, 1, {50, 50, 50, 50, 50, 50}, 3);
    auto view = As<CImgLrgbCmpst>(MakeFlat(2, 1, 0, 3));
    // The 1 before the last argument selects the alignment view, the plain mean of both frames:
    // (100 + 50) / 2 = 75 and (200 + 50) / 2 = 125.
    ASSERT_EQ(view.DoLrgb(&lum, 0, 0, 0, &col, 0, 0, 0, 1.0, nullptr, 1, 0), 1);
    EXPECT_EQ(Samples(view, 1), (std::vector<float>{75, 125}));

    // A grey colour frame gives a = b = 0: the result is the luminance frame in every plane.
    auto lrgb = As<CImgLrgbCmpst>(MakeFlat(2, 1, 0, 3));
    lrgb.DoLrgb(&lum, 0, 0, 0, &col, 0, 0, 0, 1.0, nullptr, 0, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lrgb.GetPixelGrayRaw(0, 0, k), 100, 0.01);
        EXPECT_NEAR(lrgb.GetPixelGrayRaw(1, 0, k), 200, 0.01);
    }
}

TEST(ImgLrgbCmpst, LrgbTakesLightnessFromLuminanceAndHueFromColour)
{
    CVelImage col = MakeImage(1, 1, {200, 60, 40}, 3);
    CColor c;
    c.RgbToLab(200 / 255.0, 60 / 255.0, 40 / 255.0);
    // The luminance sample is the brightness of the colour itself, so exchanging the lightness
    // changes nothing and the output must be 200, 60, 40 again.
    CVelImage lum = MakeImage(1, 1, {static_cast<float>(CVelImage::CalcBrightL(200, 60, 40))});
    auto dst = As<CImgLrgbCmpst>(MakeFlat(1, 1, 0, 3));
    dst.DoLrgb(&lum, 0, 0, 0, &col, 0, 0, 0, 1.0, nullptr, 0, 0);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 0), 200, 0.05);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 1), 60, 0.05);
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 0, 2), 40, 0.05);

    // The same through prepared planes.
    std::unique_ptr<CVelImage> lPlane(lum.MakeLPlane());
    std::unique_ptr<CVelImage> abPlane(col.MakeAbPlane(1));
    ASSERT_TRUE(lPlane && abPlane);
    auto lab = As<CImgLrgbCmpst>(MakeFlat(1, 1, 0, 3));
    ASSERT_EQ(lab.DoLab(lPlane.get(), 0, 0, 0, abPlane.get(), 0, 0, 0, 1.0, nullptr, 0), 1);
    // The reference is the result of DoLrgb, so the two routes are held to each other and not just
    // to constants.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lab.GetPixelGrayRaw(0, 0, k), dst.GetPixelGrayRaw(0, 0, k), 0.05);
}
