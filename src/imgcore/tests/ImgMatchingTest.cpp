#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ImgCrop.h"
#include "ImgMatching.h"
#include "ImgTestUtil.h"

namespace {

// A smooth field with a few gaussian stars, so the squared difference has one clear minimum.
CVelImage StarField(int width, int height, double shiftX = 0.0, double shiftY = 0.0)
{
    CVelImage image = MakeFlat(width, height, 0);
    const double stars[][3] = {{30, 20, 500}, {70, 45, 300}, {52, 60, 800}, {20, 70, 400}, {85, 15, 600}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 100.0;
            for (const auto& s : stars) {
                const double dx = x - s[0] - shiftX, dy = y - s[1] - shiftY;
                v += s[2] * std::exp(-(dx * dx + dy * dy) / 8.0);
            }
            image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
        }
    return image;
}

CVelImage Cut(const CVelImage& source, int x, int y, int w, int h)
{
    CImgCrop crop;
    static_cast<CVelImage&>(crop) = source;
    crop.Do(CRect(x, y, x + w, y + h), &source, 0);
    return crop;
}

CImgMatching Reference(const CVelImage& image)
{
    CImgMatching ref;
    static_cast<CVelImage&>(ref) = image;
    return ref;
}

}  // namespace

TEST(ImgMatching, FindsACutOutTemplateFromTheGuessOrByTheNeighbourStep)
{
    const CImgMatching ref = Reference(StarField(100, 90));
    const CVelImage templ = Cut(ref, 40, 25, 40, 40);
    const double gains[1] = {1.0};
    EXPECT_EQ(ref.CalcValue(&templ, 40, 25, gains), 0.0);
    struct Case {
        double gx, gy;
    };
    for (const Case c : {Case{40, 25}, Case{41, 26}, Case{35, 30}}) {
        double x = c.gx, y = c.gy;
        CImgMatching r = ref;
        ASSERT_EQ(r.Do(&templ, x, y, 20, 0, 0), 1);
        EXPECT_EQ(x, 40);
        EXPECT_EQ(y, 25);
    }
}

TEST(ImgMatching, SubpixelRefinementFollowsAFractionalShift)
{
    CImgMatching ref = Reference(StarField(100, 90));
    // The template holds the field moved by -0.3 px in x, so it lies at x + 0.3 on the reference.
    const CVelImage moved = StarField(100, 90, -0.3, 0.0);
    const CVelImage templ = Cut(moved, 40, 25, 40, 40);
    double x = 40, y = 25;
    ASSERT_EQ(ref.Do(&templ, x, y, 8, 1, 0), 1);
    EXPECT_NEAR(x, 40.3, 0.1001);
    EXPECT_NEAR(y, 25.0, 0.1001);
}

TEST(ImgMatching, NoOverlapLeavesTheGuessAndBrightnessIsScaledAway)
{
    CImgMatching ref = Reference(StarField(100, 90));
    const CVelImage templ = Cut(ref, 40, 25, 20, 20);
    double x = 500, y = 500;
    EXPECT_EQ(ref.Do(&templ, x, y, 10, 1, 0), 0);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 500);

    // A pattern of period 10: a 20 x 20 cut has the whole image's mean, so the gain is exactly 1 / 2.
    CVelImage pattern = MakeFlat(40, 40, 0);
    for (int yy = 0; yy < 40; ++yy)
        for (int xx = 0; xx < 40; ++xx) {
            const int dx = xx % 10 - 5, dy = yy % 10 - 4;
            pattern.SetPixelGrayRaw(xx, yy, static_cast<float>(100 + 500 * std::exp(-(dx * dx + dy * dy) / 4.0)), 0);
        }
    CVelImage bright = Cut(pattern, 10, 10, 20, 20);
    for (int yy = 0; yy < 20; ++yy)
        for (int xx = 0; xx < 20; ++xx) bright.SetPixelGrayRaw(xx, yy, 2 * bright.GetPixelGrayRaw(xx, yy, 0), 0);
    CImgMatching same = Reference(pattern);
    double bx = 11, by = 9;
    ASSERT_EQ(same.Do(&bright, bx, by, 4, 0, 0), 1);
    EXPECT_EQ(bx, 10);
    EXPECT_EQ(by, 10);
}

TEST(ImgMatching, SharpStarsAreFoundAtEveryWholeOffsetOfTheSquare)
{
    // Stars about a pixel wide on a noisy sky: the squared difference dips only within a pixel of the
    // true offset, so every whole offset of the searched square must be tried, the guess's own included.
    auto sky = [](int shiftX, int shiftY, unsigned seed) {
        CVelImage image = MakeFlat(120, 100, 0);
        const int stars[][3] = {{30, 20, 900}, {70, 45, 500}, {52, 60, 1500}, {20, 70, 700}, {95, 80, 1100}};
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                seed = seed * 1103515245u + 12345u;
                double v = std::max(0.0, static_cast<double>((seed >> 16) % 21) - 10.0);
                for (const auto& s : stars) {
                    const double dx = x - s[0] - shiftX, dy = y - s[1] - shiftY;
                    v += s[2] * std::exp(-(dx * dx + dy * dy) / 0.4);
                }
                image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
            }
        return image;
    };
    const CVelImage base = sky(0, 0, 1);
    struct Case {
        int dx, dy;  // where the template lies on the reference
    };
    for (const Case c : {Case{0, 0}, Case{2, -2}, Case{-3, 1}, Case{4, 4}, Case{-5, 5}}) {
        // The same sky, its stars moved so that the template's top-left sits at (dx, dy) of the reference.
        const CVelImage templ = sky(-c.dx, -c.dy, 7);
        CImgMatching ref = Reference(base);
        double x = 0, y = 0;
        ASSERT_EQ(ref.Do(&templ, x, y, 10, 0, 0), 1);
        EXPECT_EQ(x, c.dx) << c.dx << "," << c.dy;
        EXPECT_EQ(y, c.dy) << c.dx << "," << c.dy;
    }
}
