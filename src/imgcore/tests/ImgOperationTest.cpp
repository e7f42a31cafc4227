/*
 * Checks the level, brightness, arithmetic and statistics operations on images small enough to
 * work out by hand. Most tests wrap a source in an operation with As, call Do, and read back
 * either the levels or the samples. The auto level tests go both ways: Do turns a mean and
 * deviation into levels, and Get turns levels back into multiples of the deviation. Areas are
 * given as rectangles, with a null pointer standing for the whole image.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FwException.h"
#include "ImgAutoLevel.h"
#include "ImgBright.h"
#include "ImgCalculation.h"
#include "ImgPixelInfo.h"
#include "ImgTestUtil.h"

namespace {

// Mean 1000, population deviation 100.
CVelImage MeanThousand()
{
    return MakeImage(2, 2, {900, 1100, 900, 1100});
}

}  // namespace

TEST(ImgAutoLevel, SetsLevelsFromMeanAndDeviationAndInvertsWithGet)
{
    auto image = As<CImgAutoLevel>(MeanThousand());
    // Minimum = 1000 - 2 x 100 and maximum = 1000 + 5 x 100. A deviation divided by n - 1 would be
    // about 115 and miss both values.
    image.Do(2, 5, 0, nullptr);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 800);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 1500);
    double lo = 0, hi = 0;
    ASSERT_EQ(image.Get(lo, hi, nullptr), 1);
    EXPECT_NEAR(lo, 2.0, 1e-9);
    EXPECT_NEAR(hi, 5.0, 1e-9);
    image.SetLevel(0, 1200, 1500);
    image.Get(lo, hi, nullptr);
    // The signed distance would be (1000 - 1200) / 100 = -2; Get reports 3 instead of a negative
    // factor.
    EXPECT_DOUBLE_EQ(lo, 3.0) << "level minimum above the mean";
}

// Rows of any width and any starting column, the wide rows taking the vector path and the last few
// samples the tail: the mean and deviation match a plain long double sum, and an area gives to the
// last bit what the same samples give as an image of their own.
TEST(ImgAutoLevel, AreasOfAnyWidthAndColumnMatchTheirSums)
{
    constexpr int kWidth = 41, kHeight = 3;
    std::vector<float> samples;
    // Values run from 30000 up to about 30512 in steps of 1/8, which a float holds exactly, so the
    // reference sums start from the true samples. The large mean beside a small spread makes the
    // deviation sensitive to rounding. No area is flat, not even the one of 1 x 3 samples, so Do
    // sets new levels on each pass.
    for (int i = 0; i < kWidth * kHeight; ++i) samples.push_back(30000.0f + static_cast<float>((i * 7919) % 4093) / 8.0f);
    auto whole = As<CImgAutoLevel>(MakeImage(kWidth, kHeight, samples));
    for (const int left : {0, 1, 3}) {
        for (const int width : {1, 3, 4, 5, 8, 11, 16, 33}) {
            SCOPED_TRACE(testing::Message() << "left " << left << ", width " << width);
            std::vector<float> part;
            long double sum = 0, squares = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = left; x < left + width; ++x) {
                    const float v = samples[static_cast<size_t>(y * kWidth + x)];
                    part.push_back(v);
                    sum += v;
                    squares += static_cast<long double>(v) * v;
                }
            }
            const long double count = static_cast<long double>(width) * kHeight;
            const double mean = static_cast<double>(sum / count);
            const double deviation = static_cast<double>(std::sqrt(squares / count - (sum / count) * (sum / count)));
            const CRect area(left, 0, left + width, kHeight);
            whole.Do(1, 1, 0, &area);
            auto alone = As<CImgAutoLevel>(MakeImage(width, kHeight, part));
            alone.Do(1, 1, 0, nullptr);
            EXPECT_EQ(whole.GetLevelMin(0), alone.GetLevelMin(0));
            EXPECT_EQ(whole.GetLevelMax(0), alone.GetLevelMax(0));
            // With both factors 1 the levels are mean - deviation and mean + deviation, so half
            // their sum gives the mean and half their difference the deviation. The deviation gets
            // the looser relative tolerance because it comes from subtracting two nearly equal
            // numbers of about 9e8.
            EXPECT_NEAR((whole.GetLevelMin(0) + whole.GetLevelMax(0)) / 2, mean, 1e-9 * mean);
            EXPECT_NEAR((whole.GetLevelMax(0) - whole.GetLevelMin(0)) / 2, deviation, 1e-6 * deviation);
        }
    }
}

TEST(ImgAutoLevel, FlatOrEmptyAreasLeaveTheLevels)
{
    auto image = As<CImgAutoLevel>(MakeFlat(3, 3, 7.0f));
    image.SetLevel(0, 1, 2);
    image.Do(1, 1, 0, nullptr);
    // Lies wholly outside the 2 x 2 image, so no sample is left after clipping.
    const CRect empty(5, 5, 9, 9);
    auto other = As<CImgAutoLevel>(MeanThousand());
    other.SetLevel(0, 1, 2);
    other.Do(1, 1, 0, &empty);
    for (const CVelImage* i : {static_cast<CVelImage*>(&image), static_cast<CVelImage*>(&other)}) {
        EXPECT_DOUBLE_EQ(i->GetLevelMin(0), 1);
        EXPECT_DOUBLE_EQ(i->GetLevelMax(0), 2);
    }
    // With a deviation of 0 there is no factor to compute: Get returns 0 and lo keeps the 9 put in
    // here.
    double lo = 9, hi = 9;
    EXPECT_EQ(image.Get(lo, hi, nullptr), 0);
    EXPECT_EQ(lo, 9);
}

TEST(ImgAutoLevel, ColourPerPlaneAndByBrightness)
{
    // Plane 0: mean 1000, deviation 100; plane 1: mean 10, deviation 1; plane 2 flat.
    auto image = As<CImgAutoLevel>(MakeImage(2, 2, {900, 1100, 900, 1100, 9, 11, 9, 11, 5, 5, 5, 5}, 3));
    // The third argument 1 gives each plane its own statistics; 0, used below, takes one
    // brightness for the whole image.
    image.Do(1, 2, 1, nullptr);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 1200);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(1), 9);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(1), 12);

    // By brightness: planes 1 and 2 move with plane 0.
    auto grey = As<CImgAutoLevel>(MakeImage(2, 1, {0, 255, 0, 255, 0, 255}, 3));
    grey.SetLevel(2, 0, 510);
    grey.Do(1, 1, 0, nullptr);
    // Brightness in plane-0 raw units: 0 and 0.886 x 255 + 0.114 x 127.5; mean m, deviation d.
    const double b1 = 0.886 * 255 + 0.114 * 127.5;
    // With two pixels of brightness 0 and b1 = 240.465, mean and deviation are both b1 / 2, so the
    // new levels on plane 0 are 0 and 240.465.
    const double m = b1 / 2, d = b1 / 2;
    EXPECT_NEAR(grey.GetLevelMin(0), m - d, 1e-6);
    EXPECT_NEAR(grey.GetLevelMax(0), m + d, 1e-6);
    // Plane 2 moves by the same share of its own span: (240.465 - 255) / 255 = -0.057, and 510 -
    // 0.057 x 510 = 480.93.
    EXPECT_NEAR(grey.GetLevelMax(2), 510 + (m + d - 255) / 255 * 510, 1e-6);
}

TEST(ImgBright, IdentityAndContrastOnPlaneZeroScale)
{
    const CVelImage source = MakeImage(3, 1, {0, 127.5f, 255, 0, 100, 200}, 2);
    auto dest = As<CImgBright>(source);
    dest.Do(0, 0, 128, &source, nullptr, 0);
    EXPECT_EQ(Samples(dest), Samples(source));

    dest.SetLevel(0, 0, 510);  // plane 0's level is the scale of every plane
    // A contrast of 256 doubles and 0 leaves the gain at 1. The scale comes from dest, since
    // source still has levels 0..255, and results may pass the maximum: 255 becomes 530 on a
    // 0..510 scale.
    dest.Do(10, 256, 0, &source, nullptr, 0);
    // v = s / 2 (display units), v' = 2 v + 10, back: 2 v' = 2 s + 20.
    EXPECT_EQ(Samples(dest), (std::vector<float>{20, 275, 530, 20, 220, 420}));
}

TEST(ImgCalculation, OperationsTable)
{
    struct Case {
        double value;
        int operation, clamp;
        std::vector<float> out;
    };
    // Operations 0 to 3 add, subtract, multiply and divide. The clamp flag turns negative results
    // into 0, so 1 - 2 and -3 - 2 both give 0. Division by 0 and the unknown operation 9 leave the
    // samples as they are.
    const Case cases[] = {
        {2, 0, 0, {3, 6, -1}},  {2, 1, 0, {-1, 2, -5}},     {2, 1, 1, {0, 2, 0}},      {2, 2, 0, {2, 8, -6}},
        {2, 3, 0, {0.5f, 2, -1.5f}}, {0, 3, 0, {1, 4, -3}}, {2, 9, 0, {1, 4, -3}},
    };
    const CVelImage source = MakeImage(3, 1, {1, 4, -3});
    for (const auto& c : cases) {
        auto dest = As<CImgCalculation>(source);
        dest.Do(c.value, c.operation, c.clamp, &source, nullptr, 0);
        EXPECT_EQ(Samples(dest), c.out) << "operation " << c.operation << " value " << c.value;
    }
}

TEST(ImgCalculation, RectangleIsClippedAndOutsideKept)
{
    const CVelImage source = MakeImage(3, 2, {1, 2, 3, 4, 5, 6});
    // Filled with -9 rather than the source's values, so that pixels kept in dest can be told from
    // pixels copied out of source. After clipping, 5 + 10 and 6 + 10 are written.
    auto dest = As<CImgCalculation>(MakeFlat(3, 2, -9.0f));
    const CRect rect(1, 1, 10, 10);
    dest.Do(10, 0, 0, &source, &rect, 0);
    EXPECT_EQ(Samples(dest), (std::vector<float>{-9, -9, -9, -9, 15, 16}));
}

TEST(ImgPixelInfo, StatisticsOfSquaresAndRectangles)
{
    auto image = As<CImgPixelInfo>(MakeImage(2, 2, {1, 2, 3, 4}));
    double mx[3], mn[3], mean[3], dev[3], med[3];
    image.Calc(CRect(0, 0, 2, 2), mx, mn, mean, dev, med);
    EXPECT_EQ(mx[0], 4);
    EXPECT_EQ(mn[0], 1);
    EXPECT_DOUBLE_EQ(mean[0], 2.5);
    EXPECT_DOUBLE_EQ(dev[0], std::sqrt(1.25));
    // With an even count the median is the upper of the two middle samples, 3, not their average
    // 2.5. Planes that a mono image lacks are reported as 0.
    EXPECT_EQ(med[0], 3);
    EXPECT_EQ(mx[1], 0);
    EXPECT_EQ(med[2], 0);

    // Sizes 0 and 1 measure the single pixel; 2 and 3 the 3 x 3 square (clipped at the edge).
    std::vector<float> nine;
    for (int i = 1; i <= 25; ++i) nine.push_back(static_cast<float>(i));
    auto big = As<CImgPixelInfo>(MakeImage(5, 5, nine));
    for (int size : {0, 1}) {
        big.Calc(CPoint(2, 2), size, mx, mn, mean, dev, med);
        EXPECT_EQ(mean[0], 13) << size;
        EXPECT_EQ(dev[0], 0) << size;
    }
    for (int size : {2, 3}) {
        // The median output is optional and may be null. The 3 x 3 square around 13 runs from 7 to
        // 19.
        big.Calc(CPoint(2, 2), size, mx, mn, mean, dev, nullptr);
        EXPECT_EQ(mx[0], 19) << size;
        EXPECT_EQ(mn[0], 7) << size;
        EXPECT_DOUBLE_EQ(mean[0], 13) << size;
    }
    // At the corner just 1, 2, 6 and 7 remain, giving mean 16 / 4 = 4 and upper median 6.
    big.Calc(CPoint(0, 0), 3, mx, mn, mean, dev, med);
    EXPECT_EQ(mx[0], 7);
    EXPECT_DOUBLE_EQ(mean[0], 4);
    EXPECT_EQ(med[0], 6);
}
