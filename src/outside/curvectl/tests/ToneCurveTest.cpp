/*
 * Tests the tone-curve control as a host uses it, through a CPiccve whose widget is made by class
 * id. Points builds data arrays in the control's layout, and Mouse sends events straight to the
 * widget, so no real pointer is involved. The fixture makes a new parent and control for each test
 * and destroys the control before its parent. The last test renders the widget in each look and
 * judges it by the contrast of its pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "NightLooks.h"
#include "OwnerDraw.h"
#include "Piccve.h"
#include "RecordingWnd.h"
#include "ToneCurveWidget.h"

namespace {

// L comes to 321. Point k has its x at index 257 + k and its y at 289 + k.
constexpr int N = ToneCurveWidget::kSamples, P = ToneCurveWidget::kPoints, L = ToneCurveWidget::kLength;

void Mouse(QWidget* w, QEvent::Type type, QPointF at)
{
    // In a Qt release event the button that went up is no longer among those held, though it is
    // still named as the cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

std::vector<float> Points(std::initializer_list<std::pair<float, float>> points)
{
    // The samples stay 0, so with two or more points a curve that rises can only have come from
    // the points.
    std::vector<float> data(L, 0.0f);
    data[N] = static_cast<float>(points.size());
    int k = 0;
    for (auto [x, y] : points) {
        data[N + 1 + k] = x;
        data[N + P + 1 + k] = y;
        ++k;
    }
    return data;
}

class ToneCurve : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateRecorder());
        parent.GetWidget()->resize(400, 400);
        ASSERT_TRUE(curve.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 268, 268), &parent, 1109));
        ASSERT_NE(curve.Control(), nullptr);
    }
    void TearDown() override
    {
        curve.DestroyWindow();
        parent.DestroyWindow();
    }
    CRecordingWnd parent;
    CPiccve curve;
};

}  // namespace

TEST_F(ToneCurve, TheClassIdMakesTheControlWithItsLayout)
{
    EXPECT_EQ(curve.GetSampleCount(), N);
    EXPECT_EQ(curve.GetDataLength(), L);
    EXPECT_EQ(L, N + 1 + 2 * P);
    // A fresh control is the straight line through its two ends.
    std::vector<float> data(L);
    curve.GetCurveData(data);
    EXPECT_EQ(data[N], 2.0f);
    for (int i : {0, 64, 255}) EXPECT_NEAR(data[i], i / 255.0f, 1e-6f);
    EXPECT_EQ(data[N + 2], 1.0f);
    EXPECT_EQ(data[N + P + 2], 1.0f);
    // An unknown class id makes nothing.
    CWnd other;
    EXPECT_FALSE(AfxCreateControl(&other, "{00000000-0000-0000-0000-000000000000}", nullptr, WS_CHILD,
                                  CRect(0, 0, 10, 10), &parent, 5));
}

TEST_F(ToneCurve, CurveDataRoundTripsAndTheSamplesFollowThePointsMonotonely)
{
    auto data = Points({{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 0.55f}, {1.0f, 1.0f}});
    curve.SetCurveData(data);
    std::vector<float> back(L);
    curve.GetCurveData(back);
    // Compares from index N on, the count and the points. The samples before it were sent as zeros
    // and come back computed.
    for (int k = N; k < L; ++k) EXPECT_EQ(back[k], data[k]) << k;
    // Through the points, never falling, inside 0..1.
    EXPECT_NEAR(back[0], 0.0f, 1e-6f);
    EXPECT_NEAR(back[255], 1.0f, 1e-6f);
    // lround(127.5) is 128, an input of about 0.502 and so just right of the point at 0.5; the
    // tolerance allows for that.
    EXPECT_NEAR(back[std::lround(0.5 * 255)], 0.55f, 0.01f);
    for (int i = 1; i < N; ++i) EXPECT_GE(back[i], back[i - 1]) << i;
}

TEST_F(ToneCurve, HostileArraysAreHeldInsideThePointSlots)
{
    struct Case { float count; int expected; };
    // 1000 is held to 32, the negative count and NaN to 0, and 32.5 is cut to 32.
    for (const Case& c : {Case{1000.0f, P}, Case{-5.0f, 0}, Case{NAN, 0}, Case{P + 0.5f, P}}) {
        // With a count of 0 the control takes these samples and must clamp them. With 32 it gets
        // points that all become (1, 1), so the interpolation also meets segments of no width.
        std::vector<float> data(L, 3.0f);  // points and samples out of range too
        data[N] = c.count;
        curve.SetCurveData(data);
        std::vector<float> back(L);
        curve.GetCurveData(back);
        EXPECT_EQ(back[N], static_cast<float>(c.expected)) << c.count;
        for (int i = 0; i < L; ++i) {
            if (i != N) {
                ASSERT_TRUE(back[i] >= 0.0f && back[i] <= 1.0f) << c.count << " at " << i;
            }
        }
    }
    // Points out of order are sorted by x.
    curve.SetCurveData(Points({{1.0f, 1.0f}, {0.0f, 0.2f}}).data());
    // Sorting brings the point at x = 0 to the front, so the first sample takes its y of 0.2.
    EXPECT_NEAR(curve.Control()->Sample(0), 0.2f, 1e-6f);
}

TEST_F(ToneCurve, PresetSamplesAreShownAndSampledIntoNinePoints)
{
    std::vector<float> data(L, 0.0f);
    curve.PrepareCurveData(data.data());
    EXPECT_EQ(data[N], 2.0f);
    EXPECT_EQ(data[N + 1], 0.0f);
    EXPECT_EQ(data[N + 2], 1.0f);
    EXPECT_EQ(data[N + P + 2], 1.0f);
    for (int i = 0; i < N; ++i) data[i] = std::sqrt(i / 255.0f);
    // The array still has its two straight-line points, so this call ignores the square-root
    // samples; the next one has to bring them in.
    curve.SetCurveData(data);
    curve.SetCurveSamples(data, FALSE);
    std::vector<float> back(L);
    curve.GetCurveData(back);
    // Exact equality holds because values already inside 0..1 are stored unchanged.
    for (int i = 0; i < N; ++i) ASSERT_EQ(back[i], data[i]) << i;
    EXPECT_EQ(back[N], 9.0f);
    // Index 4 is the middle of the nine points: 4 * 255 / 8 is cut from 127.5 to 127, which sets
    // both its x and the sample its y comes from.
    EXPECT_NEAR(back[N + 1 + 4], 127.0f / 255.0f, 1e-6f);
    EXPECT_EQ(back[N + P + 1 + 4], data[127]);
}

TEST_F(ToneCurve, DraggingAPointChangesTheCurveAndTellsTheHost)
{
    int changes = 0;
    curve.SetToneCurveChanged([&] { ++changes; });
    ToneCurveWidget* w = curve.Control();
    // A click beside the curve adds a point and selects the segment around it; a drag moves it.
    const QPointF at = w->ToWidget(0.5, 0.5);
    // The middle of the box is far beyond the grab radius of both end points, so this press
    // inserts a point.
    Mouse(w, QEvent::MouseButtonPress, at);
    Mouse(w, QEvent::MouseMove, w->ToWidget(0.5, 0.8));
    Mouse(w, QEvent::MouseButtonRelease, w->ToWidget(0.5, 0.8));
    // The press that adds the point reports one change and the move another; a release inside the
    // box reports none.
    EXPECT_GE(changes, 2);
    std::vector<float> back(L);
    curve.GetCurveData(back);
    EXPECT_EQ(back[N], 3.0f);
    EXPECT_NEAR(back[128], 0.8f, 0.02f);
    // The new point begins the selected segment.
    EXPECT_EQ(curve.GetRangeStart(), std::lround(back[N + 2] * 255.0f));
    // The segment runs to the end point at sample 255, which is held to 253.
    EXPECT_EQ(curve.GetRangeEnd(), N - 3);
    // Dragged out of the box, the point goes.
    Mouse(w, QEvent::MouseButtonPress, w->ToWidget(back[N + 2], back[N + P + 2]));
    // 40 pixels past the widget is 46 past the box, well over the 12 that mark a point for
    // removal. The move sets the mark and the release acts on it.
    Mouse(w, QEvent::MouseMove, QPointF(w->width() + 40, w->height() / 2));
    Mouse(w, QEvent::MouseButtonRelease, QPointF(w->width() + 40, w->height() / 2));
    curve.GetCurveData(back);
    EXPECT_EQ(back[N], 2.0f);
    // With the point gone the curve is the straight line again.
    EXPECT_NEAR(back[128], 128.0f / 255.0f, 1e-5f);
}

TEST_F(ToneCurve, TheSelectedRangeEndsTwoSamplesBeforeTheLast)
{
    curve.SetCurveData(Points({{0.0f, 0.0f}, {1.0f, 1.0f}}).data());
    EXPECT_EQ(curve.GetRangeStart(), 0);
    EXPECT_EQ(curve.GetRangeEnd(), N - 3);
    ToneCurveWidget* w = curve.Control();
    Mouse(w, QEvent::MouseButtonPress, w->ToWidget(0.9, 0.3));
    Mouse(w, QEvent::MouseButtonRelease, w->ToWidget(0.9, 0.3));
    // The click adds a point at 0.9, and the selected segment starts there instead of at 0.
    EXPECT_EQ(curve.GetRangeStart(), std::lround(0.9 * 255));
    EXPECT_EQ(curve.GetRangeEnd(), N - 3);
}

// The curve box in every look: a white sheet by day; under both night styles the window colour with nothing
// light in it, and the curve in a colour that reads there.
TEST_F(ToneCurve, TheBoxIsDarkAtNightAndTheCurveReadsInEveryLook)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        const QImage picture = curve.Control()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb sheet = picture.pixel(picture.width() / 4, picture.height() / 5) & 0xFFFFFF;  // above the line
        // Starts at 1, the contrast of two equal colours. The straight curve crosses the centre,
        // and the best of 5 by 5 pixels is taken because antialiasing may thin the colour of any
        // single one.
        double line = 1.0;
        for (int d = -2; d <= 2; ++d)
            for (int e = -2; e <= 2; ++e)
                line = std::max(line, AfxContrastRatio(picture.pixel(picture.width() / 2 + d, picture.height() / 2 + e), sheet));
        EXPECT_GE(line, AFX_GRAPH_MIN_CONTRAST) << "the curve";
        // Counts the pixels whose contrast with black is above 11. By day they must fill more than
        // half of the picture, at night less than a hundredth, which leaves room for the thin
        // curve and the frame.
        int light = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) light += AfxContrastRatio(picture.pixel(x, y), qRgb(0, 0, 0)) > 11.0;
        if (look.scheme < 0)
            EXPECT_GT(light, picture.width() * picture.height() / 2) << "the day's white sheet";
        else
            EXPECT_LT(light, picture.width() * picture.height() / 100) << "no light area at night";
    }
}
