#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImgLucy.h"
#include "RestoreFixtures.h"

using namespace restoretest;

TEST(ImgLucy, BlurredPointIsRestoredTowardThePoint)
{
    const double background = 10.0;
    CImgLucy image;
    image.CopyImage(BlurredPoint(48, 40, 24, 20, 2.0, 1000.0, background));
    const float peakBefore = image.GetPixelGrayRaw(24, 20, 0);
    const int widthBefore = HalfWidth(image, 20, background);
    ASSERT_EQ(image.Do(2.0, 1.0, 1.0, 20, nullptr, 0), 1);
    EXPECT_GT(image.GetPixelGrayRaw(24, 20, 0), 1.5f * peakBefore);
    EXPECT_LT(HalfWidth(image, 20, background), widthBefore);
    // The light stays where it was: the brightest pixel is the centre, the corner keeps the background.
    float best = -1e30f;
    int bx = 0, by = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            if (image.GetPixelGrayRaw(x, y, 0) > best) best = image.GetPixelGrayRaw(x, y, 0), bx = x, by = y;
    EXPECT_EQ(bx, 24);
    EXPECT_EQ(by, 20);
    EXPECT_NEAR(image.GetPixelGrayRaw(8, 20, 0), background, 1.0);
}

TEST(ImgLucy, FlatImageStaysFlatAndBadPixelsComeFromTheModel)
{
    // A 100 x 40 area is restored on a 100 x 64 grid; the sample at -1000 lies far below five read-out
    // noise units (-100 counts) and carries no weight.
    CVelImage flat = MakeFlat(100, 40, 100.0f);
    flat.SetPixelGrayRaw(50, 20, -1000.0f, 0);
    CImgLucy image;
    image.CopyImage(flat);
    ASSERT_EQ(image.Do(1.0, 1.0, 20.0, 10, nullptr, 0), 1);
    // The grid wraps across the full width; the rows next to the zero padding above and below brighten, as
    // the model has no light outside the area to explain them with.
    for (int y = 6; y < 34; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_NEAR(image.GetPixelGrayRaw(x, y, 0), 100.0f, 2.0f) << x << "," << y;

    // With every sample masked there is nothing to restore from: the samples stay as they were.
    const CVelImage dark = MakeFlat(20, 10, -1000.0f);
    CImgLucy masked;
    masked.CopyImage(dark);
    ASSERT_EQ(masked.Do(1.0, 1.0, 20.0, 5, nullptr, 0), 1);
    EXPECT_EQ(Samples(masked), Samples(dark));
}

TEST(ImgLucy, PassesStopAtTheLimitOrWhenChiSquareIsSmall)
{
    struct Case {
        double noise;
        int iterations;
        int passes;
    };
    // Tiny read-out noise keeps chi-square high (all passes run); a huge one puts it below 1 at once, yet
    // the first pass still runs.
    const Case cases[] = {{0.01, 1, 1}, {0.01, 3, 3}, {1000.0, 5, 1}};
    for (const Case& c : cases) {
        Gauge gauge;
        CImgLucy image;
        image.CopyImage(BlurredPoint(32, 32, 16, 16, 1.5, 500.0, 20.0));
        image.SetProgressHandle(&gauge.wnd);
        ASSERT_EQ(image.Do(1.5, 1.0, c.noise, c.iterations, nullptr, 1), 1);
        EXPECT_EQ(gauge.Count("準備中"), 1);
        EXPECT_EQ(gauge.Count("処理中"), c.passes) << "noise " << c.noise << " limit " << c.iterations;
        EXPECT_EQ(gauge.Count("処理中 " + std::to_string(c.passes) + "回目"), 1);
        EXPECT_FALSE(image.IsProgressActive());
    }

    // A colour image names the plane; a preview run shows nothing.
    Gauge gauge;
    CImgLucy colour;
    colour.CopyImage(BlurredPoint(20, 20, 10, 10, 1.5, 500.0, 20.0, 3));
    colour.SetProgressHandle(&gauge.wnd);
    ASSERT_EQ(colour.Do(1.5, 1.0, 0.01, 2, nullptr, 1), 1);
    EXPECT_EQ(gauge.Count("準備中 プレーン 3"), 1);
    EXPECT_EQ(gauge.Count("処理中 プレーン 2 (2回目)"), 1);
    gauge.captions.clear();
    ASSERT_EQ(colour.Do(1.5, 1.0, 0.01, 2, nullptr, 0), 1);
    EXPECT_TRUE(gauge.captions.empty());
}

TEST(ImgLucy, EscStopsTheRunAndLeavesTheImage)
{
    for (const char* when : {"準備中 プレーン 2", "処理中 プレーン 2 (2回目)"}) {
        Gauge gauge;
        Boxes boxes;
        gauge.pressEscOn = when;
        const CVelImage source = BlurredPoint(24, 24, 12, 12, 1.5, 500.0, 20.0, 3);
        CImgLucy image;
        image.CopyImage(source);
        image.SetProgressHandle(&gauge.wnd);
        EXPECT_EQ(image.Do(1.5, 1.0, 0.01, 5, nullptr, 1), 0) << when;
        EXPECT_EQ(Samples(image), Samples(source)) << "plane 1 was restored, yet nothing is written";
        EXPECT_EQ(boxes.texts, std::vector<std::string>{kCancelled});
        EXPECT_EQ(gauge.Count("処理中 プレーン 2 (3回目)"), 0);
        EXPECT_FALSE(image.IsProgressActive());
    }
}

TEST(ImgLucy, MemoryFailuresLeaveTheImage)
{
    const CVelImage source = BlurredPoint(32, 32, 16, 16, 1.5, 500.0, 20.0);
    struct Case {
        size_t limit;
        bool message;
    };
    // 5000 floats: the area and the 64 x 64 PSF fit, the complex grids do not (message). 1000: not even
    // the area buffer (no message).
    const Case cases[] = {{5000, true}, {1000, false}};
    for (const Case& c : cases) {
        Boxes boxes;
        CImgLucy image;
        image.CopyImage(source);
        ImgRestoreSetAllocLimit(c.limit);
        const int result = image.Do(1.5, 1.0, 20.0, 3, nullptr, 0);
        ImgRestoreSetAllocLimit(0);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Samples(image), Samples(source));
        EXPECT_EQ(boxes.texts, c.message ? std::vector<std::string>{kNoMemory} : std::vector<std::string>{});
    }
}

TEST(ImgLucy, RectangleIsRestoredInPlace)
{
    const CVelImage source = BlurredPoint(60, 50, 30, 25, 1.5, 800.0, 20.0);
    CImgLucy part;
    part.CopyImage(source);
    CRect rect(20, 15, 41, 36);
    ASSERT_EQ(part.Do(1.5, 1.0, 1.0, 10, &rect, 0), 1);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            if (rect.PtInRect(CPoint(x, y))) continue;
            ASSERT_EQ(part.GetPixelGrayRaw(x, y, 0), source.GetPixelGrayRaw(x, y, 0)) << x << "," << y;
        }
    EXPECT_GT(part.GetPixelGrayRaw(30, 25, 0), 1.3f * source.GetPixelGrayRaw(30, 25, 0));

    // A rectangle of the image's size is the whole image, wherever it lies.
    CImgLucy whole, shifted;
    whole.CopyImage(source);
    shifted.CopyImage(source);
    CRect offset(7, 3, 67, 53);
    ASSERT_EQ(whole.Do(1.5, 1.0, 1.0, 4, nullptr, 0), 1);
    ASSERT_EQ(shifted.Do(1.5, 1.0, 1.0, 4, &offset, 0), 1);
    EXPECT_EQ(Samples(whole), Samples(shifted));
}
