/*
 * Checks CViewGeometry as pure arithmetic, with no window: from client size, image size and zoom
 * index it derives the scroll bars, the visible image part, the destination rectangle and its
 * margins. Expected numbers are worked out by hand, apart from bar and frame sizes, which come
 * from the system. Zoom indices above 0 enlarge by whole cells, those below 0 shrink by whole
 * blocks, and index 0 shows two thirds.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "SystemMetrics.h"
#include "ViewGeometry.h"

namespace {

// Asked for at each call, so no system metric is read during static initialisation.
int BarW() { return GetSystemMetrics(SM_CXVSCROLL); }
int BarH() { return GetSystemMetrics(SM_CYHSCROLL); }

CViewGeometry Make(int width, int height, int clientW, int clientH, int zoom = 1)
{
    CViewGeometry g;
    g.SetClientSize(clientW, clientH);
    g.SetImageSize(width, height);
    // Zoom 1 is not set, so those tests also rely on a new CViewGeometry starting at index 1.
    if (zoom != 1) g.SetZoom(zoom);
    return g;
}

TEST(ViewGeometry, EveryZoomIndexCentresTheWholeImage)
{
    // block is the number of image pixels behind one display pixel, cell the display pixels of one
    // image pixel. Displayed sizes are cut, not rounded: at index -7, 300 / 16 = 18.75 gives 18
    // and 200 / 16 = 12.5 gives 12.
    struct Row {
        int index, block, cell, dispW, dispH;
    } rows[] = {
        {-9, 25, 1, 12, 8},   {-8, 20, 1, 15, 10},  {-7, 16, 1, 18, 12},  {-6, 12, 1, 25, 16},
        {-5, 8, 1, 37, 25},   {-4, 6, 1, 50, 33},   {-3, 4, 1, 75, 50},   {-2, 3, 1, 100, 66},
        {-1, 2, 1, 150, 100}, {0, 1, 1, 200, 133},  {1, 1, 1, 300, 200},  {2, 1, 2, 600, 400},
        {3, 1, 3, 900, 600},  {4, 1, 4, 1200, 800}, {5, 1, 5, 1500, 1000}, {6, 1, 6, 1800, 1200},
        {7, 1, 7, 2100, 1400}, {8, 1, 8, 2400, 1600}, {9, 1, 9, 2700, 1800}, {10, 1, 10, 3000, 2000},
    };
    for (const Row& r : rows) {
        // The client is larger than the biggest display, 3000 x 2000, so no scroll bar comes in.
        // Its odd size leaves a remainder that cannot be halved.
        CViewGeometry g = Make(300, 200, 4001, 3001, r.index);
        ASSERT_EQ(g.GetZoom(), r.index);
        EXPECT_EQ(CViewGeometry::BlockSize(r.index), r.block) << r.index;
        EXPECT_EQ(CViewGeometry::CellSize(r.index), r.cell) << r.index;
        EXPECT_FALSE(g.IsHorzBar());
        EXPECT_FALSE(g.IsVertBar());
        EXPECT_EQ(g.GetVisibleRect(), CRect(0, 0, 300, 200));
        // The odd pixel goes to the right and bottom: 4001 - 12 = 3989 leaves 1994 on the left and
        // 1995 on the right.
        const CRect dest((4001 - r.dispW) / 2, (3001 - r.dispH) / 2, (4001 - r.dispW) / 2 + r.dispW,
                         (3001 - r.dispH) / 2 + r.dispH);
        EXPECT_EQ(g.GetDestRect(), dest) << r.index;
        EXPECT_TRUE(g.IsCentred());
        // The image cell under the destination's top-left corner is pixel (0, 0), one block wide.
        CRect cell;
        EXPECT_TRUE(g.ClientToImageCell(dest.left, dest.top, &cell));
        EXPECT_EQ(cell, CRect(0, 0, r.block, r.block)) << r.index;
        EXPECT_TRUE(g.ImageToClientCell(0, 0, &cell));
        EXPECT_EQ(cell, CRect(dest.left, dest.top, dest.left + r.cell, dest.top + r.cell)) << r.index;
        // Margins fill exactly the client area around the destination.
        CRect left, right, top, bottom;
        ASSERT_TRUE(g.GetMarginLeft(&left) && g.GetMarginRight(&right) && g.GetMarginTop(&top) &&
                    g.GetMarginBottom(&bottom));
        EXPECT_EQ(left.Width() + r.dispW + right.Width(), 4001);
        EXPECT_EQ(top.Height() + r.dispH + bottom.Height(), 3001);
    }
    // An index below the range counts as the lowest one, -9, with blocks of 25.
    EXPECT_EQ(CViewGeometry::Factor(-20), 1.0 / 25);
}

TEST(ViewGeometry, ZoomLimitsAndTheTinyImageRule)
{
    CViewGeometry flat = Make(50, 1, 400, 400);
    EXPECT_EQ(flat.ZoomOut(), 0);  // index 0 would show it 0.67 pixel high
    EXPECT_EQ(flat.GetZoom(), 1);

    CViewGeometry small = Make(10, 10, 400, 400, -5);
    // From 1/8 to 1/12 the 10 pixels shrink to 0.83 display pixel, which is still taken; 1/16
    // would give 0.63, and the index stays at -6.
    EXPECT_EQ(small.ZoomOut(), 1);
    EXPECT_EQ(small.GetZoom(), -6);
    EXPECT_EQ(small.ZoomOut(), 0);
    EXPECT_EQ(small.GetZoom(), -6);

    CViewGeometry top = Make(100, 100, 400, 400, 10);
    // Cleared first, because a ZoomIn that succeeds sets it to 1; the 0 below shows that a refused
    // one leaves it alone.
    top.SetSizePending(0);
    EXPECT_EQ(top.ZoomIn(), 0);
    EXPECT_EQ(top.GetSizePending(), 0);
    // At 1/25 this image is still 400 pixels wide, so it is the end of the index range and not its
    // size that stops the zoom.
    CViewGeometry bottom = Make(10000, 10000, 400, 400, -9);
    EXPECT_EQ(bottom.ZoomOut(), 0);
    EXPECT_EQ(bottom.GetZoom(), -9);

    // The chosen index has the smallest block that is not less than m: 5 takes the block of 6, 10
    // that of 12 and 21 that of 25. For 1 the answer is full size, index 1, not index 0.
    struct Fit {
        int m, index;
    } fits[] = {{1, 1}, {2, -1}, {3, -2}, {4, -3}, {5, -4}, {8, -5}, {10, -6}, {16, -7}, {20, -8}, {21, -9}};
    for (const Fit& f : fits) EXPECT_EQ(CViewGeometry::FitIndex(f.m), f.index) << f.m;
}

TEST(ViewGeometry, ScrollBarsAppearAtTheExactWidth)
{
    CViewGeometry exact = Make(100, 50, 100, 200);
    EXPECT_FALSE(exact.IsHorzBar());
    CViewGeometry narrow = Make(100, 50, 99, 200);
    EXPECT_TRUE(narrow.IsHorzBar());
    EXPECT_FALSE(narrow.IsVertBar());
    // The image would fit in height, but the horizontal bar leaves only 49 rows for its 50, so the
    // second bar follows from the first.
    CViewGeometry both = Make(100, 50, 99, 50 + BarH() - 1);
    EXPECT_TRUE(both.IsHorzBar());
    EXPECT_TRUE(both.IsVertBar());
    // Only the vertical bar: it takes width, which then needs the horizontal bar too.
    CViewGeometry tall = Make(100, 300, 100 + BarW() - 1, 200);
    EXPECT_TRUE(tall.IsVertBar());
    EXPECT_TRUE(tall.IsHorzBar());
}

TEST(ViewGeometry, WholeCellsWhileScrollingAndTheLastColumn)
{
    CViewGeometry g = Make(200, 10, 100, 100, 3);
    ASSERT_TRUE(g.IsHorzBar());
    ASSERT_FALSE(g.IsVertBar());
    // 100 / 3 leaves a third of a cell, and that cut cell is drawn whole, so the destination
    // reaches 2 pixels past the client.
    EXPECT_EQ(g.GetDestRect().Width(), 102);  // 34 cells
    EXPECT_EQ(g.GetVisibleRect().Width(), 34);
    CRect margin;
    EXPECT_FALSE(g.GetMarginRight(&margin));

    // A position past the end is limited to the scroll maximum. There only whole cells are shown,
    // 33 * 3 = 99, so column 199 is fully visible and one pixel of margin remains.
    g.ScrollTo(0, 10000);
    EXPECT_EQ(g.GetVisibleRect().left, g.GetHorzScrollMax());
    EXPECT_EQ(g.GetVisibleRect().right, 200);
    EXPECT_EQ(g.GetDestRect().Width(), 99);  // 33 cells, the last column at the right edge
    ASSERT_TRUE(g.GetMarginRight(&margin));
    EXPECT_EQ(margin, CRect(99, 0, 100, 100 - BarH()));

    // Positions count image pixels, not display pixels: 40 makes column 40 the first one at zoom
    // 3.
    g.ScrollTo(0, 40);
    EXPECT_EQ(g.GetVisibleRect().left, 40);
    g.ScrollTo(0, -9);
    EXPECT_EQ(g.GetVisibleRect().left, 0);

    CViewGeometry one = Make(1000, 1000, 300, 300);
    // The first argument 1 selects the vertical direction, 0 the horizontal one.
    for (int pos : {0, 17, 500}) {
        one.ScrollTo(1, pos);
        EXPECT_EQ(one.GetVisibleRect().top, pos);
    }
    one.ScrollTo(1, 5000);
    EXPECT_EQ(one.GetVisibleRect().top, one.GetVertScrollMax());
    EXPECT_EQ(one.GetVisibleRect().bottom, 1000);
}

TEST(ViewGeometry, ZoomKeepsThePixelUnderTheAnchor)
{
    for (int start : {-3, 1, 2}) {
        CViewGeometry g = Make(2000, 1500, 400, 300, start);
        g.ScrollTo(0, 300);
        g.ScrollTo(1, 200);
        CRect before, after;
        ASSERT_TRUE(g.ClientToImageCell(120, 90, &before));
        ASSERT_EQ(g.ZoomIn(120, 90), 1);
        ASSERT_TRUE(g.ClientToImageCell(120, 90, &after));
        // Cells start on whole blocks, so the pixel under the anchor can be told only to one block
        // of the starting zoom: 4 pixels at index -3, 1 at the others.
        const int tolerance = CViewGeometry::BlockSize(start);
        EXPECT_LE(std::abs(after.left - before.left), tolerance) << start;
        EXPECT_LE(std::abs(after.top - before.top), tolerance) << start;
        EXPECT_EQ(g.GetSizePending(), 1);
    }
}

TEST(ViewGeometry, ClientPointsOfSubPixelPositions)
{
    CViewGeometry g = Make(10, 10, 200, 200, 4);  // destination starts at 80
    CPoint p;
    // Whole coordinates mean the middle of a pixel: 2 * 4 = 8 to the cell's start plus half a
    // cell, 2.
    ASSERT_TRUE(g.ImageToClientPoint(CfPoint(2.0, 3.0), &p));
    EXPECT_EQ(p, CPoint(80 + 8 + 2, 80 + 12 + 2));
    // 2.75 * 4 + 2 = 13 and 3.25 * 4 + 2 = 15, counted from the destination's corner.
    ASSERT_TRUE(g.ImageToClientPoint(CfPoint(2.75, 3.25), &p));
    EXPECT_EQ(p, CPoint(80 + 8 + 5, 80 + 12 + 3));
    // A value no result would give, to show that a failed call leaves the point untouched.
    p = CPoint(-7, -7);
    EXPECT_FALSE(g.ImageToClientPoint(CfPoint(500.0, 2.0), &p));
    EXPECT_EQ(p, CPoint(-7, -7));
    CRect cell;
    EXPECT_FALSE(g.ClientToImageCell(10, 10, &cell));  // in the margin, left of the image
    // Unlike the point above, the cell is filled in although the call returns FALSE: (10 - 80) / 4
    // = -17.5, cut towards zero, is -17.
    EXPECT_EQ(cell, CRect(-17, -17, -16, -16));
}

TEST(ViewGeometry, FrameFitting)
{
    CViewGeometry g = Make(200, 100, 50, 50);
    // The frame adds an edge and a border on both sides, and in height also the caption.
    const int extraW = 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFRAME));
    const int extraH = GetSystemMetrics(SM_CYCAPTION) + 2 * (GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYFRAME));
    const CRect frame(10, 10, 60, 60);
    CViewGeometry::FrameFit fit = g.FitFrame(CRect(0, 0, 1000, 1000), frame);
    EXPECT_EQ(fit.result, 1);
    EXPECT_TRUE(fit.resize);
    EXPECT_EQ(fit.size, CSize(200 + extraW, 100 + extraH));

    // Too high: the width grows by the bar and the frame reaches the MDI bottom.
    fit = g.FitFrame(CRect(0, 0, 1000, 80), frame);
    // result tells whether the whole image fits, resize whether a new frame size is offered, so 0
    // and TRUE go together here.
    EXPECT_EQ(fit.result, 0);
    EXPECT_TRUE(fit.resize);
    // The frame keeps its top at 10, which leaves 80 - 10 = 70 down to the bottom.
    EXPECT_EQ(fit.size, CSize(200 + extraW + BarW(), 70));

    // Too wide and too high: nothing fits, nothing is resized.
    fit = g.FitFrame(CRect(0, 0, 100, 80), frame);
    EXPECT_EQ(fit.result, 0);
    EXPECT_FALSE(fit.resize);
}

}  // namespace
