/*
 * Drives CImageTracker with client coordinates, as a mouse would, against the fake document and
 * views of ViewSiteFixture.h, and checks the selection it gives back in image pixels. A selection
 * runs through StartTrack, Track and EndTrack; a finished one is hit-tested and then changed
 * through StartMoveResize, MoveResize and EndMoveResize. A drag takes the mouse capture, which is
 * state shared with the tests that follow. Right and bottom of the rectangles are exclusive.
 */
#include <gtest/gtest.h>

#include "ImageTracker.h"
#include "Keys.h"
#include "SystemMetrics.h"
#include "ViewSiteFixture.h"

namespace {

class TrackerTest : public ::testing::Test {
protected:
    // StartTrack takes the capture, and a failed ASSERT can leave a test in mid-drag, so it is
    // given back here before the next test looks at GetCapture.
    void TearDown() override { ReleaseCapture(); }
};

// A 40 x 30 image at zoom 1 in a 400 x 300 view: the destination starts at (180, 135).
constexpr int kLeft = 180, kTop = 135;

TEST_F(TrackerTest, ClickAndDragInImageCoordinates)
{
    FakeDocument doc(40, 30, 0.0f);
    FakeView& view = doc.AddView(400, 300, 1);
    CImageTracker t;
    t.StartTrack(&view, kLeft + 5, kTop + 6);
    EXPECT_EQ(t.GetState(), CImageTracker::Pressed);
    EXPECT_EQ(GetCapture(), view.GetViewWnd());
    EXPECT_EQ(t.EndTrack(kLeft + 6, kTop + 6), 1);  // within 2 pixels: a click
    CRect r;
    ASSERT_TRUE(t.GetRect(&r));
    // Press cell (5, 6) and release cell (6, 6) both belong to the selection, hence right 7 and
    // bottom 7.
    EXPECT_EQ(r, CRect(5, 6, 7, 7));
    EXPECT_EQ(GetCapture(), nullptr);

    t.StartTrack(&view, kLeft + 20, kTop + 20);
    t.Track(kLeft + 10, kTop + 25);
    EXPECT_EQ(t.GetState(), CImageTracker::Dragging);
    EXPECT_EQ(t.EndTrack(kLeft + 10, kTop + 25), 2);
    t.GetRect(&r);
    EXPECT_EQ(r, CRect(10, 20, 21, 26));  // the press cell stays inside

    // Past the image the far corner is clamped to its edges; a press outside starts nothing.
    t.StartTrack(&view, kLeft + 20, kTop + 20);
    t.EndTrack(kLeft + 500, kTop - 90);
    t.GetRect(&r);
    // x + 500 becomes the last column 39, so right is 40; y - 90 becomes row 0; the press cell
    // (20, 20) gives left 20 and bottom 21.
    EXPECT_EQ(r, CRect(20, 0, 40, 21));
    t.Reset();
    // (5, 5) lies in the margin, since the image starts at (180, 135).
    t.StartTrack(&view, 5, 5);
    EXPECT_EQ(t.GetState(), CImageTracker::None);
    EXPECT_FALSE(t.GetRect(&r));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackerTest, ReducedZoomCellsAreClippedToTheImage)
{
    FakeDocument doc(10, 10, 0.0f);
    FakeView& view = doc.AddView(400, 300, -3);  // 1/4: the image is 2 x 2 display pixels
    CImageTracker t;
    const CRect dest = view.GetGeometry().GetDestRect();
    t.StartTrack(&view, dest.left, dest.top);
    EXPECT_EQ(t.EndTrack(dest.left, dest.top), 1);
    CRect r;
    t.GetRect(&r);
    // One display pixel stands for a block of 4 x 4 image pixels, so a click selects that whole
    // block.
    EXPECT_EQ(r, CRect(0, 0, 4, 4));
    t.StartTrack(&view, dest.left + 2, dest.top + 2);  // the cell 8..12 reaches past the image
    t.EndTrack(dest.left, dest.top + 2);
    t.GetRect(&r);
    // Columns run from the release cell 0..4 to the press cell 8..12, cut to 10; rows hold only
    // the cell 8..12, cut to 8..10.
    EXPECT_EQ(r, CRect(0, 8, 10, 10));
}

TEST_F(TrackerTest, MovesAndResizesStayInsideTheImage)
{
    FakeDocument doc(40, 30, 0.0f);
    FakeView& view = doc.AddView(400, 300, 1);
    CImageTracker t;
    t.StartTrack(&view, kLeft + 10, kTop + 10);
    t.EndTrack(kLeft + 19, kTop + 14);  // (10, 10, 20, 15)
    int br = 0;
    ASSERT_EQ(t.HitTest(kLeft + 12, kTop + 12, br), CImageTracker::HitInside);
    t.StartMoveResize(kLeft + 12, kTop + 12);
    EXPECT_EQ(t.GetState(), CImageTracker::Dragging);
    CRect r;
    t.GetRect(&r);
    EXPECT_EQ(r, CRect(10, 10, 20, 15));
    t.MoveResize(CImageTracker::HitInside, kLeft + 39, kTop + 13, 0);  // 27 to the right: past the edge
    t.EndMoveResize();
    t.GetRect(&r);
    // A shift of (27, 1) would put left at 37 and right at 47. It stops at 30 and 40, which keeps
    // the size of 10 x 5 instead of cutting the rectangle.
    EXPECT_EQ(r, CRect(30, 11, 40, 16));
    EXPECT_EQ(t.GetState(), CImageTracker::Finished);

    // Resizing closer than 2 pixels to the opposite edge is ignored.
    t.StartMoveResize(kLeft + 35, kTop + 12);
    t.MoveResize(CImageTracker::HitLeft, kLeft + 38, kTop + 12, 0);
    t.GetRect(&r);
    EXPECT_EQ(r.left, 30);
    // The edge goes to the pointer's own pixel, not by the distance from the press at 35. Left 37
    // leaves a width of 3 and is taken, where 38 would have left 2.
    t.MoveResize(CImageTracker::HitLeft, kLeft + 37, kTop + 12, 0);
    t.GetRect(&r);
    EXPECT_EQ(r.left, 37);
    t.MoveResize(CImageTracker::HitTopLeft, kLeft + 20, kTop + 2, 1);  // bottom-right corner
    t.GetRect(&r);
    EXPECT_EQ(r, CRect(37, 11, 40, 16));  // right 20 is left of left + 2: ignored; bottom 2 likewise
    // The two axes are judged apart: right 39 would leave a width of 2, so it stays 40, while
    // bottom 25 is taken.
    t.MoveResize(CImageTracker::HitTopLeft, kLeft + 39, kTop + 25, 1);
    t.EndMoveResize();
    t.GetRect(&r);
    EXPECT_EQ(r, CRect(37, 11, 40, 25));
}

TEST_F(TrackerTest, HitCodesAroundTheOutline)
{
    FakeDocument doc(40, 30, 0.0f);
    FakeView& view = doc.AddView(400, 300, 1);
    CImageTracker t;
    t.StartTrack(&view, kLeft + 10, kTop + 10);
    t.EndTrack(kLeft + 29, kTop + 29);  // client (190, 145, 210, 165)
    const int d = std::max(GetSystemMetrics(SM_CXFRAME), 2);
    // Right 210 and bottom 165 are exclusive and so already the first pixels outside, while left
    // and top need the - 1. The bottom-right corner comes back as HitTopLeft with bottomRight 1,
    // the same pair that MoveResize takes.
    struct Case {
        int x, y, code, bottomRight;
    } cases[] = {
        {200, 150, CImageTracker::HitInside, 0},
        {200, 145 - 1, CImageTracker::HitTop, 0},
        {190 - 1, 155, CImageTracker::HitLeft, 0},
        {200, 165, CImageTracker::HitBottom, 0},
        {210, 155, CImageTracker::HitRight, 0},
        {190 - 1, 145 - 1, CImageTracker::HitTopLeft, 0},
        {210, 145 - 1, CImageTracker::HitTopRight, 0},
        {190 - 1, 165, CImageTracker::HitBottomLeft, 0},
        {210, 165, CImageTracker::HitTopLeft, 1},
        {190 - d - 5, 155, CImageTracker::HitOutside, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a HitTest which left it unset would show, also for a point outside.
        int br = -1;
        EXPECT_EQ(t.HitTest(c.x, c.y, br), c.code) << c.x << "," << c.y;
        EXPECT_EQ(br, c.bottomRight) << c.x << "," << c.y;
    }
}

TEST_F(TrackerTest, EveryViewRepaintsAtItsOwnZoom)
{
    FakeDocument doc(40, 30, 0.0f);
    FakeView& one = doc.AddView(400, 300, 1);
    FakeView& two = doc.AddView(400, 300, 2);
    CImageTracker t;
    t.StartTrack(&one, kLeft + 10, kTop + 10);
    t.Track(kLeft + 20, kTop + 20);
    ASSERT_FALSE(two.invalidated.empty());
    CRect inTwo;
    ASSERT_TRUE(t.GetClientRect(&two, &inTwo));
    // Columns 10 to 20 are 11 pixels, each 2 display pixels wide at zoom 2.
    EXPECT_EQ(inTwo.Width(), 2 * 11);
    // The last repaint of each view covers the new outline.
    CRect covered;
    // The intersection equals the outline only if the repainted rectangle contains all of it.
    covered.IntersectRect(&two.invalidated.back().first, &inTwo);
    EXPECT_EQ(covered, inTwo);
    t.EndTrack(kLeft + 20, kTop + 20);
    EXPECT_EQ(t.GetState(), CImageTracker::Finished);

    // Select All while a window holds the capture leaves the selection as it was.
    one.GetViewWnd()->SetCapture();
    t.SelectAll(&one);
    // The finished drag covers 11 x 11 of the 40 x 30 pixels, so a selection left alone is not the
    // whole image.
    EXPECT_FALSE(t.IsWholeImage());
    ReleaseCapture();
    t.SelectAll(&one);
    EXPECT_TRUE(t.IsWholeImage());
    t.Cancel();
    EXPECT_EQ(t.GetState(), CImageTracker::None);
}

}  // namespace
