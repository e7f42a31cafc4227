#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <map>
#include <vector>

#include "CtrlGraph2D.h"
#include "Dc.h"
#include "NightLooks.h"
#include "VelImage.h"

namespace {

// Sample (x, y) of plane p is x + 100 y + 1000 p; levels 0 .. 5000.
CVelImage Ramp(int width, int height, int planes = 1)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(x + 100 * y + 1000 * p), p);
        image.CImage::SetLevel(p, 0.0, 5000.0);
    }
    return image;
}

// The control's own view of its mapping, for drawing checks.
class CGraph : public CCtrlGraph2D {
public:
    using CCtrlGraph2D::GetX;
    using CCtrlGraph2D::GetY;
};

std::vector<CPoint> Points(const CCtrlGraph2D& graph)
{
    std::vector<CPoint> points;
    for (int i = 0; i < graph.GetCount(); ++i) points.push_back(graph.GetSamplePoint(i));
    return points;
}

TEST(CtrlGraph2D, SamplesAlongTheSegmentWhicheverWayItIsGiven)
{
    CVelImage image = Ramp(20, 12);
    struct Case {
        const char* what;
        CPoint p1, p2;
        int count;
        CPoint first, last;
    };
    const Case cases[] = {
        {"horizontal", {2, 3}, {10, 3}, 9, {2, 3}, {10, 3}},
        {"vertical", {4, 1}, {4, 9}, 9, {4, 1}, {4, 9}},
        {"shallow diagonal", {0, 0}, {8, 4}, 9, {0, 0}, {8, 4}},
        {"steep diagonal", {1, 0}, {4, 9}, 10, {1, 0}, {4, 9}},
        {"one pixel", {5, 5}, {5, 5}, 1, {5, 5}, {5, 5}},
        {"clamped to the image", {-5, 2}, {40, 2}, 20, {0, 2}, {19, 2}},
    };
    for (const Case& c : cases) {
        CCtrlGraph2D forward, backward;
        EXPECT_EQ(forward.Calc(&image, c.p1, c.p2), c.count) << c.what;
        EXPECT_EQ(backward.Calc(&image, c.p2, c.p1), c.count) << c.what;
        const std::vector<CPoint> points = Points(forward);
        ASSERT_EQ(points.size(), static_cast<size_t>(c.count)) << c.what;
        EXPECT_EQ(points.front(), c.first) << c.what;
        EXPECT_EQ(points.back(), c.last) << c.what;
        EXPECT_EQ(Points(backward), points) << c.what;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(forward.GetValue(i, 0), static_cast<float>(points[i].x + 100 * points[i].y)) << c.what << " " << i;
            EXPECT_EQ(backward.GetValue(i, 0), forward.GetValue(i, 0)) << c.what << " " << i;
        }
        // Neighbouring samples are neighbouring pixels: the walk leaves no gap.
        for (size_t i = 1; i < points.size(); ++i) {
            EXPECT_LE(std::abs(points[i].x - points[i - 1].x), 1) << c.what;
            EXPECT_LE(std::abs(points[i].y - points[i - 1].y), 1) << c.what;
        }
    }
}

TEST(CtrlGraph2D, DataRangeNeverLiesWhollyOutsideTheLevels)
{
    CVelImage image = Ramp(20, 12);
    image.CImage::SetLevel(0, 0.0, 100.0);  // every sample of row 3 lies above 300
    CCtrlGraph2D graph;
    graph.Calc(&image, CPoint(0, 3), CPoint(19, 3));
    double lo = 0.0, hi = 0.0;
    graph.GetMinMax(&lo, &hi, 0);
    EXPECT_EQ(lo, 100.0);
    EXPECT_EQ(hi, 319.0);
    graph.VrtScale(0);
    graph.GetMinMax(&lo, &hi, 0);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 100.0);
    graph.VrtScale(2);
    graph.VrtScaleRange(-5.0, 7.0, 0);
    graph.GetMinMax(&lo, &hi, 0);
    EXPECT_EQ(lo, -5.0);
    EXPECT_EQ(hi, 7.0);
}

TEST(CtrlGraph2D, ColourProfilesKeepOneCurvePerPlaneOrTheBrightnessInGreyMode)
{
    CVelImage image = Ramp(10, 10, 3);
    CCtrlGraph2D colour;
    colour.Calc(&image, CPoint(1, 2), CPoint(3, 2));
    ASSERT_EQ(colour.GetPlaneCount(), 3);
    EXPECT_EQ(colour.GetValue(0, 0), 201.0f);
    EXPECT_EQ(colour.GetValue(0, 1), 1201.0f);
    EXPECT_EQ(colour.GetValue(2, 2), 2203.0f);

    CCtrlGraph2D grey;
    grey.Gray(1);
    grey.Calc(&image, CPoint(1, 2), CPoint(3, 2));
    ASSERT_EQ(grey.GetPlaneCount(), 1);
    // Brightness on the display scale turned back into plane-0 units.
    const double bright = image.GetPixelBright256f(1, 2);
    EXPECT_NEAR(grey.GetValue(0, 0), bright * 5000.0 / 255.0, 0.01);
}

// Draws the graph into a 64 x 40 picture and returns the rows where the curve's black pixels lie in column x.
std::vector<int> CurveRows(CGraph& graph, int x)
{
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    CDC dc;
    EXPECT_TRUE(dc.AttachImage(&picture));
    CRect rect(0, 0, 64, 40);
    graph.DrawGraph(&dc, &rect);
    std::vector<int> rows;
    for (int y = 0; y < 40; ++y)
        if (picture.pixel(x, y) == qRgb(0, 0, 0)) rows.push_back(y);
    return rows;
}

TEST(CtrlGraph2D, FlatProfileDrawsAFlatLineInTheMiddle)
{
    CVelImage image(-32, 30, 5, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int x = 0; x < 30; ++x) image.SetPixelGrayRaw(x, 2, 50.0f, 0);
    image.CImage::SetLevel(0, 0.0, 100.0);
    CGraph graph;
    graph.FitRectH(1);
    ASSERT_EQ(graph.Calc(&image, CPoint(0, 2), CPoint(29, 2)), 30);
    double lo = 0.0, hi = 0.0;
    graph.GetMinMax(&lo, &hi, 0);
    ASSERT_EQ(lo, hi);  // the data range has no height
    CRect rect(0, 0, 64, 40);
    EXPECT_EQ(graph.GetY(50.0, 0, &rect), 19);
    for (int x : {5, 30, 55}) EXPECT_EQ(CurveRows(graph, x), std::vector<int>{19}) << x;

    // The same with an equal fixed range.
    graph.VrtScale(2);
    graph.VrtScaleRange(50.0, 50.0, 0);
    EXPECT_EQ(CurveRows(graph, 30), std::vector<int>{19});
}

TEST(CtrlGraph2D, CurveSpansTheRangeFromBottomToTop)
{
    CVelImage image = Ramp(40, 3);
    CGraph graph;
    graph.FitRectH(1);
    graph.VrtScale(2);
    graph.VrtScaleRange(0.0, 39.0, 0);
    graph.Calc(&image, CPoint(0, 0), CPoint(39, 0));
    CRect rect(0, 0, 64, 40);
    EXPECT_EQ(graph.GetY(0.0, 0, &rect), 39);
    EXPECT_EQ(graph.GetY(39.0, 0, &rect), 0);
    EXPECT_EQ(graph.GetX(0, &rect), 0);
    EXPECT_EQ(graph.GetX(20, &rect), 31);
    EXPECT_EQ(CurveRows(graph, 0), std::vector<int>{39});
}

}  // namespace

// Grey and colour profiles with their level lines, drawn in every look: each curve and line reads on the
// window colour it is drawn on (the ordinary look keeps its red, green and blue), and nothing but them and
// the ground is drawn, so a dotted line leaves the ground between its dots.
TEST(CtrlGraph2D, CurvesReadOnTheirGroundInEveryLook)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        PutLookInForce(look);
        for (int planes : {1, 3}) {
            SCOPED_TRACE(testing::Message() << look.name << ", " << planes << " planes");
            CVelImage image = Ramp(60, 6, planes);
            CGraph graph;
            graph.FitRectH(1);
            ASSERT_GT(graph.Calc(&image, CPoint(0, 2), CPoint(59, 2)), 0);
            graph.VrtScale(2);
            for (int p = 0; p < planes; ++p) graph.VrtScaleRange(0.0, 5000.0, p);
            QImage picture(64, 40, QImage::Format_RGB32);
            picture.fill(Qt::magenta);
            CDC dc;
            ASSERT_TRUE(dc.AttachImage(&picture));
            CRect rect(0, 0, 64, 40);
            graph.DrawGraph(&dc, &rect);
            const QRgb ground = TestRgb(GetSysColor(COLOR_WINDOW));
            std::map<QRgb, int> inks;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 64; ++x)
                    if ((picture.pixel(x, y) & 0xFFFFFF) != (ground & 0xFFFFFF)) ++inks[picture.pixel(x, y) & 0xFFFFFF];
            ASSERT_FALSE(inks.empty());
            if (look.scheme < 0) continue;  // the ordinary look keeps the fixed colours
            for (const auto& [colour, count] : inks)
                EXPECT_GE(AfxContrastRatio(colour, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << colour << " x " << count;
        }
    }
}
