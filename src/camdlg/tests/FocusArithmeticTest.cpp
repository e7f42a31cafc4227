#include <gtest/gtest.h>

#include "DlgCatImageMatching.h"
#include "DlgCcdFocusHistory.h"
#include "FocusArithmetic.h"
#include "FocusHistory.h"

TEST(FocusArithmetic, LevelSliderReachesAQuarterBeyondTheAutomaticLevels)
{
    EXPECT_DOUBLE_EQ(FocusPosToLevel(1000, 3000, 25), 1000);
    EXPECT_DOUBLE_EQ(FocusPosToLevel(1000, 3000, 125), 3000);
    EXPECT_DOUBLE_EQ(FocusPosToLevel(1000, 3000, 0), 500);
    EXPECT_DOUBLE_EQ(FocusPosToLevel(1000, 3000, 150), 3500);
    EXPECT_EQ(FocusLevelToPos(1000, 3000, 2000), 75);
    EXPECT_EQ(FocusLevelToPos(1000, 3000, 3000), 125);
    // A flat frame: every position is that level, every level the middle, nothing divides by zero.
    EXPECT_DOUBLE_EQ(FocusPosToLevel(256, 256, 0), 256);
    EXPECT_DOUBLE_EQ(FocusPosToLevel(256, 256, 150), 256);
    EXPECT_EQ(FocusLevelToPos(256, 256, 256), 75);
    EXPECT_EQ(FocusLevelToPos(256, 256, 9999), 75);
    EXPECT_DOUBLE_EQ(FocusPlaneLevelMin(256, 256, 10, 20, 300), 10);
    EXPECT_DOUBLE_EQ(FocusPlaneLevelMax(256, 256, 10, 20, 300), 20);
    // Another plane follows plane 0 on its own span.
    EXPECT_DOUBLE_EQ(FocusPlaneLevelMin(0, 100, 0, 50, 10), 5);
    EXPECT_DOUBLE_EQ(FocusPlaneLevelMax(0, 100, 0, 50, 120), 60);
}

TEST(FocusArithmetic, MirrorPanAndButtonRotation)
{
    EXPECT_EQ(FlipRectInImage(CRect(10, 5, 40, 25), 100), CRect(60, 5, 90, 25));
    EXPECT_EQ(FlipRectInImage(FlipRectInImage(CRect(3, 0, 7, 9), 64), 64), CRect(3, 0, 7, 9));
    struct Pan {
        int pos, delta, max, want;
    };
    for (const Pan& p : {Pan{10, 5, 100, 15}, Pan{10, -50, 100, 0}, Pan{90, 50, 100, 100}, Pan{0, 5, -3, 0}})
        EXPECT_EQ(FocusPanScroll(p.pos, p.delta, p.max), p.want) << p.pos << " " << p.delta;
    // Roll 90: north (above the centre) goes to the right of the centre, where west is drawn at roll 0.
    const CPoint centre(100, 100), north(100, 66), west(134, 100);
    EXPECT_EQ(FocusRotatePoint(north, centre, 90.0), west);
    EXPECT_EQ(FocusRotatePoint(north, centre, 0.0), north);
    EXPECT_EQ(FocusRotatePoint(north, centre, 360.0), north);
}

TEST(FocusArithmetic, PolarReticleGeometry)
{
    EXPECT_EQ(PolePix(2.5), 3);
    EXPECT_EQ(PolePix(-2.5), -3);
    EXPECT_EQ(PolePix(-2.6), -3);
    EXPECT_EQ(PolePix(0.0), 0);
    const CPoint c(300, 200);
    EXPECT_EQ(PolePoint(c, 50, 0), CPoint(300, 250)) << "hour angle 0 is straight below";
    EXPECT_EQ(PolePoint(c, 50, 90), CPoint(350, 200)) << "90 degrees is to the right";
    EXPECT_EQ(PoleQuadrant(30), 0);
    EXPECT_EQ(PoleQuadrant(359.9), 3);
    EXPECT_EQ(PoleQuadrant(-10), 3);
    // Hour angle 30 with zoom: the centre moves up and left by 0.85 x min(half width, half height - line).
    const int f = static_cast<int>(std::min(300, 200 - 16) * 0.85);
    EXPECT_EQ(PoleZoomCentre(c, PoleQuadrant(30), 16), CPoint(300 - f, 200 - f));
    EXPECT_EQ(PoleZoomCentre(c, 2, 16), CPoint(300 + f, 200 + f));
    EXPECT_NEAR(PoleBaseScale(600, 400, 16), 368.0 / 120.0, 1e-12);
}

TEST(FocusHistoryStore, RingWrapsAndBoundsOnlyWiden)
{
    CFocusHistory h;
    EXPECT_EQ(h.GetDataSize(), 0);
    for (int i = 1; i <= 256; ++i) EXPECT_TRUE(h.Add(i));
    EXPECT_EQ(h.GetDataSize(), 255) << "the 256th value drops the oldest";
    EXPECT_EQ(h.GetAt(0), 2);
    EXPECT_EQ(h.GetAt(254), 256);
    EXPECT_EQ(h.GetAt(255), h.GetAt(0)) << "out of range gives the head slot";
    EXPECT_EQ(h.GetMinOfMax(), 1) << "a value that dropped out still bounds the scale";
    EXPECT_EQ(h.GetMaxOfMax(), 256);
    h.Clear();
    EXPECT_EQ(h.GetDataSize(), 0);
    h.Add(-40);
    EXPECT_EQ(h.GetMinOfMax(), -40);
    EXPECT_EQ(h.GetMaxOfMax(), -40) << "the first value after clearing sets both bounds afresh";
    h.SetArraySize(0);
    EXPECT_FALSE(h.Add(5));
    EXPECT_EQ(h.GetDataSize(), 0);
}

TEST(FocusHistoryStore, GraphScale)
{
    // Values 100..200 span 120 units over the height: the minimum 10 units above the bottom.
    EXPECT_EQ(CDlgCcdFocusHistory::ValueToY(100, 100, 200, 120), 110);
    EXPECT_EQ(CDlgCcdFocusHistory::ValueToY(200, 100, 200, 120), 10);
    EXPECT_EQ(CDlgCcdFocusHistory::ValueToY(150, 100, 200, 120), 60);
    // All values equal: mid height.
    EXPECT_EQ(CDlgCcdFocusHistory::ValueToY(777, 777, 777, 80), 40);
}

TEST(MatchingPositions, SplitsSignWholeAndMinutesRoundedAsShown)
{
    struct DecCase {
        double degrees;
        const char* whole;
        double minutes;
    };
    // Minutes to 0.1: a rounding up to 60 goes to the degrees; a value that rounds to nothing has no sign.
    for (const DecCase& c : {DecCase{-0.5, "-0", 30.0}, DecCase{89.25, "+89", 15.0}, DecCase{-5.6337, "-5", 38.0},
                             DecCase{4.99999, "+5", 0.0}, DecCase{-4.99999, "-5", 0.0}, DecCase{-0.0001, "+0", 0.0}}) {
        CString d;
        double m = -1;
        MatchingSplitDec(c.degrees, &d, &m);
        EXPECT_EQ(d.str(), c.whole) << c.degrees;
        EXPECT_DOUBLE_EQ(m, c.minutes) << c.degrees;
    }
    struct RaCase {
        double hours;
        int whole;
        double minutes;
    };
    // Minutes to 0.01; 24 h wraps to 0 h.
    for (const RaCase& c : {RaCase{5.75, 5, 45.0}, RaCase{5.0879111, 5, 5.27}, RaCase{5.99999, 6, 0.0},
                            RaCase{23.99999, 0, 0.0}, RaCase{-1.0, 23, 0.0}}) {
        int h = -1;
        double m = -1;
        MatchingSplitRa(c.hours, &h, &m);
        EXPECT_EQ(h, c.whole) << c.hours;
        EXPECT_DOUBLE_EQ(m, c.minutes) << c.hours;
    }
}
