/*
 * Draws lines and text into small images and checks which pixels changed and to what value. Line
 * tests compare the set of changed pixels with one worked out by hand; text tests avoid glyph
 * shapes, which depend on the fonts installed, and check only values, counts and limits. Colours
 * pass through the plane levels on their way to raw samples. The line class draws into the image
 * it is called on, while the text class reads a source and writes itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ImgDraw.h"
#include "ImgTestUtil.h"

namespace {

// A set makes the drawing order and repeated pixels irrelevant. The comparison is exact, so a
// stroke with the background's own value would not be seen.
std::set<std::pair<int, int>> Lit(const CVelImage& image, float background)
{
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixelGrayRaw(x, y, 0) != background) lit.insert({x, y});
    return lit;
}

// A negative lfHeight asks for character height, not cell height. The struct starts zeroed, so
// fields not set here take their defaults.
LOGFONT Font(int height)
{
    LOGFONT lf{};
    lf.lfHeight = -height;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    return lf;
}

}  // namespace

TEST(ImgDrawLine, PixelsOfTheWalk)
{
    using P = std::set<std::pair<int, int>>;
    struct Case {
        CPoint from, to;
        P pixels;
    };
    // Both ends are drawn. The longer axis moves one pixel at a time and the other is rounded:
    // from (0, 0) to (3, 1), y is 1/3 at x = 1 and stays 0, then 2/3 at x = 2 and becomes 1. The
    // reversed line must light the same pixels.
    const Case cases[] = {
        {CPoint(5, 5), CPoint(5, 5), P{{5, 5}}},
        {CPoint(0, 0), CPoint(3, 1), P{{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {CPoint(3, 1), CPoint(0, 0), P{{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {CPoint(1, 0), CPoint(0, 3), P{{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
        {CPoint(2, 4), CPoint(2, 1), P{{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {CPoint(4, 2), CPoint(1, 2), P{{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
    };
    for (const auto& c : cases) {
        auto image = As<CImgDrawLine>(MakeFlat(8, 8, 0));
        image.Do(c.from, c.to, RGB(255, 255, 255));
        EXPECT_EQ(Lit(image, 0), c.pixels) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

TEST(ImgDrawLine, ColoursThroughTheLevels)
{
    CVelImage colour = MakeFlat(3, 1, 0, 3);
    colour.CImage::SetLevel(1, 100, 200);
    auto c = As<CImgDrawLine>(colour);
    c.Do(CPoint(0, 0), CPoint(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.GetPixelGrayRaw(0, 0, 0), 255);
    EXPECT_EQ(c.GetPixelGrayRaw(0, 0, 1), 200);
    CVelImage mono = MakeFlat(2, 1, 0);
    mono.CImage::SetLevel(0, 0, 1000);
    auto m = As<CImgDrawLine>(mono);
    // Mono takes the midpoint of the largest and smallest component: (255 + 0) / 2 is half the
    // scale, hence 500 of 1000. A weighted brightness would put red near 299.
    m.Do(CPoint(0, 0), CPoint(0, 0), RGB(255, 0, 0));
    m.Do(CPoint(1, 0), CPoint(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(Samples(m), (std::vector<float>{500, 1000}));
}

TEST(ImgDrawLine, PixelsOffTheImageAreSkipped)
{
    auto image = As<CImgDrawLine>(MakeFlat(4, 4, 0));
    image.Do(CPoint(-3, -3), CPoint(6, 6), RGB(255, 255, 255));
    image.Do(CPoint(-10, 1), CPoint(20, 1), RGB(255, 255, 255));
    // The diagonal and the row cross at (1, 1), so two runs of four pixels make seven.
    const std::set<std::pair<int, int>> want = {{0, 0}, {2, 2}, {3, 3}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    EXPECT_EQ(Lit(image, 0), want);
}

TEST(ImgDrawText, BurnsTextInTheColourAndAntialiasesByQuarters)
{
    const CVelImage src = MakeFlat(80, 30, 100);
    auto hard = As<CImgDrawText>(src);
    ASSERT_EQ(hard.Do(&src, CPoint(2, 2), CString("Ab"), Font(20), RGB(255, 255, 255), 0), 1);
    std::set<float> values;
    for (float v : Samples(hard)) values.insert(v);
    EXPECT_EQ(values, (std::set<float>{100, 255})) << "without antialias every pixel is text or source";
    EXPECT_EQ(hard.GetPixelGrayRaw(0, 0, 0), 100) << "above and left of the text stays";

    auto soft = As<CImgDrawText>(src);
    ASSERT_EQ(soft.Do(&src, CPoint(2, 2), CString("Ab"), Font(20), RGB(255, 255, 255), 1), 1);
    std::set<float> blends;
    for (float v : Samples(soft)) blends.insert(v);
    EXPECT_GT(blends.size(), 2u);
    for (float v : blends) {
        // 155 is 255 - 100, the distance from source to text colour. With coverage in quarters,
        // the values between the two can only be 138.75, 177.5 and 216.25.
        const float coverage = (v - 100) / 155;
        EXPECT_NEAR(coverage * 4, std::round(coverage * 4), 1e-3) << v;
    }
}

TEST(ImgDrawText, ColourTextAndTextCutAtTheEdge)
{
    const CVelImage src = MakeFlat(20, 20, 0, 3);
    auto dst = As<CImgDrawText>(src);
    ASSERT_EQ(dst.Do(&src, CPoint(12, 8), CString("WW"), Font(16), RGB(255, 0, 128), 0), 1);
    bool any = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (dst.GetPixelGrayRaw(x, y, 0) > 0) {
                any = true;
                EXPECT_EQ(dst.GetPixelGrayRaw(x, y, 0), 255);
                EXPECT_EQ(dst.GetPixelGrayRaw(x, y, 1), 0);
                EXPECT_NEAR(dst.GetPixelGrayRaw(x, y, 2), 128, 1e-3);
            }
    // Without this check the loop would also pass on an image that received no text at all.
    EXPECT_TRUE(any);
    EXPECT_EQ(dst.GetWidth(), 20);

    auto empty = As<CImgDrawText>(src);
    // Empty text is reported with 0, where drawn text gives 1.
    EXPECT_EQ(empty.Do(&src, CPoint(0, 0), CString(""), Font(16), RGB(255, 255, 255), 0), 0);
}

TEST(ImgDrawText, JapaneseTextInAJapaneseFaceIsDrawnAndTheSourceIsKept)
{
    const CVelImage src = MakeFlat(60, 24, 10);
    LOGFONT lf = Font(16);
    std::strcpy(lf.lfFaceName, "ＭＳ ゴシック");  // resolves to the installed Japanese font
    auto dst = As<CImgDrawText>(src);
    ASSERT_EQ(dst.Do(&src, CPoint(1, 1), CString("星雲ｶﾒﾗ"), lf, RGB(255, 255, 255), 0), 1);
    EXPECT_GT(Lit(dst, 10).size(), 20u);
    EXPECT_EQ(Samples(src), std::vector<float>(60 * 24, 10)) << "the source is only read";
}
