// The chart's labels: the placer on its own, and the labels a crowded whole-sky frame really draws.
#include "ChartEngine.h"
#include "ChartLabels.h"
#include "ChartRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace chart;

TEST(ChartLabels, PlacerKeepsOnlyBoxesInsideTheViewAndClearOfKeptOnes)
{
    // Comparisons with NaN are false, so a check that only looks for a box being outside would let
    // such a box through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QRectF box;
        bool kept;
    };
    // In order: each case sees the boxes kept by the cases before it. View 200 x 100.
    const Case cases[] = {
        {"first box", {10, 10, 40, 12}, true},
        {"overlaps the first", {45, 15, 40, 12}, false},
        {"touches the first's right edge", {50, 10, 30, 12}, true},
        {"inside the first", {20, 12, 5, 5}, false},
        {"covers everything kept", {0, 0, 120, 40}, false},
        {"cut by the left edge", {-1, 50, 30, 12}, false},
        {"cut by the bottom edge", {60, 90, 30, 12}, false},
        {"cut by the right edge", {171, 50, 30, 12}, false},
        {"cut by the top edge", {100, -0.5, 30, 12}, false},
        {"flush with the bottom-right corner", {170, 88, 30, 12}, true},
        {"flush with the top-left corner", {0, 30, 10, 10}, true},
        {"larger than the view", {-10, -10, 300, 200}, false},
        {"empty", {100, 50, 0, 0}, false},
        {"not a number", {nan, 50, 10, 10}, false},
        // Far apart cells: a long box crossing several buckets meets a kept box in the last one.
        {"spans the width at mid height", {0, 60, 160, 10}, true},
        {"tiny box on the long one's far end", {150, 65, 2, 2}, false},
        {"just below the long one", {150, 70, 20, 10}, true},
    };
    LabelPlacer placer(QRectF(0, 0, 200, 100));
    size_t kept = 0;
    for (const Case& c : cases) {
        // Sharing an edge is no overlap: the first box ends at x = 50, so a box from 45 is refused
        // and one from 50 is kept. The view's edge counts the same way: 170 + 30 = 200 fits and
        // 171 + 30 does not.
        EXPECT_EQ(placer.Place(c.box), c.kept) << c.what;
        kept += c.kept ? 1 : 0;
        // A refused box must leave no trace, or the one that covers everything would block the
        // later cases.
        EXPECT_EQ(placer.Placed().size(), kept) << c.what;
    }
}

namespace {

// The pixels a label's text really covers when drawn on its own, in chart coordinates.
QRect InkOf(const PlacedLabel& label, const QImage& like)
{
    // Font metrics are relative to the baseline, so left can differ from 0 and top is usually
    // negative. They serve only to size the image.
    const QRect guess = QFontMetricsF(label.font, &like).boundingRect(label.text).toAlignedRect();
    // The margin catches ink that reaches beyond the measured box.
    const int pad = 20;
    QImage image(guess.width() + 2 * pad, guess.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    // The resolution must match the chart image, or a font sized in points would cover a different
    // number of pixels.
    image.setDotsPerMeterX(like.dotsPerMeterX());
    image.setDotsPerMeterY(like.dotsPerMeterY());
    image.fill(Qt::transparent);
    // Puts the measured box at the margin: with left 0 and top -10 the baseline starts at (20,
    // 30).
    const QPoint origin(pad - guess.left(), pad - guess.top());
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        p.setFont(label.font);
        p.setPen(Qt::white);
        p.drawText(origin, label.text);
    }
    // The bounds start inside out, so the first inked pixel sets all four, and right stays -1 when
    // there is none.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    // Moves the ink from the test image to the chart. A baseline x of 100.7 with origin 20 gives a
    // shift of 80; floor also rounds negative positions down, where a cast would round towards
    // zero.
    const QPoint shift(int(std::floor(label.baseline.x())) - origin.x(), int(std::floor(label.baseline.y())) - origin.y());
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(shift);
}

}  // namespace

TEST(ChartLabels, CrowdedWholeSkyDrawsNoLabelOverAnotherOrOverTheEdge)
{
    ChartEngine engine;
    // The time and centre are fixed so that the same sky is drawn on each run.
    engine.Doit("Time = UT(2024,3,20,12,0,0); View.Projection = Aitof; View.Coordinate = EquatorialDateMean;"
                "View.Angle = 360; View.Center = EQT(6, 0); Star.Name.Visible = TRUE; Star.JapaneseName.Visible = TRUE;"
                "Star.BayerLetter.Visible = TRUE; Star.Magnitude.Visible = TRUE; Constellation.JapaneseName.Visible = TRUE;"
                "DeepSky.Number.Visible = TRUE; DeepSky.Name.Visible = TRUE");
    constexpr int kW = 480, kH = 260;
    // The snapshot is built under the engine's lock and painted afterwards without it.
    const RenderSnapshot snap = engine.WithLock([](ChartExecutor& e) { return BuildSnapshot(e, kW, kH); });
    size_t offered = 0;
    for (const RenderMark& m : snap.marks) offered += m.labelSize > 0 && !m.label.empty();

    QImage image(kW, kH, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintSnapshot(painter, snap);
    // Placement depends on the font and on the device's resolution, so it gets the painter's font
    // and the same image. The font is read before end(), while the painter is still active.
    const std::vector<PlacedLabel> drawn = PlaceLabels(snap, painter.font(), &image);
    painter.end();

    // Crowded enough that some labels must give way, and still many drawn.
    ASSERT_GE(drawn.size(), 20u);
    EXPECT_LT(drawn.size(), offered);
    std::vector<QRect> ink;
    for (const PlacedLabel& l : drawn) {
        ink.push_back(InkOf(l, image));
        const QRect& r = ink.back();
        // Empty ink would pass the overlap check below without proving anything, so the test stops
        // here.
        ASSERT_FALSE(r.isNull()) << l.text.toStdString();
        EXPECT_TRUE(QRect(0, 0, kW, kH).contains(r)) << l.text.toStdString() << " at " << r.x() << "," << r.y();
    }
    // Each pair is compared once. The rectangles hold whole pixels, so labels side by side pass
    // and a single shared pixel within both boxes fails.
    for (size_t i = 0; i < ink.size(); ++i)
        for (size_t j = i + 1; j < ink.size(); ++j)
            EXPECT_FALSE(ink[i].intersects(ink[j])) << drawn[i].text.toStdString() << " / " << drawn[j].text.toStdString();

}
