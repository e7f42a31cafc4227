/*
 * Tests the renderers that turn float images into display bitmaps of 8, 16, 24 and 32 bits. Most
 * tests build a small image with known samples and levels, force the bitmap depth, render, and
 * compare pixels with values worked out in the test, with a QPainter stretch or with a second
 * rendering. The sampled renderer takes its column and row lists from StretchSamples, so those
 * lists are tested first against what a painter shows. The forced depth and the vector switch
 * outlive a single call, so they are put back after use. The last tests follow progress messages
 * through a recording window.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Dc.h"
#include "DisplayRender.h"
#include "Gamma.h"
#include "Keys.h"
#include "ProgressSend.h"
#include "RecordingWnd.h"
#include "MemoryDIB.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// planes x height x width samples, levels 0..1000 unless changed.
CVelImage MakeImage(int width, int height, const std::vector<float>& samples, int planes = 1)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    // Samples are consumed plane by plane and row by row. The vector must hold at least planes x
    // height x width values, as the index is not checked; surplus values are ignored, so one
    // three-plane vector can also fill a grey image.
    size_t i = 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, samples[i++], p);
    // The qualified name calls the base class's SetLevel directly, not a version of CVelImage's
    // own.
    for (int p = 0; p < planes; ++p) image.CImage::SetLevel(p, 0.0, 1000.0);
    return image;
}

class RenderTest : public ::testing::Test {
protected:
    // Undoes the depth forced by the test, so that it does not carry over into the next one.
    void TearDown() override { CMemoryDIB::SetScreenDepthForTest(0); }
    void MakeDib(int bits, int width, int height)
    {
        // The depth has to be set before Create, which picks it up; the last assertion confirms
        // that it took effect. Bitmaps created later in the same test get this depth too.
        CMemoryDIB::SetScreenDepthForTest(bits);
        ASSERT_EQ(m_dib.Create(nullptr, width, height), 1);
        ASSERT_EQ(m_dib.GetBitCount(), bits);
    }
    // Blue, green, red of a 24- or 32-bit pixel.
    std::vector<int> Bgr(int x, int y)
    {
        // Meant for 24 and 32 bits; any depth other than 24 is addressed as 32-bit pixels.
        const BYTE* p = m_dib.GetBitCount() == 24 ? m_dib.GetImageAdr24(x, y) : m_dib.GetImageAdr32(x, y);
        return {p[0], p[1], p[2]};
    }
    CMemoryDIB m_dib;
};

TEST_F(RenderTest, DirectMappingAtEveryDepth)
{
    // lower level, upper level, the middle (127.5 truncated), below, above, NaN
    CVelImage image = MakeImage(6, 1, {0.0f, 1000.0f, 500.0f, -7.0f, 1e6f, std::nanf("")});
    // Without gamma the value is (v - low) / range x 255, cut off and not rounded: 500 gives 127.5
    // and so 127. Values outside the levels stop at 0 or 255, and NaN becomes 0.
    const int expected[6] = {0, 255, 127, 0, 255, 0};
    for (int bits : {8, 24, 32}) {
        MakeDib(bits, 6, 1);
        RenderDisplay(image, m_dib, nullptr, {});
        for (int x = 0; x < 6; ++x) {
            // The image is grey, so the blue byte stands for all three colours.
            const int v = bits == 8 ? *m_dib.GetImageAdr8(x, 0) : Bgr(x, 0)[0];
            EXPECT_EQ(v, expected[x]) << bits << " bits, x " << x;
        }
    }
}

TEST_F(RenderTest, SixteenBitsDitherAlternatePixels)
{
    // 100 / 255 x 1000 maps to display value 100
    const float v = 100.0f * 1000.0f / 255.0f + 0.01f;
    CVelImage image = MakeImage(2, 2, {v, v, v, v});
    MakeDib(16, 2, 2);
    RenderDisplay(image, m_dib, nullptr, {});
    // Pixels whose x + y is even get 4 added before the value is cut to five bits: 104 >> 3 is 13,
    // while the plain 100 >> 3 is 12. Red sits in bits 10 to 14, green in 5 to 9 and blue in 0 to
    // 4.
    const WORD even = ((104 & 0xF8) << 7) | ((104 & 0xF8) << 2) | (104 >> 3);
    const WORD odd = ((100 & 0xF8) << 7) | ((100 & 0xF8) << 2) | (100 >> 3);
    EXPECT_EQ(*m_dib.GetImageAdr16(0, 0), even);
    EXPECT_EQ(*m_dib.GetImageAdr16(1, 0), odd);
    EXPECT_EQ(*m_dib.GetImageAdr16(0, 1), odd);
    EXPECT_EQ(*m_dib.GetImageAdr16(1, 1), even);
    // The five bits kept from 100 are those of 96, the next lower multiple of 8.
    EXPECT_EQ(odd >> 10, 96 >> 3);
}

TEST_F(RenderTest, ColourPlanesAndThePaletteIndex)
{
    CVelImage image = MakeImage(2, 1, {1000, 0, 1000, 0, 500, 0}, 3);
    // Each plane is scaled by its own levels: with 500 as the upper level, the third plane's 500
    // is as bright as the 1000 of the others.
    image.CImage::SetLevel(2, 0.0, 500.0);
    MakeDib(24, 2, 1);
    RenderDisplay(image, m_dib, nullptr, {});
    EXPECT_EQ(Bgr(0, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Bgr(1, 0), (std::vector<int>{0, 0, 0}));

    MakeDib(8, 2, 1);
    RenderDisplay(image, m_dib, nullptr, {});
    // At 8 bits the three planes end in a single index per pixel, so full white is 255 and black
    // 0.
    EXPECT_EQ(*m_dib.GetImageAdr8(0, 0), 255);
    EXPECT_EQ(*m_dib.GetImageAdr8(1, 0), 0);
}

TEST_F(RenderTest, GammaOnDeepBitmapsOnly)
{
    CVelImage image = MakeImage(2, 1, {500.0f, 1000.0f});
    CGamma gamma;
    gamma.SetGamma(2.0);
    gamma.SetBlack(0, 10, 0);
    gamma.SetWhite(255, 200, 255);
    // Calc comes after the setters, because the curves are worked out from the values set so far.
    gamma.Calc();
    RenderOptions options;
    options.gamma = &gamma;
    // t = 500 / 1000 x 255 + 0.5 = 128: red trunc((128/255)^2 x 255) = 64
    for (int bits : {24, 32}) {
        MakeDib(bits, 2, 1);
        RenderDisplay(image, m_dib, nullptr, options);
        const int red = static_cast<int>(gamma.Convert(128, 0) + 0.5);
        const int green = static_cast<int>(gamma.Convert(128, 1) + 0.5);
        EXPECT_EQ(red, 64);
        // Red and blue have the same black and white points and so the same curve, while green
        // runs from 10 to 200. That is why the red value is expected in the blue byte as well.
        EXPECT_EQ(Bgr(0, 0), (std::vector<int>{red, green, red})) << bits;
        EXPECT_EQ(Bgr(1, 0), (std::vector<int>{255, 200, 255})) << bits;  // a grey image is tinted
    }
    MakeDib(16, 2, 1);
    RenderDisplay(image, m_dib, nullptr, options);
    // Pixel (1, 0) has an odd x + y and gets no dither offset. The white points 255, 200, 255 are
    // cut to five bits each: 31, 25 and 31.
    EXPECT_EQ(*m_dib.GetImageAdr16(1, 0), ((200 & 0xF8) << 2) | (0xF8 << 7) | (255 >> 3));
    MakeDib(8, 2, 1);
    RenderDisplay(image, m_dib, nullptr, options);
    EXPECT_EQ(*m_dib.GetImageAdr8(0, 0), 127);  // 8 bits ignore the gamma

    // With the state off, the options still point to the gamma but it is not applied. The mapping
    // is the plain truncated one again, 127 instead of 64.
    gamma.SetState(0);
    MakeDib(32, 2, 1);
    RenderDisplay(image, m_dib, nullptr, options);
    EXPECT_EQ(Bgr(0, 0)[2], 127);
}

TEST_F(RenderTest, RectanglesAreClampedToBitmapAndImage)
{
    // Each case is a requested rectangle and the area left of it in a 4 x 3 space. The second
    // starts beyond the right edge: left 9 becomes 3 and right 12 becomes 4, which leaves one
    // column instead of an empty area.
    struct Case {
        CRect in, area;
    } cases[] = {
        {CRect(-5, -5, 2, 2), CRect(0, 0, 2, 2)},
        {CRect(9, 1, 12, 9), CRect(3, 1, 4, 3)},  // left beyond the image: the last column
        {CRect(1, 1, 3, 2), CRect(1, 1, 3, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderArea(&c.in, 4, 3), c.area);

    CVelImage image = MakeImage(4, 3, std::vector<float>(12, 1000.0f));
    MakeDib(32, 4, 3);
    // The value 1 is neither the 0 nor the 255 a render could be expected to leave, so untouched
    // pixels can be told from drawn ones.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) m_dib.SetPixel32(x, y, RGB(1, 1, 1));
    const CRect rect(9, 1, 12, 9);
    RenderDisplay(image, m_dib, &rect, {});
    // The clamped area is column 3, rows 1 and 2. Its two pixels turn white, while the neighbours
    // to the left and above keep their marker.
    EXPECT_EQ(Bgr(3, 1)[0], 255);
    EXPECT_EQ(Bgr(3, 2)[0], 255);
    EXPECT_EQ(Bgr(2, 1)[0], 1);
    EXPECT_EQ(Bgr(3, 0)[0], 1);

    // A bitmap larger than the image reads nothing outside the image.
    CMemoryDIB big;
    CMemoryDIB::SetScreenDepthForTest(32);
    ASSERT_EQ(big.Create(nullptr, 64, 64), 1);
    RenderDisplay(image, big, nullptr, {});
    // This is the last pixel of the 4 x 3 image, so the image is still drawn to its corner.
    EXPECT_EQ(big.GetImageAdr32(3, 2)[0], 255);
}

// The image column each of n display columns shows when a painter stretches columns first .. first + span - 1
// of a rendered image over them, nearest neighbour (clip: only display columns from there are drawn).
std::vector<int> PainterPicks(int width, int first, int span, int n, int clip = 0)
{
    QImage source(width, 1, QImage::Format_RGB32);
    // Each source column carries its own index as a colour, the low byte in red and the rest in
    // green. Column 300, for example, is red 44 and green 1, and reads back as 44 + 256.
    for (int x = 0; x < width; ++x) source.setPixel(x, 0, qRgb(x & 255, x >> 8, 0));
    // The picture starts three pixels in, so the mapping is tried at an offset other than zero.
    QImage target(n + 3, 1, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        // The painter lives in its own block, so it has finished with the target before the pixels
        // are read.
        QPainter painter(&target);
        painter.setClipRect(QRect(3 + clip, 0, n - clip, 1));
        painter.drawImage(QRect(3, 0, n, 1), source, QRect(first, 0, span, 1));
    }
    std::vector<int> picks;
    for (int k = clip; k < n; ++k) {
        const QRgb c = target.pixel(3 + k, 0);
        picks.push_back(qRed(c) + 256 * qGreen(c));
    }
    return picks;
}

TEST(StretchSamples, PickWhatAPainterStretchShows)
{
    struct Case {
        int width, first, span, n, clip;
    } cases[] = {
        {4096, 0, 4096, 1024, 0},  // 1/4, a whole 4096 image
        {4097, 0, 4097, 1024, 0},  // the whole of a size that the zoom does not divide
        {600, 0, 600, 400, 0},     // 2/3
        {900, 3, 300, 100, 0},     // 1/3, scrolled
        {3000, 0, 3000, 120, 0},   // 1/25
        {1000, 5, 751, 501, 0},    // a ratio that is no zoom at all
        {1000, 5, 751, 501, 100},  // the same, drawn from the middle on
        {123, 7, 100, 100, 0},     // 1
        {100, 10, 25, 100, 0},     // 4
        {100, 7, 26, 104, 9},      // 4, drawn from the middle on
        {50, 0, 50, 500, 0},       // 10
    };
    for (const Case& c : cases) {
        const std::vector<int> picks = StretchSamples(c.first, c.span, c.n);
        ASSERT_EQ(static_cast<int>(picks.size()), c.n);
        // The sampler knows nothing of the clip, so its tail must equal what a painter draws when
        // it starts in the middle. This shows that a column's source does not depend on where
        // drawing begins.
        EXPECT_EQ(std::vector<int>(picks.begin() + c.clip, picks.end()),
                  PainterPicks(c.width, c.first, c.span, c.n, c.clip))
            << c.first << " + " << c.span << " over " << c.n;
        // The picks have to stay inside the requested span, first to first + span - 1, because the
        // renderer uses them as image columns.
        EXPECT_GE(picks.front(), c.first);
        EXPECT_LT(picks.back(), c.first + c.span);
    }
    // No display columns or no source columns give an empty list, not a division by zero.
    EXPECT_TRUE(StretchSamples(0, 10, 0).empty());
    EXPECT_TRUE(StretchSamples(0, 0, 10).empty());
}

// The bitmap as 32-bit colours, for comparing bitmaps of any depth.
QImage AsRgb(const CMemoryDIB& dib)
{
    return dib.GetImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(RenderTest, SampledRenderIsAStretchOfTheWholeRender)
{
    const int width = 37, height = 23;
    std::vector<float> samples(static_cast<size_t>(width) * height * 3);
    // The multiplier scatters the values over 0 to 1200, so neighbours differ and some samples lie
    // above the upper level of 1000.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 1201);
    CGamma gamma;
    gamma.SetGamma(0.7);
    gamma.SetColor(1.0, 1.1, 0.9);
    gamma.Calc();
    RenderOptions options;
    options.gamma = &gamma;
    struct Geometry {
        CRect visible;
        CSize picture;
    } geometries[] = {
        {CRect(0, 0, 37, 23), CSize(12, 7)},   // reduced, the whole image
        {CRect(1, 1, 36, 22), CSize(23, 14)},  // 2/3 of an odd span
        {CRect(3, 2, 20, 15), CSize(34, 26)},  // 2
        {CRect(5, 4, 15, 12), CSize(40, 32)},  // 4
        {CRect(0, 0, 37, 23), CSize(37, 23)},  // 1
    };
    for (int planes : {1, 3}) {
        CVelImage image = MakeImage(width, height, samples, planes);
        for (int bits : {8, 16, 24, 32}) {
            MakeDib(bits, width, height);
            // The whole image is rendered at full size once per depth, and each geometry stretches
            // this one bitmap.
            RenderDisplay(image, m_dib, nullptr, options);
            for (const Geometry& g : geometries) {
                QImage expected(g.picture.cx, g.picture.cy, QImage::Format_RGB32);
                {
                    QPainter painter(&expected);
                    painter.drawImage(QRect(0, 0, g.picture.cx, g.picture.cy), m_dib.GetImage(),
                                      QRect(g.visible.left, g.visible.top, g.visible.Width(), g.visible.Height()));
                }
                CMemoryDIB picture;
                // Created at the depth MakeDib has just forced, so both bitmaps store their
                // colours alike.
                ASSERT_EQ(picture.Create(nullptr, g.picture.cx, g.picture.cy), 1);
                const std::vector<int> columns = StretchSamples(g.visible.left, g.visible.Width(), g.picture.cx);
                const std::vector<int> rows = StretchSamples(g.visible.top, g.visible.Height(), g.picture.cy);
                RenderDisplaySampled(image, picture, columns, rows, nullptr, options);
                // At 16 bits the match also fixes the dither: its offset must follow the source
                // column and row, because the stretched bitmap was dithered before it was resized.
                EXPECT_EQ(AsRgb(picture), expected) << planes << " planes, " << bits << " bits, " << g.picture.cx;
            }
        }
    }
}

TEST_F(RenderTest, SampledRenderOfARectangleDrawsOnlyThePixelsShowingIt)
{
    const int width = 30, height = 20;
    std::vector<float> samples(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 31) % 1000);
    CVelImage image = MakeImage(width, height, samples);
    // The picture is twice the size of the image, so one image pixel covers several display
    // pixels.
    const std::vector<int> columns = StretchSamples(0, width, 60), rows = StretchSamples(0, height, 40);
    MakeDib(32, 60, 40);
    RenderDisplaySampled(image, m_dib, columns, rows, nullptr, {});
    const QImage before = AsRgb(m_dib);

    // Replacing each sample v by 1000 - v makes a redrawn pixel differ from a stale one, except
    // where v is 500.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, 1000.0f - image.GetPixelGrayRaw(x, y, 0), 0);
    const CRect rect(12, 6, 7, 10);  // not normalised: 7 .. 12 by 6 .. 10
    RenderDisplaySampled(image, m_dib, columns, rows, &rect, {});
    CMemoryDIB whole;
    ASSERT_EQ(whole.Create(nullptr, 60, 40), 1);
    RenderDisplaySampled(image, whole, columns, rows, nullptr, {});
    const QImage after = AsRgb(m_dib), fresh = AsRgb(whole);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 60; ++i) {
            // The rectangle is in image coordinates. A display pixel counts as inside when the
            // image column and row it shows are, not when its own position is.
            const bool inside = columns[i] >= 7 && columns[i] < 12 && rows[j] >= 6 && rows[j] < 10;
            ASSERT_EQ(after.pixel(i, j), (inside ? fresh : before).pixel(i, j)) << i << ", " << j;
        }
}

TEST_F(RenderTest, GammaEntriesNearEveryStepMatchDoublePrecision)
{
    CGamma gamma;  // the identity curves: the pixel shows the entry itself
    gamma.Calc();
    // Checks the premise first: the curve must return each entry unchanged, otherwise the pixel
    // would not show which entry was picked.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(static_cast<int>(gamma.GetTable(0)[i] + 0.5), i);
    RenderOptions options;
    options.gamma = &gamma;
    // The pairs include tiny, large, negative and very narrow ranges, where the scaling has the
    // least precision to spare.
    struct Levels {
        double low, high;
    } levels[] = {{0, 1000}, {1000.3, 1733.7}, {-5e4, 6e4}, {30000, 30100}, {1e-3, 2e-3}, {65535, 65536}, {-2, -1}};
    std::mt19937 random(7);
    for (const Levels& l : levels) {
        // Samples on and beside the steps between entries, random ones, and the odd values.
        std::vector<float> values;
        for (int j = 0; j <= 256; ++j) {
            // Entry j begins where (v - low) / range x 255 + 0.5 equals j. For levels 0 to 1000
            // and j = 128 that is v = 500.
            const float step = static_cast<float>(l.low + (j - 0.5) * (l.high - l.low) / 255.0);
            float below = step, above = step;
            // Gives eight values per step: the step itself twice and the three next floats on
            // either side, where a rounding error would change the entry.
            for (int k = 0; k < 4; ++k) {
                values.push_back(below);
                values.push_back(above);
                below = std::nextafter(below, -HUGE_VALF);
                above = std::nextafter(above, HUGE_VALF);
            }
        }
        std::uniform_real_distribution<double> spread(l.low - (l.high - l.low) * 0.1, l.high + (l.high - l.low) * 0.1);
        for (int i = 0; i < 500; ++i) values.push_back(static_cast<float>(spread(random)));
        // NaN, the infinities and values near the float limit test the clamping; subtracting or
        // scaling them may overflow.
        for (float odd : {std::nanf(""), HUGE_VALF, -HUGE_VALF, 3e38f, -3e38f, 0.0f}) values.push_back(odd);
        // In order (groups of eight all near steps) and shuffled (groups mixing both), with the wide vectors of
        // this processor and without.
        for (int pass = 0; pass < 4; ++pass) {
            // Passes 0 and 1 use the values in order, 2 and 3 shuffled. Even passes have wide
            // vectors switched on and odd ones off, so each order is tried both ways.
            if (pass == 2) std::shuffle(values.begin(), values.end(), random);
            RenderUseWideVectorsForTest(pass % 2 == 0);
            CVelImage image = MakeImage(static_cast<int>(values.size()), 1, values);
            image.CImage::SetLevel(0, l.low, l.high);
            MakeDib(32, static_cast<int>(values.size()), 1);
            RenderDisplay(image, m_dib, nullptr, options);
            // Uses the levels as the image returns them, so the expected value rests on the same
            // numbers as the renderer's.
            const double low = image.GetLevelMin(0), range = image.GetLevelRange(0);
            int wrong = 0;
            for (size_t x = 0; x < values.size(); ++x) {
                double t = (values[x] - low) / range * 255.0 + 0.5;
                // Written as a comparison so that NaN, which compares false, becomes 0. The lower
                // limit has to come first for that.
                t = t > 0.0 ? t : 0.0;
                t = t < 255.0 ? t : 255.0;
                // Each mismatch is counted, but only the first four are reported in detail, which
                // keeps a broad failure readable.
                if (Bgr(static_cast<int>(x), 0)[2] != static_cast<int>(t) && ++wrong < 5)
                    ADD_FAILURE() << "levels " << l.low << " .. " << l.high << ", sample " << values[x] << ", pass " << pass;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    // The last pass leaves wide vectors switched off, so they are switched on again for the tests
    // that follow.
    RenderUseWideVectorsForTest(true);
}

TEST_F(RenderTest, EveryVectorPathMatchesTheDefinitionInColourAndGrey)
{
    // Three different curves, so an entry looked up in another channel's curve shows.
    CGamma gamma;
    gamma.SetGamma(2.2);
    gamma.SetBlack(0, 10, 20);
    gamma.SetWhite(255, 200, 230);
    gamma.Calc();
    RenderOptions options;
    options.gamma = &gamma;
    const double low = 1000.3, high = 1733.7;
    // Samples on and beside the steps between entries, then random ones and the odd values; the planes hold
    // them in different orders. 2,063 pixels: the rows end inside a group of sixteen.
    std::vector<float> values;
    // Each of the 257 steps adds eight values: the step, its two neighbouring floats and five
    // points further on. That makes 2056; filling up to 2057 and adding the six odd values gives
    // 2063, which is 128 groups of sixteen and 15 left over.
    for (int j = 0; j <= 256; ++j) {
        float at = static_cast<float>(low + (j - 0.5) * (high - low) / 255.0);
        values.push_back(at);
        values.push_back(std::nextafter(at, HUGE_VALF));
        values.push_back(std::nextafter(at, -HUGE_VALF));
        for (int k = 0; k < 5; ++k) values.push_back(at + static_cast<float>((k + 0.4) * (high - low) / 255.0 / 5));
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<double> spread(low - 100, high + 100);
    while (values.size() < 2057) values.push_back(static_cast<float>(spread(random)));
    for (float odd : {std::nanf(""), HUGE_VALF, -HUGE_VALF, 3e38f, -3e38f, 0.0f}) values.push_back(odd);
    const int width = static_cast<int>(values.size());
    std::vector<float> samples;
    // Plane p takes every (2p + 1)-th value starting at 7p, wrapping around. Steps of 1, 3 and 5
    // have no factor in common with 2063, so each plane still contains all the values, and
    // mixed-up planes show.
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < width; ++x) samples.push_back(values[(x * (2 * p + 1) + 7 * p) % width]);
    // The definition in double precision: scale, round by adding 0.5, clamp, cut off. NaN fails
    // the first comparison and ends as entry 0.
    const auto entry = [&](float v) {
        double t = (v - low) / (high - low) * 255.0 + 0.5;
        t = t > 0.0 ? t : 0.0;
        t = t < 255.0 ? t : 255.0;
        return static_cast<int>(t);
    };
    // The curve's value is rounded to the nearest integer and held within a byte.
    const auto curve = [&](int c, int e) { return std::clamp(static_cast<int>(gamma.GetTable(c)[e] + 0.5), 0, 255); };

    // The whole row, and a few pixels from the fourth (a group of sixteen cut at both ends).
    const CRect part(3, 0, 12, 1);
    for (int planes : {1, 3})
        for (const CRect* rect : {static_cast<const CRect*>(nullptr), &part})
            for (int path = 0; path < 3; ++path) {
                // Path 0 runs with wide vectors off; paths 1 and 2 have them on and differ in the
                // second switch.
                RenderUseWideVectorsForTest(path > 0, path == 2);
                CVelImage image = MakeImage(width, 1, samples, planes);
                for (int p = 0; p < planes; ++p) image.CImage::SetLevel(p, low, high);
                MakeDib(32, width, 1);
                // Fills the four bytes of each pixel with a pattern taken from x, so a write
                // outside the rectangle or into the fourth byte is noticed.
                for (int x = 0; x < width; ++x) std::memset(m_dib.GetImageAdr32(x, 0), x & 0xFF, 4);
                RenderDisplay(image, m_dib, rect, options);
                int wrong = 0;
                for (int x = 0; x < width; ++x) {
                    const BYTE* pixel = m_dib.GetImageAdr32(x, 0);
                    // Starts from the background pattern, and inside the rectangle only the three
                    // colour bytes are replaced. Channel c goes to byte 2 - c, since the bytes lie
                    // blue, green, red; a grey image feeds its one plane through all three curves.
                    std::vector<int> expected(4, x & 0xFF);
                    if (!rect || (x >= rect->left && x < rect->right))
                        for (int c = 0; c < 3; ++c)
                            expected[2 - c] = curve(c, entry(samples[static_cast<size_t>(planes == 3 ? c : 0) * width + x]));
                    if (std::vector<int>(pixel, pixel + 4) != expected && ++wrong < 5)
                        ADD_FAILURE() << planes << " planes, path " << path << ", x " << x;
                }
                EXPECT_EQ(wrong, 0) << planes << " planes, path " << path << (rect ? ", part" : "");
            }
    RenderUseWideVectorsForTest(true);
}

}  // namespace

TEST_F(RenderTest, ProgressShowsFinishedBandsInOrderWithTheSameBytes)
{
    // Large enough for the workers; the area starts and ends off the band grid.
    const int width = 300, height = 700;
    std::vector<float> samples(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 1237);
    CVelImage image = MakeImage(width, height, samples, 3);
    MakeDib(32, width, height);
    // Columns 5 to 289 and rows 37 to 689, which makes 653 rows of 1140 bytes.
    const CRect area(5, 37, 290, 690);
    const size_t rowBytes = static_cast<size_t>(area.Width()) * 4;

    // The reference: one row at a time, each too small to be shared out.
    std::vector<std::vector<BYTE>> reference(height);
    for (int y = area.top; y < area.bottom; ++y) {
        const CRect r(area.left, y, area.right, y + 1);
        RenderDisplay(image, m_dib, &r, {});
        const BYTE* p = m_dib.GetImageAdr32(area.left, y);
        reference[y].assign(p, p + rowBytes);
    }
    // Back to a fresh surface: opaque black (the renderers leave the fourth byte as they find it).
    const auto clear = [&] {
        // Black rows differ from the reference, so a row counted as finished too early is caught.
        for (int y = 0; y < height; ++y) {
            BYTE* row = m_dib.GetImageAdr32(0, y);
            for (int x = 0; x < width; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0, row[4 * x + 3] = 255;
        }
    };
    clear();

    // At every step the rows it counts are finished, whatever the workers are doing; an Esc changes nothing.
    CRecordingWnd gauge;
    gauge.CreateRecorder();
    std::vector<LPARAM> percents;
    int badRows = 0;
    // Progress must arrive on the thread that called the renderer, even when workers do the
    // drawing.
    const auto uiThread = std::this_thread::get_id();
    gauge.SetHandler([&](UINT message, WPARAM code, LPARAM value) -> LRESULT {
        if (message != WM_STATUS_BAR_GAUGE || code != PROGRESS_POS) return 0;
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        percents.push_back(value);
        // Turns the percentage into a row count, rounded down: 50 percent of 653 rows is 326.
        // Those rows are counted from the top of the area, so a band finished out of turn must not
        // be counted before the ones above it.
        const int finished = static_cast<int>(value * area.Height() / 100);
        for (int y = area.top; y < area.top + finished; ++y)
            if (std::memcmp(m_dib.GetImageAdr32(area.left, y), reference[y].data(), rowBytes) != 0) ++badRows;
        // Esc is down from the first step on. The rows compared after the call show that the
        // render still ran to the end.
        AfxTestSetKeyState(VK_ESCAPE, TRUE);
        return 0;
    });
    image.SetProgressHandle(&gauge);
    RenderOptions options;
    options.showProgress = 1;
    options.caption = "render";
    RenderDisplay(image, m_dib, &area, options);
    AfxTestClearKeyStates();
    gauge.DestroyWindow();

    EXPECT_EQ(badRows, 0);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Repeated percentages are allowed, but they may not fall, and the last one must be 100.
    EXPECT_EQ(percents.back(), 100);
    for (int y = area.top; y < area.bottom; ++y)
        ASSERT_EQ(std::memcmp(m_dib.GetImageAdr32(area.left, y), reference[y].data(), rowBytes), 0) << "row " << y;
    EXPECT_EQ(m_dib.GetImageAdr32(area.left - 1, area.top)[0], 0) << "nothing outside the area";

    // Kept to the calling thread: the same bytes.
    clear();
    RenderOptions alone;
    // One thread must give exactly the bytes that the shared run gave, so the split into bands has
    // no influence on the result.
    alone.threads = 1;
    RenderDisplay(image, m_dib, &area, alone);
    for (int y = area.top; y < area.bottom; ++y)
        ASSERT_EQ(std::memcmp(m_dib.GetImageAdr32(area.left, y), reference[y].data(), rowBytes), 0) << "row " << y;
}

namespace {
// A repaint while an image is being written row by row (a batch drawing its result as it goes) leaves the
// batch's progress run as it was, so the batch still clears the gauge and the text when it ends.
TEST_F(RenderTest, ARenderDuringAnOuterProgressRunLeavesThatRunToEndItself)
{
    CRecordingWnd wnd;
    wnd.CreateRecorder();
    std::vector<WPARAM> codes;
    wnd.SetHandler([&](UINT message, WPARAM code, LPARAM) -> LRESULT {
        // Position updates are left out, so codes holds the messages that begin or end a run.
        if (message == WM_STATUS_BAR_GAUGE && code != PROGRESS_POS) codes.push_back(code);
        return 0;
    });
    CVelImage image = MakeImage(4, 4, std::vector<float>(16, 10.0f));
    image.SetProgressHandle(&wnd);
    MakeDib(32, 4, 4);
    for (BOOL shown : {FALSE, TRUE}) {
        codes.clear();
        // Starts the outer run on the same image that is rendered next, so both would use the same
        // progress state.
        image.ShowProgressInit(1, "batch", 4);
        RenderOptions options;
        options.showProgress = shown;
        RenderDisplay(image, m_dib, nullptr, options);
        // The run is still active after the render, whether or not the render asked to show
        // progress of its own.
        EXPECT_TRUE(image.IsProgressActive()) << shown;
        image.ShowProgressEnd(nullptr);
        ASSERT_FALSE(codes.empty());
        // The outer run's own end call is still what finishes the gauge, so the end code comes
        // last.
        EXPECT_EQ(codes.back(), static_cast<WPARAM>(PROGRESS_END)) << shown;
    }
    wnd.DestroyWindow();
}
}  // namespace
