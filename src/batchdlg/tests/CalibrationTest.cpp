#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "BatchCalibration.h"
#include "VelImage.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Light, dark and flat samples that the calibration must treat as it always has.
struct Sample {
    float light, dark, flat;
};
const Sample kSamples[] = {
    {1500.0f, 100.0f, 20000.0f},  // plain
    {90.0f, 100.0f, 20000.0f},    // below the dark: 0
    {kNaN, 100.0f, 20000.0f},     // unknown light
    {1500.0f, kNaN, 20000.0f},    // unknown dark
    {1500.0f, 100.0f, kNaN},      // unknown flat: not divided
    {1500.0f, 100.0f, 0.0f},      // zero flat: not divided
    {1500.0f, 100.0f, -5.0f},     // negative flat: not divided
    {65535.0f, 0.0f, 1.0e-3f},    // saturated light over a nearly dead flat
    {3.0e38f, -3.0e38f, 0.5f},    // overflows to infinity
    {kInf, 10.0f, 100.0f},
    {1234.5f, 1234.5f, 777.0f},   // exactly the dark
};

// The calibration as a plain loop, one sample after another: the dark subtracted and clipped at 0, then
// divided by the flat where it is above 0 and scaled by the flat's mean.
void PlainCalibration(CVelImage& image, const CVelImage* dark, const CVelImage* flat)
{
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            float* row = image.GetRowAdr(y, p);
            if (dark) {
                const float* d = dark->GetRowAdr(y, dark->IsColor() ? p : 0);
                for (int x = 0; x < image.GetWidth(); ++x) {
                    const float v = row[x] - d[x];
                    row[x] = v > 0.0f ? v : 0.0f;
                }
            }
            if (flat) {
                const float a = static_cast<float>(flat->GetAvrGrayRaw(0));
                const float* f = flat->GetRowAdr(y, flat->IsColor() ? p : 0);
                for (int x = 0; x < image.GetWidth(); ++x)
                    if (f[x] > 0.0f) row[x] = a * row[x] / f[x];
            }
        }
}

// Frames of an odd width (vector remainders) and enough rows for every thread, the samples of the table
// spread over them among ordinary values.
CVelImage Frame(int planes, int w, int h, float Sample::*field, float ordinary)
{
    CVelImage image(-32, w, h, planes, 1.0, 0.0, 0, nullptr, nullptr);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = (x * 7 + y * 13 + p * 3) % 29;
                *image.GetImageAdr(x, y, p) =
                    k < static_cast<int>(std::size(kSamples)) ? kSamples[k].*field : ordinary + 0.37f * ((x + y) % 11);
            }
    image.SetLevel(0, 0.0, 4000.0);
    return image;
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameBits(const CVelImage& a, const CVelImage& b)
{
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            if (std::memcmp(a.GetRowAdr(y, p), b.GetRowAdr(y, p), sizeof(float) * a.GetWidth()) != 0) return false;
    return true;
}

TEST(BatchCalibration, GivesThePlainLoopsValuesBitForBit)
{
    const int w = 37, h = 70;
    for (const int lightPlanes : {1, 3}) {
        const CVelImage light = Frame(lightPlanes, w, h, &Sample::light, 1500.0f);
        const CVelImage dark = Frame(1, w, h, &Sample::dark, 100.0f);
        const CVelImage flat = Frame(lightPlanes, w, h, &Sample::flat, 18000.0f);
        for (const bool useDark : {true, false})
            for (const bool useFlat : {true, false})
                for (const bool inSeries : {false, true}) {
                    SCOPED_TRACE(testing::Message() << lightPlanes << " planes, dark " << useDark << ", flat "
                                                    << useFlat << ", series " << inSeries);
                    const CVelImage* d = useDark ? &dark : nullptr;
                    const CVelImage* f = useFlat ? &flat : nullptr;
                    CVelImage expected(light, nullptr, nullptr);
                    PlainCalibration(expected, d, f);
                    CVelImage image(light, nullptr, nullptr);
                    {
                        std::optional<BatchCalibrationSeries> series;
                        if (inSeries) series.emplace(d, f);
                        ASSERT_TRUE(CalibrateBatchImage(image, d, f));
                    }
                    EXPECT_TRUE(SameBits(image, expected));
                    const double shift = useDark ? dark.GetAvrGrayRaw(0) : 0.0;
                    // (a dark with unknown samples has an unknown mean, and so do the levels)
                    EXPECT_TRUE(Same(image.GetLevelMin(0), 0.0 - shift));
                    EXPECT_TRUE(Same(image.GetLevelMax(0), 4000.0 - shift));
                    // The image's own calibration steps give the same values one after the other.
                    CVelImage stepped(light, nullptr, nullptr);
                    if (d) {
                        EXPECT_TRUE(stepped.DarkClbrtn(d, 0));
                    }
                    if (f) {
                        EXPECT_TRUE(stepped.FlatClbrtn(f, 0));
                    }
                    EXPECT_TRUE(SameBits(stepped, expected));
                }
    }
}

TEST(BatchCalibration, ASeriesWhoseFrameIsCalibratedTakesItsChangedMean)
{
    CVelImage dark = Frame(1, 9, 40, &Sample::dark, 100.0f);
    const CVelImage other = Frame(1, 9, 40, &Sample::dark, 30.0f);
    const CVelImage light = Frame(1, 9, 40, &Sample::light, 1500.0f);
    const BatchCalibrationSeries series(&dark, nullptr);
    ASSERT_TRUE(CalibrateBatchImage(dark, &other, nullptr));  // the dark is itself in the list
    CVelImage image(light, nullptr, nullptr);
    ASSERT_TRUE(CalibrateBatchImage(image, &dark, nullptr));
    EXPECT_EQ(image.GetLevelMin(0), 0.0 - dark.GetAvrGrayRaw(0));
}

}  // namespace
