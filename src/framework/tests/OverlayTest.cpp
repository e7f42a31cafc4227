/*
 * Checks the outline dragged over a picture: which areas a drag marks for repainting, and which
 * pixels are left after painting. A tracker holds one rectangle, maps it into each added window
 * and reports the areas to repaint to an invalidator. The first test puts a recorder in the
 * invalidator's place; the second lets a real window repaint, filling its picture and then drawing
 * the overlays.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <map>
#include <vector>

#include "Dc.h"
#include "Overlay.h"
#include "Wnd.h"

namespace {

// A window that paints a grey picture and then the overlays, as a view does.
class CPictureWnd : public CWnd {
public:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        // The fill has to come first: it wipes the previous outline and would also cover a new one
        // drawn before it.
        dc.FillSolidRect(&r, RGB(90, 90, 90));
        AfxDrawOverlays(&dc, this);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPictureWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

bool Covers(const std::vector<CRect>& areas, const CRect& outline)
{
    // every pixel of the outline's border lies in one of the areas
    for (int x = outline.left; x < outline.right; ++x)
        for (int y : {outline.top, outline.bottom - 1}) {
            // Different pixels may be hit by different areas, so four thin strips pass as well as
            // one full rectangle.
            bool hit = false;
            for (const CRect& a : areas) hit = hit || a.PtInRect(CPoint(x, y));
            if (!hit) return false;
        }
    for (int y = outline.top; y < outline.bottom; ++y)
        for (int x : {outline.left, outline.right - 1}) {
            bool hit = false;
            for (const CRect& a : areas) hit = hit || a.PtInRect(CPoint(x, y));
            if (!hit) return false;
        }
    return true;
}

TEST(Overlay, DragInvalidatesOldAndNewOutlinesInEveryWindow)
{
    CWnd one, two;  // two views of one picture; the second shows it at twice the size
    ASSERT_TRUE(one.CreateEx(0, nullptr, "one", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(two.CreateEx(0, nullptr, "two", WS_OVERLAPPED, CRect(0, 0, 200, 200), nullptr, 0));
    COverlayTracker tracker;
    std::map<CWnd*, std::vector<CRect>> invalidated;
    tracker.SetInvalidator([&](CWnd* w, const CRect& r) { invalidated[w].push_back(r); });
    tracker.AddWindow(&one);
    // Doubles each edge, so the outline (10, 10, 30, 20) is (20, 20, 60, 40) in this window.
    tracker.AddWindow(&two, [](CWnd*, const CRect& r) { return CRect(r.left * 2, r.top * 2, r.right * 2, r.bottom * 2); });

    tracker.Begin(CPoint(10, 10));
    tracker.MoveTo(CPoint(30, 20));
    // Keeps just the areas of the next move, which must cover the old outline, to erase it, as
    // well as the new one.
    invalidated.clear();
    tracker.MoveTo(CPoint(40, 35));
    EXPECT_TRUE(Covers(invalidated[&one], CRect(10, 10, 30, 20)));
    EXPECT_TRUE(Covers(invalidated[&one], CRect(10, 10, 40, 35)));
    EXPECT_TRUE(Covers(invalidated[&two], CRect(20, 20, 60, 40)));
    EXPECT_TRUE(Covers(invalidated[&two], CRect(20, 20, 80, 70)));

    // dragging backwards normalises
    tracker.MoveTo(CPoint(5, 2));
    // From (10, 10) back to (5, 2) the outline is (5, 2, 10, 10); the area is one pixel larger on
    // each side.
    EXPECT_EQ(tracker.OutlineArea(&one), CRect(4, 1, 11, 11));

    invalidated.clear();
    // FALSE drops the outline at once, and its last place must still be repainted. The paint test
    // below passes TRUE, which keeps it until Hide.
    tracker.End(FALSE);
    EXPECT_FALSE(tracker.IsShown());
    EXPECT_TRUE(Covers(invalidated[&one], CRect(5, 2, 10, 10)));
    EXPECT_TRUE(tracker.OutlineArea(&one).IsRectEmpty());
    one.DestroyWindow();
    two.DestroyWindow();
}

TEST(Overlay, PaintShowsOnlyTheCurrentOutline)
{
    CPictureWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "pic", WS_OVERLAPPED, CRect(0, 0, 60, 60), nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    COverlayTracker tracker;
    tracker.AddWindow(&wnd);
    tracker.Begin(CPoint(10, 10));
    tracker.MoveTo(CPoint(40, 30));
    // Shrinks the outline, so the pixels it leaves behind have to return to grey.
    tracker.MoveTo(CPoint(20, 20));
    tracker.End(TRUE);
    wnd.UpdateWindow();
    const QImage shot = wnd.GetWidget()->grab().toImage();
    const QColor grey(90, 90, 90);
    EXPECT_NE(shot.pixelColor(10, 10), grey);  // corner of the finished outline
    // The outline is (10, 10, 20, 20) with bottom exclusive, so its lowest row is 19.
    EXPECT_NE(shot.pixelColor(15, 19), grey);  // its bottom edge (or a white gap)
    EXPECT_EQ(shot.pixelColor(15, 15), grey);  // inside stays the picture
    // (39, 29) was the far corner of the larger outline (10, 10, 40, 30), and (30, 10) lay on its
    // top edge.
    EXPECT_EQ(shot.pixelColor(39, 29), grey);  // the dragged-over outline is gone
    EXPECT_EQ(shot.pixelColor(30, 10), grey);
    tracker.Hide();
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.GetWidget()->grab().toImage().pixelColor(10, 10), grey);
    wnd.DestroyWindow();
}

}  // namespace
