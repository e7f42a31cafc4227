#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImgLucy.h"
#include "ImgMem.h"
#include "RestoreFixtures.h"

using namespace restoretest;

TEST(ImgMem, BlurredPointIsRestoredTowardThePoint)
{
    const double background = 10.0;
    CImgMem image;
    image.CopyImage(BlurredPoint(64, 64, 32, 32, 2.0, 1000.0, background));
    const float peakBefore = image.GetPixelGrayRaw(32, 32, 0);
    const int widthBefore = HalfWidth(image, 32, background);
    ASSERT_EQ(image.Do(2.0, 1.0, 20, nullptr, 0), 1);
    float best = -1e30f;
    int bx = 0, by = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float v = image.GetPixelGrayRaw(x, y, 0);
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_GT(v, 0.0f) << "the model stays positive";
            if (v > best) best = v, bx = x, by = y;
        }
    EXPECT_GT(best, 1.5f * peakBefore);
    EXPECT_LT(HalfWidth(image, by, background), widthBefore);
    // The 63 x 63 PSF's centre lies half a pixel off the grid, so the peak may move by one.
    EXPECT_NEAR(bx, 32, 1);
    EXPECT_NEAR(by, 32, 1);
}

TEST(ImgMem, FlatAreaStaysFlatAwayFromThePaddedBorder)
{
    // 100 x 60 is restored on 128 x 64; the zero border is fitted like data, so only the inside is flat.
    // Many passes: the gradient must use the PSF's exact transpose or the model drifts into noise.
    for (int iterations : {10, 60}) {
        CImgMem image;
        image.CopyImage(MakeFlat(100, 60, 100.0f));
        ASSERT_EQ(image.Do(1.0, 1.0, iterations, nullptr, 0), 1);
        for (int y = 15; y < 45; ++y)
            for (int x = 15; x < 85; ++x)
                ASSERT_NEAR(image.GetPixelGrayRaw(x, y, 0), 100.0f, 3.0f) << x << "," << y << " / " << iterations;
    }
}

TEST(ImgMem, IterationLimitAndPlaneCaptions)
{
    Gauge gauge;
    CImgMem image;
    image.CopyImage(BlurredPoint(32, 32, 16, 16, 1.5, 500.0, 20.0));
    image.SetProgressHandle(&gauge.wnd);
    ASSERT_EQ(image.Do(1.5, 0.1, 1, nullptr, 1), 1);
    EXPECT_EQ(gauge.Count("最大エントロピー法 - 準備中"), 1);
    EXPECT_EQ(gauge.Count("前処理中"), 1);
    EXPECT_EQ(gauge.Count("処理中 1回目"), 1);
    EXPECT_EQ(gauge.Count("処理中 2回目"), 0);
    EXPECT_FALSE(image.IsProgressActive());

    Gauge colourGauge;
    CImgMem colour;
    colour.CopyImage(BlurredPoint(16, 16, 8, 8, 1.5, 500.0, 20.0, 3));
    colour.SetProgressHandle(&colourGauge.wnd);
    ASSERT_EQ(colour.Do(1.5, 0.1, 2, nullptr, 1), 1);
    EXPECT_EQ(colourGauge.Count("前処理中 プレーン 3"), 1);
    EXPECT_GE(colourGauge.Count("処理中 プレーン 3 (1回目)"), 1);
    colourGauge.captions.clear();
    ASSERT_EQ(colour.Do(1.5, 0.1, 2, nullptr, 0), 1);
    EXPECT_TRUE(colourGauge.captions.empty()) << "a preview run shows nothing";
}

TEST(ImgMem, EscStopsTheRunAndLeavesTheImage)
{
    for (const char* when : {"前処理中 プレーン 2", "処理中 プレーン 1 (1回目)"}) {
        Gauge gauge;
        Boxes boxes;
        gauge.pressEscOn = when;
        const CVelImage source = BlurredPoint(32, 32, 16, 16, 1.5, 500.0, 20.0, 3);
        CImgMem image;
        image.CopyImage(source);
        image.SetProgressHandle(&gauge.wnd);
        EXPECT_EQ(image.Do(1.5, 0.1, 5, nullptr, 1), 0) << when;
        EXPECT_EQ(Samples(image), Samples(source));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{kCancelled});
        EXPECT_FALSE(image.IsProgressActive());
    }
}

TEST(ImgMem, TooLargeAreasAndMemoryFailuresLeaveTheImage)
{
    struct Case {
        int width, height;
        size_t limit;
        bool message;
    };
    // 600 wide pads to 1024, beyond the transform; 7000 floats hold the 100 x 60 area and the PSF but not
    // a 128 x 64 grid; 3000 not even the PSF (no message).
    const Case cases[] = {{600, 8, 0, true}, {100, 60, 7000, true}, {100, 60, 3000, false}};
    for (const Case& c : cases) {
        const CVelImage source = BlurredPoint(c.width, c.height, c.width / 2, c.height / 2, 1.5, 500.0, 20.0);
        Boxes boxes;
        CImgMem image;
        image.CopyImage(source);
        ImgRestoreSetAllocLimit(c.limit);
        const int result = image.Do(1.5, 0.1, 3, nullptr, 0);
        ImgRestoreSetAllocLimit(0);
        EXPECT_EQ(result, 0) << c.width;
        EXPECT_EQ(Samples(image), Samples(source));
        EXPECT_EQ(boxes.texts, c.message ? std::vector<std::string>{kNoMemory} : std::vector<std::string>{});
    }

    // The same wide image fits when only a rectangle of it is restored; outside it nothing changes.
    const CVelImage wide = BlurredPoint(600, 40, 300, 20, 1.5, 500.0, 20.0);
    CImgMem part;
    part.CopyImage(wide);
    CRect rect(280, 4, 320, 36);
    ASSERT_EQ(part.Do(1.5, 1.0, 5, &rect, 0), 1);
    EXPECT_EQ(part.GetPixelGrayRaw(100, 20, 0), wide.GetPixelGrayRaw(100, 20, 0));
    EXPECT_EQ(part.GetPixelGrayRaw(300, 2, 0), wide.GetPixelGrayRaw(300, 2, 0));
    EXPECT_NE(part.GetPixelGrayRaw(300, 20, 0), wide.GetPixelGrayRaw(300, 20, 0));
}
