/*
 * Checks the restoration on images whose answer is known in advance. A synthetic blob has to
 * sharpen while its peak stays put, a flat image has to come out at a level worked out by hand,
 * and a sub-rectangle has to give the same result as its pixels restored alone. Do works in place,
 * so values needed from before are read first or kept in a separate source image.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImgTestUtil.h"
#include "ImgWiener.h"

namespace {

// A Gaussian blob blurred from a point at (cx, cy).
CVelImage BlurredPoint(int w, int h, int cx, int cy, double sigma)
{
    CVelImage image = MakeFlat(w, h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The exponent has no factor of two, so the blob falls to 1/e of its peak at sigma px
            // from the centre.
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            image.SetPixelGrayRaw(x, y, static_cast<float>(200.0 * std::exp(-r2 / (sigma * sigma))), 0);
        }
    return image;
}

}  // namespace

TEST(ImgWiener, BlurredPointIsRestoredTowardThePoint)
{
    CImgWiener image;
    image.CopyImage(BlurredPoint(32, 32, 16, 16, 2.0));
    // With sigma 2 the pixel two to the right is at exp(-4/4) of the peak, so before is about 2.72
    // and after has to exceed about 10.9.
    const float before = image.GetPixelGrayRaw(16, 16, 0) / image.GetPixelGrayRaw(18, 16, 0);
    ASSERT_EQ(image.Do(2.0, 0.0001, nullptr, 0), 1);
    // The restored neighbour can swing below zero; without fabs the ratio would turn negative and
    // fail however sharp the peak is.
    const float after = image.GetPixelGrayRaw(16, 16, 0) / std::fabs(image.GetPixelGrayRaw(18, 16, 0));
    EXPECT_GT(after, 4.0f * before) << "the peak stands out far more than before";
    int bx = 0, by = 0;
    float best = -1e30f;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (image.GetPixelGrayRaw(x, y, 0) > best) best = image.GetPixelGrayRaw(x, y, 0), bx = x, by = y;
    EXPECT_EQ(bx, 16);
    EXPECT_EQ(by, 16);
}

TEST(ImgWiener, FlatAreaScaleAndRectangleOffset)
{
    // Flat c restores to c sqrt(W H) / ((1 + gamma) S) with S the PSF plane's sum.
    const double sigma = 1.0, gamma = 0.001, c = 100.0;
    CImgWiener flat;
    flat.CopyImage(MakeFlat(64, 64, static_cast<float>(c)));
    ASSERT_EQ(flat.Do(sigma, gamma, nullptr, 0), 1);
    double s = 0.0;
    // For sigma 1 the sum is about 500.1, so the expected level is 6400 / (1.001 * 500.1), about
    // 12.78.
    for (int j = -32; j < 32; ++j)
        for (int k = -32; k < 32; ++k) s += 159.15507752443827 * std::exp(-(j * j + k * k) / (sigma * sigma));
    EXPECT_NEAR(flat.GetPixelGrayRaw(30, 30, 0), c * 64.0 / ((1.0 + gamma) * s) / 255.0 * 255.0, 0.01);

    // A rectangle is restored at its own place; outside it nothing changes.
    CVelImage source = BlurredPoint(40, 30, 25, 20, 1.5);
    CImgWiener part;
    part.CopyImage(source);
    // Right and bottom are exclusive, so this covers 16 x 16 pixels, the size of the image
    // restored alone below.
    CRect rect(16, 12, 32, 28);
    ASSERT_EQ(part.Do(1.5, 0.001, &rect, 0), 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (!rect.PtInRect(CPoint(x, y))) {
                ASSERT_EQ(part.GetPixelGrayRaw(x, y, 0), source.GetPixelGrayRaw(x, y, 0));
            }
    CImgWiener alone;
    alone.CopyImage(MakeFlat(16, 16, 0.0f));
    alone.PixelBlt(0, 0, 16, 16, &source, 16, 12, 0);
    ASSERT_EQ(alone.Do(1.5, 0.001, nullptr, 0), 1);
    // (25, 20) less the rectangle's corner (16, 12) is (9, 8).
    EXPECT_FLOAT_EQ(part.GetPixelGrayRaw(25, 20, 0), alone.GetPixelGrayRaw(9, 8, 0))
        << "the area at (16, 12) is the one restored, not the image's corner";
}
