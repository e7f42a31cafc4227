/*
 * Checks tone curves and false colour, first through their per-value functions and then through Do
 * on small images. The probe structs make the per-value functions callable from the tests, so that
 * single inputs, also ones outside 0..255, can be compared with hand-worked results. Curves are
 * evenly spaced points from 0 to 1 that stretch over the display range 0..255. The Do tests add
 * what concerns whole images: the order of the curves, the planes, and the refused calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImgTestUtil.h"
#include "ImgToneCurve.h"
#include "ImgFalseColor.h"

namespace {

struct ToneCurveProbe : CImgToneCurve {
    using CImgToneCurve::CalcToneCurve;
};
struct FalseColorProbe : CImgFalseColor {
    using CImgFalseColor::GetFalseColor;
};

// The identity curve. n must be at least 2, as the step is 1 / (n - 1).
std::vector<float> Straight(int n)
{
    std::vector<float> c(n);
    for (int i = 0; i < n; ++i) c[i] = static_cast<float>(i) / (n - 1);
    return c;
}

}  // namespace

TEST(ImgToneCurve, CalcInsideAndBeyondTheRange)
{
    std::vector<float> c = Straight(256);
    c[127] = 0.2f;
    c[128] = 0.4f;
    // 127.5 falls midway between points 127 and 128, so the result is the mean of 0.2 and 0.4,
    // times 255.
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(c.data(), 256, 127.5), 0.3 * 255, 1e-4);
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(c.data(), 256, 255), 255, 1e-4);

    // Rising last segment: Y + slope x (x - Y), measured from Y = curve[n - 1] x 255.
    const std::vector<float> rising = {0.0f, 0.25f, 0.5f};
    // Three points make segments 127.5 wide; the last one rises by 0.25 x 255 = 63.75, so its
    // slope is 0.5 and the result 213.75.
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(rising.data(), 3, 300), 127.5 + 0.5 * (300 - 127.5), 1e-6);
    const std::vector<float> flatEnd = {0.0f, 0.5f, 0.5f};
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(flatEnd.data(), 3, 300), 127.5, 1e-6);
    const std::vector<float> falling = {0.5f, 0.25f, 0.0f};
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(falling.data(), 3, 300), 0.0, 1e-6) << "falling end is flat";
    // Below 0: a falling first segment extends as slope x x; a rising one gives 0.
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(rising.data(), 3, -10), 0.0, 1e-6);
    EXPECT_NEAR(ToneCurveProbe::CalcToneCurve(falling.data(), 3, -10), -0.5 * -10, 1e-6);
}

TEST(ImgToneCurve, StraightCurvesReproduceAndPlaneCurveActsFirst)
{
    const std::vector<float> straight = Straight(17);
    const std::vector<float> half = {0.0f, 0.5f};  // halves the display value
    const std::vector<float> invert = {1.0f, 0.0f};

    CVelImage mono = MakeImage(3, 1, {0, 100, 255});
    auto m = As<CImgToneCurve>(mono);
    // A mono image uses the first curve alone, so the other three pointers may be null.
    const float* same[4] = {straight.data(), nullptr, nullptr, nullptr};
    ASSERT_EQ(m.Do(same, 17, &mono, nullptr, 0), 1);
    const auto got = Samples(m);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], Samples(mono)[i], 1e-3);

    // Colour: red halved then inverted by the master curve: 255 - v / 2.
    const CVelImage colour = MakeImage(1, 1, {200, 100, 50}, 3);
    auto c = As<CImgToneCurve>(colour);
    const std::vector<float> straight2 = Straight(2);
    const float* curves[4] = {invert.data(), half.data(), straight2.data(), straight2.data()};
    ASSERT_EQ(c.Do(curves, 2, &colour, nullptr, 0), 1);
    // The order matters: 200 is halved to 100 and then inverted to 155, while inverting first
    // would give 55 and then 27.5.
    EXPECT_NEAR(c.GetPixelGrayRaw(0, 0, 0), 155, 1e-3);
    EXPECT_NEAR(c.GetPixelGrayRaw(0, 0, 1), 155, 1e-3);
    EXPECT_NEAR(c.GetPixelGrayRaw(0, 0, 2), 205, 1e-3);

    const float one[1] = {0.5f};
    const float* bad[4] = {one, one, one, one};
    // A single point has no segment to interpolate on, so Do refuses it.
    EXPECT_EQ(c.Do(bad, 1, &colour, nullptr, 0), 0);
}

TEST(ImgFalseColor, PalettesAndCycles)
{
    struct Case {
        double v;
        int palette, cycles;
        float r, g, b;
    };
    // The cycles argument repeats the palette by wrapping at 256: with 2 cycles, 200 x 2 = 400 and
    // 400 - 256 = 144. With 0 cycles the value is used directly. A value below the range, or NaN,
    // must still give a defined colour, here black.
    const Case cases[] = {
        {127.5, 0, 0, 0, 255, 0},     {0, 0, 0, 0, 0, 255},         {255, 0, 0, 255, 0, 0},
        {0, 1, 0, 0, 0, 0},           {255, 1, 0, 255, 255, 255},   {31.875, 2, 0, 0, 0, 64},
        {128, 3, 0, 21, 143, 168},    {255, 4, 0, 253, 249, 248},   {32, 4, 0, 44, 0, 0},
        {100, 5, 0, 255, 45, 0},      {-20, 5, 0, 0, 0, 0},         {77, 9, 0, 77, 77, 77},
        {200, 9, 2, 144, 144, 144},   {NAN, 9, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        float r, g, b;
        FalseColorProbe::GetFalseColor(c.v, c.palette, c.cycles, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-3) << c.v << " palette " << c.palette;
        EXPECT_NEAR(g, c.g, 1e-3) << c.v << " palette " << c.palette;
        EXPECT_NEAR(b, c.b, 1e-3) << c.v << " palette " << c.palette;
    }
}

TEST(ImgFalseColor, SpansLowToHighAndRefusesNoSpanOrMono)
{
    // Samples 100 and 300 with low 100, high 300: palette 1 gives black and white.
    CVelImage src = MakeImage(2, 1, {100, 300});
    // Low and high are in raw units, independent of these levels: read as display values, 300
    // would count as 150 and not reach white.
    src.CImage::SetLevel(0, 0, 510);
    CVelImage colourDst = MakeFlat(2, 1, 0, 3);
    auto dst = As<CImgFalseColor>(colourDst);
    ASSERT_EQ(dst.Do(100, 300, 1, 0, &src, nullptr, 0), 1);
    EXPECT_EQ(Samples(dst), (std::vector<float>{0, 255, 0, 255, 0, 255}));

    auto noSpan = As<CImgFalseColor>(colourDst);
    EXPECT_EQ(noSpan.Do(200, 200, 1, 0, &src, nullptr, 0), 0);
    // A refused call must leave the destination as it was, both for an empty span and for a mono
    // destination, which cannot hold three colour planes.
    EXPECT_EQ(Samples(noSpan), Samples(colourDst));
    auto mono = As<CImgFalseColor>(src);
    EXPECT_EQ(mono.Do(100, 300, 1, 0, &src, nullptr, 0), 0);
    EXPECT_EQ(Samples(mono), Samples(src));
}
