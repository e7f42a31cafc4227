/*
 * Checks the per-plane levels of CVelImage and the operations that read them: clamping, extremes,
 * averages, histograms, dark and flat calibration, mono and colour conversion, block copies and
 * fit parameters from reference points. The images come from MakeImage or MakeFlat, with samples
 * listed plane after plane and row by row within a plane. A test runs an operation and compares
 * the flattened samples or returned values with numbers worked by hand. For the larger images a
 * plain loop in the test computes the expected result instead. Setting a level leaves the raw
 * samples as they are; they change only when an operation applies the level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ImgTestUtil.h"
#include "VelImage.h"

TEST(VelImageLevel, ColourLevelsMoveByTheSameFractionOfEachRange)
{
    CVelImage image = MakeFlat(2, 2, 0.0f, 3);
    image.SetLevel(0, 0, 100);
    image.SetLevel(1, 50, 250);
    image.SetLevel(2, -10, 10);
    // Plane -1 on a colour image passes plane 0's change on to the other planes as a fraction of
    // their own range. The lower bound goes from 0 to 10 on a range of 100, a tenth, so plane 1
    // rises by 20 (50 to 70) and plane 2 by 2 (-10 to -8). The upper bound of plane 0 stays at
    // 100, a fraction of zero, so the other upper bounds stay too.
    image.SetLevel(-1, 10, 100);  // plane 0 lower level up by a tenth of its range
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 10);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(1), 70);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(1), 250);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(2), -8);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(2), 10);

    CVelImage mono = MakeFlat(2, 2, 0.0f);
    // With a single plane, -1 simply sets the bounds of plane 0.
    mono.SetLevel(-1, 3, 7);
    EXPECT_DOUBLE_EQ(mono.GetLevelMin(0), 3);
    EXPECT_DOUBLE_EQ(mono.GetLevelRange(0), 4);
}

TEST(VelImageLevel, CutOutOfLevelClampsEveryPlane)
{
    // The first three samples are plane 0 and the last three plane 1. Each is clamped to its own
    // plane's bounds, so 50 becomes 10 in plane 0 while 3 becomes 2.5 in plane 1.
    CVelImage image = MakeImage(3, 1, {-5, 5, 50, 1, 2, 3}, 2);
    image.SetLevel(0, 0, 10);
    image.SetLevel(1, 2, 2.5);
    image.CutOutOfLevel();
    EXPECT_EQ(Samples(image), (std::vector<float>{0, 5, 10, 2, 2, 2.5}));
}

TEST(VelImageLevel, MinMaxReportsTheLastOccurrenceInRowOrder)
{
    // Plane 0 holds its extremes more than once: the 1 at (1, 0) and (2, 1), the 9 at (2, 0), (0,
    // 1) and (1, 2). The later position in row order is the one reported. Plane 2 is flat, so both
    // of its extremes tie everywhere and its maximum lands on the last pixel, (2, 2).
    CVelImage image = MakeImage(3, 3, {5, 1, 9,  //
                                       9, 3, 1,  //
                                       4, 9, 2,  //
                                       0, 0, 0,  //
                                       0, 0, 0,  //
                                       0, 0, 0,  //
                                       7, 7, 7,  //
                                       7, 7, 7,  //
                                       7, 7, 7},
                                3);
    // The getters below read extremes stored by this call, so it has to come first.
    image.CalcMinMax();
    int x, y;
    EXPECT_DOUBLE_EQ(image.GetMinPixel(0, x, y), 1.0);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    EXPECT_DOUBLE_EQ(image.GetMaxPixel(0, x, y), 9.0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_DOUBLE_EQ(image.GetMaxPixel(2, x, y), 7.0);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
}

TEST(VelImageLevel, MinMaxOfALargeImageMatchesAPlainScan)
{
    const int w = 301, h = 203;
    std::vector<float> v(static_cast<size_t>(w) * h);
    // The values repeat every 1013 samples, so among the 61,103 samples both the minimum 0 and the
    // maximum 1012 occur about 60 times. The position found therefore depends on the tie rule and
    // not just on the value.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 7919) % 1013);
    CVelImage image = MakeImage(w, h, v);
    image.CalcMinMax();
    size_t lo = 0, hi = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // Comparing with <= and >= lets a later equal sample replace an earlier one, which is the
        // last-occurrence rule of CalcMinMax.
        if (v[i] <= v[lo]) lo = i;
        if (v[i] >= v[hi]) hi = i;
    }
    int x, y;
    image.GetMinPixel(0, x, y);
    EXPECT_EQ(static_cast<size_t>(y * w + x), lo);
    image.GetMaxPixel(0, x, y);
    EXPECT_EQ(static_cast<size_t>(y * w + x), hi);
}

TEST(VelImageLevel, AverageIsTheMeanOverEverySample)
{
    // The mean divides by the number of samples: a 3 x 3 image of ones averages 1, and a single row
    // does not divide by zero.
    CVelImage ones = MakeFlat(3, 3, 1.0f);
    EXPECT_DOUBLE_EQ(ones.GetAvrGrayRaw(0), 1.0);
    CVelImage row = MakeImage(4, 1, {1, 2, 3, 6});
    EXPECT_DOUBLE_EQ(row.GetAvrGrayRaw(0), 3.0);
    // With levels 1..52 the average 3 lies 2 above the lower bound, and on the 0..255 scale that
    // is 2 * 255 / 51 = 10.
    row.SetLevel(0, 1, 52);
    EXPECT_DOUBLE_EQ(row.GetAvrGray(0), 2.0);
    EXPECT_DOUBLE_EQ(row.GetAvrGray256f(0), 10.0);
}

TEST(VelImageLevel, HistogramBinsAndLimits)
{
    CVelImage image = MakeImage(6, 1, {99, 100, 99.5f, 98.9f, 100.1f, 99.05f});
    // The bins start at 77 so that a call which adds to old contents instead of clearing them
    // would show up in the counts.
    std::vector<int> bins(10, 77);
    // Ten bins over 99..100 are 0.1 wide: 99 and 99.05 fall in bin 0, 99.5 in bin 5, and 100 would
    // be bin 10 but is held to bin 9. 98.9 and 100.1 lie outside the limits and are dropped.
    const int scale = image.GetHistGram(bins.data(), 10, 99, 100, 0, nullptr, 0, 0);
    EXPECT_EQ(bins[0], 2) << "low and just above it";
    EXPECT_EQ(bins[5], 1);
    EXPECT_EQ(bins[9], 1) << "a sample equal to high goes to the last bin";
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0), 4) << "samples outside are not counted";
    // This is integer arithmetic: 6 / 10 is 0, so the expected scale is 0.
    EXPECT_EQ(scale, 6 / 10 * 2);

    // A rectangle reaching past the image is clipped.
    const CRect rect(4, -3, 20, 5);
    // Clipping leaves columns 4 and 5 of the only row. 100.1 is above the upper limit, so only
    // 99.05 is counted, and the earlier counts are gone.
    image.GetHistGram(bins.data(), 10, 99, 100, 0, &rect, 0, 0);
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0), 1);
    EXPECT_EQ(bins[0], 1);
}

TEST(VelImageLevel, ColourHistogramCountsTheBrightness)
{
    // Levels 0..255 on every plane: the brightness of (255, 0, 0) is 76.245, of grey 100.5 is 100.5.
    CVelImage image = MakeImage(2, 1, {255, 100.5f, 0, 100.5f, 0, 100.5f}, 3);
    std::vector<int> bins(256, 0);
    // Plane -1 asks for the brightness. With 256 bins over 0..256 each bin is one unit wide, so
    // the bin number is the integer part of the value.
    image.GetHistGram(bins.data(), 256, 0, 256, -1, nullptr, 0, 0);
    EXPECT_EQ(bins[76], 1);
    EXPECT_EQ(bins[100], 1);
    // A single plane of a colour image counts that plane's samples.
    image.GetHistGram(bins.data(), 256, 0, 256, 0, nullptr, 0, 0);
    EXPECT_EQ(bins[255], 1);
    EXPECT_EQ(bins[100], 1);
}

TEST(VelImageLevel, HistogramOfALargeImageMatchesAPlainCount)
{
    const int w = 257, h = 300;
    std::vector<float> v(static_cast<size_t>(w) * h);
    // The samples run from -100 to 3899 and hit every whole number between, so some fall below 0,
    // some above 3000, and some exactly on both limits.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 31) % 4000) - 100.0f;
    CVelImage image = MakeImage(w, h, v);
    std::vector<int> bins(64), expected(64, 0);
    image.GetHistGram(bins.data(), 64, 0, 3000, 0, nullptr, 0, 0);
    // The upper limit is included, so a sample of 3000 gives 64 * 3000 / 3000 = 64, one past the
    // end, and is held to bin 63.
    for (float s : v)
        if (s >= 0 && s <= 3000) expected[std::min(static_cast<int>(64 * (s - 0.0) / 3000.0), 63)]++;
    EXPECT_EQ(bins, expected);
}

TEST(VelImageLevel, DarkNeverGoesNegativeAndFlatSkipsEmptyPixels)
{
    CVelImage light = MakeImage(3, 1, {10, 5, 7, 20, 15, 17}, 2);
    const CVelImage dark = MakeImage(3, 1, {4, 9, 7});  // mono dark: plane 0 for every plane
    // The one dark plane is subtracted from both light planes. In plane 0, 5 - 9 would be -4 and
    // becomes 0; in plane 1 the same dark pixel gives 15 - 9 = 6.
    ASSERT_EQ(light.DarkClbrtn(&dark, 0), 1);
    EXPECT_EQ(Samples(light), (std::vector<float>{6, 0, 0, 16, 6, 10}));

    CVelImage image = MakeImage(4, 1, {10, 10, 10, 10});
    const CVelImage flat = MakeImage(4, 1, {2, 4, 0, -2});  // mean 1
    // A sample becomes sample * mean / flat, where the mean 1 is taken over all four flat pixels,
    // the empty and negative ones included. 10 * 1 / 4 gives 2.5, while the flat values 0 and -2
    // leave their samples at 10.
    ASSERT_EQ(image.FlatClbrtn(&flat, 0), 1);
    EXPECT_EQ(Samples(image), (std::vector<float>{5, 2.5f, 10, 10}));

    const CVelImage small = MakeFlat(2, 1, 0.0f);
    EXPECT_EQ(image.DarkClbrtn(&small, 0), 0) << "a dark smaller than the light is refused";
    EXPECT_EQ(image.FlatClbrtn(&small, 0), 0);
    EXPECT_EQ(Samples(image), (std::vector<float>{5, 2.5f, 10, 10}));
}

// Rows long enough for the vector units, with empty and negative flat pixels among them: every sample as
// the one-by-one rule gives it.
TEST(VelImageLevel, DarkAndFlatTogetherOverLongRowsAsSampleBySample)
{
    const int w = 67, h = 5;
    std::vector<float> light(static_cast<size_t>(w) * h), dark(light.size()), flat(light.size());
    for (size_t i = 0; i < light.size(); ++i) {
        light[i] = static_cast<float>(100 + (i * 37) % 900);
        dark[i] = static_cast<float>(50 + (i * 13) % 300);
        // Flat pixels of 0 and -3 fall at changing positions along the rows, so they are mixed in
        // among usable neighbours. The dark can also exceed the light, which exercises the clamp
        // at zero.
        flat[i] = i % 7 == 3 ? 0.0f : i % 11 == 5 ? -3.0f : static_cast<float>(800 + (i * 29) % 400);
    }
    CVelImage image = MakeImage(w, h, light);
    const CVelImage darkImage = MakeImage(w, h, dark), flatImage = MakeImage(w, h, flat);
    const float mean = 612.5f;
    // The flat's mean is handed in here instead of being computed from the flat image.
    ASSERT_EQ(image.DarkFlatClbrtn(&darkImage, &flatImage, mean, 0), 1);
    std::vector<float> expected(light.size());
    for (size_t i = 0; i < light.size(); ++i) {
        const float v = std::max(light[i] - dark[i], 0.0f);
        // The results are compared exactly, so the order matters: multiplying by the mean before
        // dividing by the flat can round differently from the reverse.
        expected[i] = flat[i] > 0.0f ? mean * v / flat[i] : v;
    }
    EXPECT_EQ(Samples(image), expected);
}

TEST(VelImageLevel, MonoAndColourChanges)
{
    CVelImage mono = MakeImage(2, 1, {10, 20});
    mono.SetLevel(0, 5, 25);
    const CVelImage source = mono;
    // The samples and the level 5..25 of the single plane are repeated on all three planes.
    ASSERT_EQ(mono.ToColor(&source, 0), 1);
    ASSERT_EQ(mono.GetPlanes(), 3);
    EXPECT_EQ(Samples(mono), (std::vector<float>{10, 20, 10, 20, 10, 20}));
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(mono.GetLevelMin(p), 5);
        EXPECT_DOUBLE_EQ(mono.GetLevelMax(p), 25);
    }
    EXPECT_EQ(mono.ToColor(), 1) << "already colour";

    // To mono: brightness of the source's levelled planes, back through plane 0's level.
    CVelImage colour = MakeImage(1, 1, {255, 0, 100}, 3);
    const CVelImage colourSource = colour;
    // The level is changed after the source was copied, so source and destination differ: the
    // source's brightness 76.245 + 11.4 = 87.645 on 0..255 becomes 175.29 on 0..510.
    colour.SetLevel(0, 0, 510);
    ASSERT_EQ(colour.ToGray(&colourSource, 0), 1);
    ASSERT_EQ(colour.GetPlanes(), 1);
    EXPECT_NEAR(colour.GetPixelGrayRaw(0, 0, 0), (0.299 * 255 + 0.114 * 100) * 2, 1e-3);
    EXPECT_DOUBLE_EQ(colour.GetLevelMax(0), 510);

    // The image as its own source.
    CVelImage self = MakeImage(1, 1, {255, 0, 100}, 3);
    // Source and destination are the same object, so the three planes have to be read before they
    // are given up for one.
    ASSERT_EQ(self.ToGray(&self, 0), 1);
    EXPECT_NEAR(self.GetPixelGrayRaw(0, 0, 0), 0.299 * 255 + 0.114 * 100, 1e-3);
    ASSERT_EQ(self.ToColor(&self, 0), 1);
    EXPECT_EQ(self.GetPlanes(), 3);
    EXPECT_EQ(self.GetPixelGrayRaw(0, 0, 2), self.GetPixelGrayRaw(0, 0, 0));

    // A source smaller than the image is refused before anything changes.
    CVelImage mono2 = MakeImage(2, 2, {1, 2, 3, 4});
    const CVelImage tiny = MakeImage(1, 1, {9});
    EXPECT_EQ(mono2.ToColor(&tiny, 0), 0);
    EXPECT_EQ(mono2.GetPlanes(), 1);
}

TEST(VelImageLevel, PixelBltClipsAndMapsLevels)
{
    CVelImage dest = MakeFlat(4, 2, 0.0f);
    dest.SetLevel(0, 0, 100);
    CVelImage source = MakeImage(3, 2, {1, 2, 3, 4, 5, 6});
    source.SetLevel(0, 0, 10);
    // Two columns remain right of x = 2 in the destination and right of x = 1 in the source, and
    // both have two rows. The last argument 0 copies raw samples even though the levels differ.
    dest.PixelBlt(2, 0, 5, 5, &source, 1, 0, 0);  // clipped to 2 x 2
    EXPECT_EQ(Samples(dest), (std::vector<float>{0, 0, 2, 3, 0, 0, 5, 6}));
    // The source sample 1 is a tenth of 0..10, which is 10 on the destination's 0..100.
    dest.PixelBlt(-3, 1, 1, 1, &source, 0, 0, 1);  // x limited to 0; level mapping scales by 10
    EXPECT_FLOAT_EQ(dest.GetPixelGrayRaw(0, 1, 0), 10.0f);
    dest.PixelBlt(0, 0, 2, 2, &dest, 2, 0, 0);  // within one image
    EXPECT_EQ(Samples(dest), (std::vector<float>{2, 3, 2, 3, 5, 6, 5, 6}));
}

TEST(VelImageLevel, LiftUpMovesRowsAndKeepsTheLastOnes)
{
    CVelImage image = MakeImage(2, 3, {1, 2, 3, 4, 5, 6});
    // Rows 1 and 2 move up by one; nothing comes in from below, so the last row stays and appears
    // twice.
    image.LiftUp(1);
    EXPECT_EQ(Samples(image), (std::vector<float>{3, 4, 5, 6, 5, 6}));
    image.LiftUp(0);
    EXPECT_EQ(Samples(image), (std::vector<float>{3, 4, 5, 6, 5, 6}));
}

TEST(VelImageLevel, FitParametersFromReferencePoints)
{
    // The result is 2 when both images have a usable line between their points, 1 when only point
    // 0 serves and gives the offset, and 0 without it. The offset is this image's point 0 minus
    // the reference's, for example (15 - 12, 10 - 5) = (3, 5).
    struct Case {
        const char* name;
        CfPoint this0, this1, ref0, ref1;
        int result;
        double dx, dy, angle;
    };
    const CfPoint none(-1, -1);
    const Case cases[] = {
        {"right onto up", {15, 10}, {5, 10}, {12, 5}, {12, 15}, 2, 3, 5, 89.9},
        {"right onto down", {15, 10}, {5, 10}, {12, 15}, {12, 5}, 2, 3, -5, -90.0},
        {"offset only", {15.5, 10.0}, none, {12, 5}, {12, 15}, 1, 3.5, 5, 0.0},
        {"zero-length line", {15, 10}, {15, 10}, {12, 5}, {12, 15}, 1, 3, 5, 0.0},
        {"no point 0", none, none, {12, 5}, none, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        CVelImage image = MakeFlat(20, 20, 0.0f);
        CVelImage reference = MakeFlat(30, 16, 0.0f);
        image.SetStdPt(1, c.this1);
        image.SetStdPt(0, c.this0);
        reference.SetStdPt(1, c.ref1);
        reference.SetStdPt(0, c.ref0);
        // Starting at 9 shows that the outputs are written even when the result is 0.
        double dx = 9, dy = 9, angle = 9;
        EXPECT_EQ(image.GetFitPrm(&reference, dx, dy, angle), c.result) << c.name;
        EXPECT_DOUBLE_EQ(dx, c.dx) << c.name;
        EXPECT_DOUBLE_EQ(dy, c.dy) << c.name;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.name;
    }
    // The additions apply only when there is a result; the reference gets a default centre.
    CVelImage image = MakeFlat(20, 20, 0.0f);
    CVelImage reference = MakeFlat(30, 16, 0.0f);
    image.SetStdPt(0, CfPoint(4, 4));
    reference.SetStdPt(0, CfPoint(1, 1));
    // Setting point 0 also sets the centre, so the centre is made invalid again for the call to
    // supply the default, half of 30 x 16.
    reference.SetStdCtr(CfPoint(-1, -1));
    double dx, dy, angle;
    // The offset (3, 3) gets the additions 0.5 and -1. The result is 1, without an angle, so the
    // 45 is not added.
    EXPECT_EQ(image.GetFitPrm(&reference, dx, dy, angle, 0.5, -1, 45), 1);
    EXPECT_DOUBLE_EQ(dx, 3.5);
    EXPECT_DOUBLE_EQ(dy, 2);
    EXPECT_DOUBLE_EQ(angle, 0);
    EXPECT_EQ(reference.GetStdCtr().x, 15);
    EXPECT_EQ(reference.GetStdCtr().y, 8);
}
