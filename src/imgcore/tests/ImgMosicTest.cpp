/*
 * Merges two small images on one canvas and compares the canvas samples with values worked out by
 * hand. Each test gets a fresh canvas from Canvas, passes both inputs with their offsets to Do and
 * reads the result back. Between them the cases cover the overlap rules, the uncovered part of the
 * canvas, averaging, and raw against display units.
 */
#include <gtest/gtest.h>

#include "ImgMosic.h"
#include "ImgTestUtil.h"

namespace {

// The canvas starts at -1, a value that no test expects, so a pixel that Do left unwritten shows
// up in the comparison. The cast assigns just the image part of the operation object.
CImgMosic Canvas(int width, int height, int planes = 1)
{
    CImgMosic canvas;
    static_cast<CVelImage&>(canvas) = MakeFlat(width, height, -1, planes);
    return canvas;
}

}  // namespace

TEST(ImgMosic, OverlayAndUncoveredCanvasInRawAndDisplayUnits)
{
    // First 2 x 1 of 10s at x 0; second 2 x 1 of 20s one further right: canvas 4 x 1.
    const CVelImage a = MakeFlat(2, 1, 10), b = MakeFlat(2, 1, 20);
    const float transparent[3] = {0, 0, 0};
    const float background[3] = {50, 0, 0};
    auto raw = Canvas(4, 1);
    raw.Do(&a, 0, 0, &b, 1, 0, 0, 0, transparent, background, 0, 0, nullptr, 0);
    EXPECT_EQ(Samples(raw), (std::vector<float>{10, 20, 20, 0}));
    auto display = Canvas(4, 1);
    display.CImage::SetLevel(0, 0, 510);
    display.Do(&a, 0, 0, &b, 1, 0, 0, 0, transparent, background, 1, 0, nullptr, 0);
    // 10 and 20 are display 10 and 20 in the inputs' 0..255 levels, written back through 0..510.
    EXPECT_EQ(Samples(display), (std::vector<float>{20, 40, 40, 100}));
    auto average = Canvas(4, 1);
    // The sum is halved even where one image covers alone: 10 / 2 = 5, (10 + 20) / 2 = 15, 20 / 2
    // = 10.
    average.Do(&a, 0, 0, &b, 1, 0, 0, 0, transparent, background, 0, 1, nullptr, 0);
    EXPECT_EQ(Samples(average), (std::vector<float>{5, 15, 10, 0}));
}

TEST(ImgMosic, MethodsWhereBothCover)
{
    const CVelImage a = MakeImage(3, 1, {10, 50, 30}), b = MakeImage(3, 1, {20, 20, 30});
    // Within one step of b's 20s, so method 1 lets a show through there while method 0 still puts
    // b on top. Methods 2 and 3 take the larger and the smaller sample.
    const float transparent[3] = {20.5f, 0, 0};
    const float background[3] = {0, 0, 0};
    struct Case {
        int method;
        std::vector<float> out;
    };
    const Case cases[] = {{0, {20, 20, 30}}, {1, {10, 50, 30}}, {2, {20, 50, 30}}, {3, {10, 20, 30}}, {7, {10, 50, 30}}};
    for (const auto& c : cases) {
        auto canvas = Canvas(3, 1);
        canvas.Do(&a, 0, 0, &b, 0, 0, 0, c.method, transparent, background, 0, 0, nullptr, 0);
        EXPECT_EQ(Samples(canvas), c.out) << "method " << c.method;
    }
}

TEST(ImgMosic, ColourTransparentAndLighterWithEqualBrightness)
{
    // Planes in order: a is (100, 0, 0) twice; b is (0, 0, 0) then (0, 200, 1).
    const CVelImage a = MakeImage(2, 1, {100, 100, 0, 0, 0, 0}, 3);
    const CVelImage b = MakeImage(2, 1, {0, 0, 0, 200, 0, 1}, 3);
    const float transparent[3] = {0.4f, 0, 0.4f};  // within one step of b's first pixel
    const float background[3] = {0, 0, 0};
    auto canvas = Canvas(2, 1, 3);
    canvas.Do(&a, 0, 0, &b, 0, 0, 0, 1, transparent, background, 1, 0, nullptr, 0);
    // b's second pixel stays opaque: planes 0 and 2 are within one step of the transparent colour,
    // but plane 1 is 200, and one differing plane is enough.
    EXPECT_EQ(Samples(canvas), (std::vector<float>{100, 0, 0, 200, 0, 1}));

    const CVelImage same = MakeImage(1, 1, {0, 0, 0}, 3);
    const CVelImage other = MakeImage(1, 1, {0, 0, 0}, 3);
    auto lighter = Canvas(1, 1, 3);
    lighter.Do(&same, 0, 0, &other, 0, 0, 0, 2, transparent, background, 0, 0, nullptr, 0);
    EXPECT_EQ(Samples(lighter), (std::vector<float>{0, 0, 0}));

    // Neither image covers: the level minimum on a colour canvas in display units.
    auto empty = Canvas(3, 1, 3);
    empty.CImage::SetLevel(1, 7, 100);
    const CVelImage tiny = MakeFlat(1, 1, 5, 3);
    empty.Do(&tiny, 0, 0, &tiny, 0, 0, 0, 0, transparent, background, 1, 0, nullptr, 0);
    EXPECT_EQ(empty.GetPixelGrayRaw(2, 0, 1), 7);
}
