/*
 * Checks the pen, shape, colour picker, auto-level and matching classes on small synthetic images
 * whose results can be worked out by hand. Flat builds the images, and Plane and Marked read them
 * back for comparison. The first pen test and the auto-level and matching tests delete their
 * registry section first, because they expect the default settings and an earlier run may have
 * stored others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PrcAutoLevel.h"
#include "PrcDrawing.h"
#include "PrcMatching.h"
#include "PrcSpuit.h"
#include "Registry.h"
#include "VelImage.h"

namespace {

// Levels of 0 to 255 let the drawing tests expect a colour component unchanged as the raw sample:
// red 200 is read back as 200.0.
CVelImage Flat(int width, int height, float value, int planes = 1)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, value, p);
        image.CImage::SetLevel(p, 0.0, 255.0);
    }
    return image;
}

// Row by row from the top, so two planes of equal size can be compared as a whole.
std::vector<float> Plane(const CVelImage& image, int plane = 0)
{
    std::vector<float> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelGrayRaw(x, y, plane));
    return out;
}

// The pixels of plane 0 that differ from background, as "x,y" pairs.
std::vector<CPoint> Marked(const CVelImage& image, float background)
{
    std::vector<CPoint> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetPixelGrayRaw(x, y, 0) != background) out.emplace_back(x, y);
    return out;
}

TEST(PrcPen, UndoRestoresOriginalsAfterOverlappingStrokes)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "PicPen");
    CVelImage image = Flat(5, 5, 10.0f, 3);
    const std::vector<float> original = Plane(image, 2);
    CPrcPen pen;
    EXPECT_EQ(pen.GetType(), CPrcPen::Foreground);
    pen.SetColor(RGB(200, 100, 50), 0);
    // (1, 1) is painted twice and counts twice, which makes 3 with (2, 2). Undo must still bring
    // it back to 10, its value before the first stroke, and not to the colour that the second
    // stroke found there.
    for (CPoint p : {CPoint(1, 1), CPoint(2, 2), CPoint(1, 1), CPoint(-1, 2), CPoint(5, 0)})
        pen.SetPixel(nullptr, &image, p);
    EXPECT_EQ(pen.GetUndoCount(), 3);  // points off the image are not recorded
    EXPECT_EQ(image.GetPixelGrayRaw(1, 1, 0), 200.0f);
    EXPECT_EQ(image.GetPixelGrayRaw(1, 1, 2), 50.0f);

    pen.Undo(&image);
    EXPECT_EQ(Plane(image, 2), original);
    EXPECT_EQ(Plane(image, 0), original);
    // Undo swaps between the two states, so a second call paints the strokes again and a third
    // takes them back.
    pen.Undo(&image);  // redo
    EXPECT_EQ(image.GetPixelGrayRaw(1, 1, 1), 100.0f);
    EXPECT_EQ(image.GetPixelGrayRaw(2, 2, 0), 200.0f);
    pen.Undo(&image);
    EXPECT_EQ(Plane(image, 0), original);

    pen.InitUndo();
    EXPECT_FALSE(pen.EnableUndo());
}

TEST(PrcPen, MeanAndMedianTakeTheNeighbourhood)
{
    CVelImage image = Flat(5, 5, 0.0f);
    image.SetPixelGrayRaw(2, 2, 90.0f, 0);
    CPrcPen pen;
    pen.SetType(CPrcPen::Median);
    // The size counts pixels to either side of the centre. Of the nine samples here eight are 0
    // and one is 90, so the median is 0.
    pen.SetMedianSize(1);  // 3 x 3
    pen.SetPixel(nullptr, &image, CPoint(2, 2));
    EXPECT_EQ(image.GetPixelGrayRaw(2, 2, 0), 0.0f);
    pen.Undo(&image);
    EXPECT_EQ(image.GetPixelGrayRaw(2, 2, 0), 90.0f);

    // The Undo above has put the 90 back, which the mean below needs; the pen starts a new record
    // from there.
    pen.InitUndo();
    pen.SetType(CPrcPen::Mean);
    pen.SetMeanSize(1);
    // Strength is the weight of the neighbours against the centre; at 1.0 the result is the plain
    // mean of the nine samples.
    pen.SetStrength(1.0);
    pen.SetPixel(nullptr, &image, CPoint(2, 2));
    EXPECT_NEAR(image.GetPixelGrayRaw(2, 2, 0), 10.0f, 1e-4);  // (90 + 1 x 0) / (1 + 8 x 1)
}

TEST(PrcShape, RectanglesAndEllipses)
{
    CVelImage image = Flat(20, 12, 0.0f);
    CPrcShape shape;
    EXPECT_EQ(shape.GetFill(), 0);
    shape.SetColor(RGB(255, 255, 255), 0);
    // A rectangle two rows high has no interior, so its outline already covers the whole 3 x 2
    // pixels.
    shape.Rectangle(nullptr, &image, CRect(10, 5, 13, 7));
    EXPECT_EQ(Marked(image, 0.0f).size(), 6u);  // 3 x 2 outlined
    EXPECT_EQ(image.GetPixelGrayRaw(12, 6, 0), 255.0f);

    CVelImage hollow = Flat(8, 8, 0.0f);
    shape.Rectangle(nullptr, &hollow, CRect(1, 1, 5, 5));
    // The 4 x 4 square has 16 pixels, 2 x 2 of them inside: 12 for the outline, 16 once filled.
    EXPECT_EQ(Marked(hollow, 0.0f).size(), 12u);
    shape.SetFill(1);
    shape.Rectangle(nullptr, &hollow, CRect(1, 1, 5, 5));
    EXPECT_EQ(Marked(hollow, 0.0f).size(), 16u);

    // A circle of half axes 2: outline around the centre, the centre itself only when filled.
    CVelImage circle = Flat(9, 9, 0.0f);
    // The fill setting stays with the shape object between calls, so it has to be turned off again
    // for the outline.
    shape.SetFill(0);
    shape.Ellipse(nullptr, &circle, CRect(2, 2, 7, 7));
    EXPECT_EQ(circle.GetPixelGrayRaw(4, 2, 0), 255.0f);
    EXPECT_EQ(circle.GetPixelGrayRaw(2, 4, 0), 255.0f);
    EXPECT_EQ(circle.GetPixelGrayRaw(4, 4, 0), 0.0f);
    shape.SetFill(1);
    shape.Ellipse(nullptr, &circle, CRect(2, 2, 7, 7));
    EXPECT_EQ(circle.GetPixelGrayRaw(4, 4, 0), 255.0f);

    // A flat ellipse (ry 0) is a line; both half axes 0 draw nothing.
    CVelImage line = Flat(9, 3, 0.0f);
    shape.SetFill(0);
    // Columns 1 to 5 of the single row 1: the exclusive bottom edge leaves no height.
    shape.Ellipse(nullptr, &line, CRect(1, 1, 6, 2));
    EXPECT_EQ(line.GetPixelGrayRaw(1, 1, 0), 255.0f);
    CVelImage none = Flat(4, 4, 0.0f);
    shape.Ellipse(nullptr, &none, CRect(1, 1, 2, 2));
    EXPECT_TRUE(Marked(none, 0.0f).empty());

    // Shapes reaching past the image are clipped.
    CVelImage edge = Flat(4, 4, 0.0f);
    shape.SetFill(1);
    // The image lies deep inside this ellipse, so clipping must still leave its 16 pixels filled.
    shape.Ellipse(nullptr, &edge, CRect(-10, -10, 10, 10));
    EXPECT_EQ(Marked(edge, 0.0f).size(), 16u);
}

// Samples are x + 10 y, so a value names its pixel: 44 is (4, 4).
TEST(PrcSpuit, SlotsSquaresAndEdges)
{
    CVelImage image = Flat(6, 6, 0.0f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(x + 10 * y), 0);
    CPrcSpuit spuit;
    EXPECT_FALSE(spuit.Exist(0));
    // Slot 9 is clamped to 6, the last one. The square covers 2 to 4 both ways, so its maximum is
    // 4 + 10 x 4 = 44.
    spuit.Set(&image, CPoint(3, 3), 2, CPrcSpuit::Maximum, 9);  // 3 x 3 around (3, 3)
    EXPECT_TRUE(spuit.Exist(6));
    EXPECT_FALSE(spuit.Exist(7));
    double value = 0, red = 0, green = -1, blue = -1;
    spuit.Get(&value, &red, &green, &blue, 9);
    EXPECT_EQ(value, 44.0);
    EXPECT_EQ(red, 44.0);
    // The image has a single plane, so the green result is 0 and the -1 set beforehand must be
    // overwritten.
    EXPECT_EQ(green, 0.0);

    // Slot -2 is clamped to 0. Columns and rows 0 to 2 remain, with the mean 1 + 10 x 1 = 11.
    spuit.Set(&image, CPoint(0, 0), 4, CPrcSpuit::Mean, -2);  // 5 x 5 clipped to 3 x 3 at the corner
    spuit.Get(&value, nullptr, nullptr, nullptr, 0);
    EXPECT_DOUBLE_EQ(value, 11.0);
    spuit.Set(&image, CPoint(-9, -9), 1, CPrcSpuit::Mean, 1);
    EXPECT_FALSE(spuit.Exist(1));
    // 7 is not a method, so the slot stays empty although the rectangle lies inside the image.
    spuit.Set(&image, CRect(0, 0, 2, 1), 7, 2);
    EXPECT_FALSE(spuit.Exist(2));
    spuit.Clear();
    EXPECT_FALSE(spuit.Exist(0));
    EXPECT_EQ(spuit.GetNum(), 5);
}

TEST(PrcAutoLevel, StoredSettingsAndCutLevels)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "PrcAutoLevel");
    CVelImage image = Flat(4, 1, 1.0f);
    image.SetPixelGrayRaw(0, 0, 0.0f, 0);
    // mean 0.75, deviation 0.4330: levels -0.549 .. 2.049, cut to 2 decimals (range / 1024 = 0.0025)
    ImgApply<CPrcAutoLevel>(image, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    // Both levels are cut downwards, also the negative one: -0.549 becomes -0.55 and 2.049 becomes
    // 2.04.
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), -0.55);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 2.04);

    // The default levels above lie 3 deviations from the mean (3 x 0.4330 = 1.299). The stored
    // factors of 1.0 must reach the next CPrcAutoLevel without being passed to it.
    CPrcAutoLevel::WriteReg(1.0, 1.0, 1);
    double low = 0, high = 0;
    int separate = 0;
    CPrcAutoLevel::ReadReg(&low, &high, &separate);
    EXPECT_EQ(low, 1.0);
    EXPECT_EQ(separate, 1);
    ImgApply<CPrcAutoLevel>(image, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    // 0.75 -+ 0.4330: range 0.866, step 0.00085 gives 3 decimals
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 0.316);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 1.183);
}

TEST(PrcMatching, SettingsPersistAndOffsetsFound)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "PrcMatching");
    {
        // The inner block matters: the settings are written when m is destroyed, and that has to
        // happen before the second object reads them.
        CPrcMatching m;
        EXPECT_EQ(m.GetMaxGap(), 10);
        EXPECT_TRUE(m.GetSubpixel());
        m.SetMaxGap(6);
        m.SetSubpixel(FALSE);
    }
    CPrcMatching m;
    EXPECT_EQ(m.GetMaxGap(), 6);
    EXPECT_FALSE(m.GetSubpixel());

    // Two smooth stars; the template is cut out at (12, 10).
    CVelImage reference = Flat(40, 40, 0.0f);
    CVelImage templ = Flat(16, 16, 0.0f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Stars at (20, 18) and (15, 22) with unequal heights on a background of 100; both
            // centres lie inside the template's area.
            const double a = (x - 20.0) * (x - 20.0) + (y - 18.0) * (y - 18.0);
            const double b = (x - 15.0) * (x - 15.0) + (y - 22.0) * (y - 22.0);
            const float v = static_cast<float>(100 + 500 * std::exp(-a / 8) + 300 * std::exp(-b / 8));
            reference.SetPixelGrayRaw(x, y, v, 0);
            // Template pixel (0, 0) is reference pixel (12, 10), which is the offset the matching
            // has to find.
            if (x >= 12 && x < 28 && y >= 10 && y < 26) templ.SetPixelGrayRaw(x - 12, y - 10, v, 0);
        }
    // The guess is 2 pixels off in both directions, well within the gap of 6 read from the
    // registry.
    double dx = 10, dy = 8;
    ASSERT_TRUE(m.Calc(&reference, &templ, &dx, &dy, FALSE));
    EXPECT_NEAR(dx, 12, 0.05);
    EXPECT_NEAR(dy, 10, 0.05);
}

}  // namespace
