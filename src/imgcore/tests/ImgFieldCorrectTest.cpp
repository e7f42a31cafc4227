/*
 * Checks corrections that depend on a pixel's place in the frame: removal of a radial or linear
 * brightness trend, and a filter that compares a pixel with its neighbours on a circle about a
 * centre. The radial test makes its input from the same model the correction assumes, so the
 * result must be flat. The others use inputs simple enough to work out single pixels. In all of
 * them the destination starts as a copy of the source and Do reads the source.
 */
#include <gtest/gtest.h>

#include "ImgFlat.h"
#include "ImgTestUtil.h"
#include "ImgRttnGrdtn.h"

namespace {

// The value is level + coefficient x squared distance from the centre. Samples are written
// directly, so the stored minimum and maximum are brought up to date at the end.
CVelImage Field(int w, int h, CPoint centre, double level, double coefficient)
{
    CVelImage image = MakeFlat(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d2 = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
            image.SetPixelGrayRaw(x, y, static_cast<float>(level + coefficient * d2), 0);
        }
    image.CalcMinMax();
    return image;
}

}  // namespace

TEST(ImgFlat, RadialCorrectionFlattensItsOwnModel)
{
    const CVelImage vignetted = Field(9, 7, CPoint(4, 3), 1000, -5);
    auto flat = As<CImgFlat>(vignetted);
    // The corner (0, 0) is 16 + 9 = 25 from the centre in squared distance and holds 1000 - 125 =
    // 875; it has to rise to 1000.
    flat.Do(&vignetted, CPoint(4, 3), -5, 1000, nullptr, 0);
    for (float v : Samples(flat)) EXPECT_NEAR(v, 1000, 1e-2);

    auto same = As<CImgFlat>(vignetted);
    same.Do(&vignetted, CPoint(4, 3), 0, 1000, nullptr, 0);
    const auto got = Samples(same);
    const auto want = Samples(vignetted);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3);
}

TEST(ImgFlat, LinearCorrectionSubtractsARampAlongTheDirection)
{
    const CVelImage src = MakeFlat(4, 2, 100);
    auto along = As<CImgFlat>(src);
    // The two points give only the direction; 2.0 is the drop per pixel, not over the 10 between
    // them. At x = 3 that is 100 - 6 = 94, and the row makes no difference.
    along.Do(&src, CPoint(0, 0), CPoint(10, 0), 2.0, 0.0, nullptr, 0);
    EXPECT_EQ(Samples(along), (std::vector<float>{100, 98, 96, 94, 100, 98, 96, 94}));
    auto none = As<CImgFlat>(src);
    none.Do(&src, CPoint(0, 0), CPoint(10, 0), 0.0, 0.0, nullptr, 0);
    EXPECT_EQ(Samples(none), Samples(src));
    // Straight up: the unit vector is (0, -1); mid row 1 of first (0, 2) and second (0, 0).
    auto up = As<CImgFlat>(src);
    up.Do(&src, CPoint(0, 2), CPoint(0, 0), 1.0, 0.0, nullptr, 0);
    // The ramp falls upward, so going down one row adds 1: 101, then 102.
    EXPECT_EQ(Samples(up), (std::vector<float>{101, 101, 101, 101, 102, 102, 102, 102}));
}

TEST(ImgRttnGrdtn, AngleZeroKeepsTheSourceAndWeightZeroGivesZero)
{
    CVelImage src = MakeImage(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    auto same = As<CImgRttnGrdtn>(src);
    // The result is three times the sample less the two turned by plus and minus the angle. At
    // angle 0 both are the sample itself, and 3v - v - v = v.
    same.Do(0, 1.0, 1.5, 1.5, &src, nullptr, 0);
    const auto got = Samples(same);
    const auto want = Samples(src);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
    auto zero = As<CImgRttnGrdtn>(src);
    zero.Do(0, 0.0, 1.5, 1.5, &src, nullptr, 0);
    for (float v : Samples(zero)) EXPECT_NEAR(v, 0, 1e-3);
}

TEST(ImgRttnGrdtn, ComparesWithTurnedPixelsAndOutsideReadsZero)
{
    // A ring of equal values about the centre vanishes; a lone bright pixel stands out.
    CVelImage src = MakeFlat(5, 5, 10);
    src.SetPixelGrayRaw(2, 0, 50, 0);
    auto dst = As<CImgRttnGrdtn>(src);
    dst.Do(90, 1.0, 2, 2, &src, nullptr, 0);
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 2, 0), 10, 1e-3) << "the centre reads itself twice";
    EXPECT_NEAR(dst.GetPixelGrayRaw(2, 0, 0), 50 * 3 - 10 - 10, 1e-3);
    // Turned by 90 degrees either way, (0, 2) meets the bright (2, 0) and the plain (2, 4), which
    // gives -30; negative results are kept.
    EXPECT_NEAR(dst.GetPixelGrayRaw(0, 2, 0), 10 * 3 - 50 - 10, 1e-3);
    // A corner turned by 90 degrees lands on other corners; turned by 45 it leaves the image.
    auto turned = As<CImgRttnGrdtn>(src);
    turned.Do(45, 1.0, 2, 2, &src, nullptr, 0);
    // The corner is 2.83 from the centre, so a turn of 45 degrees puts it at about -0.83 on one
    // axis, outside on both sides.
    EXPECT_NEAR(turned.GetPixelGrayRaw(0, 0, 0), 10 * 3 - 0 - 0, 1e-3);
}
