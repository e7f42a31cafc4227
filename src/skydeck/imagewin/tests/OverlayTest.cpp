/*
 * Drives the image overlay tools (lines, tracker shapes, pen, text, PSF point picking and the
 * fixed pitch font) against fake documents and views. Each image tool test fills a small image
 * with one known value, sends client or image coordinates to a tool, then reads back raw pixels,
 * recorded repaint rectangles or list entries. Dialogs and message boxes are answered by
 * responders installed for the whole process, which the fixture clears after each test. The last
 * text and the registry font also outlive a tool object, so the text test sets both up itself.
 */
#include <gtest/gtest.h>

#include "CommonDialogs.h"
#include "DrawingTools.h"
#include "FixedPitchFont.h"
#include "ImageLine.h"
#include "ImageTracker.h"
#include "MsgBox.h"
#include "PsfPointList.h"
#include "Registry.h"
#include "ViewSiteFixture.h"

namespace {

// The image is centred in the view: (400 - 40) / 2 = 180 and (300 - 30) / 2 = 135. Client point
// (kLeft + 3, kTop + 4) therefore lies on pixel (3, 4).
constexpr int kLeft = 180, kTop = 135;  // a 40 x 30 image at zoom 1 in a 400 x 300 view

class OverlayTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Responders in the tests capture locals by reference, so one left installed would write
        // to variables that no longer exist when a later test opens a dialog.
        ReleaseCapture();
        AfxSetCommonDialogResponder(nullptr);
        AfxSetMessageBoxResponder(nullptr);
    }
};

TEST_F(OverlayTest, LineToolDrawsIntoTheImage)
{
    FakeDocument doc(40, 30, 0.0f);
    FakeView& view = doc.AddView(400, 300, 1);
    CImageLine line;
    line.StartLine(&view, kLeft + 3, kTop + 4);
    line.DrawLine(&doc, kLeft + 3, kTop + 4);  // a click: one pixel at the cell
    EXPECT_EQ(doc.image.GetPixelGrayRaw(3, 4, 0), 255.0f);
    EXPECT_EQ(doc.image.GetPixelGrayRaw(4, 4, 0), 0.0f);
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.undoKinds, std::vector<int>{UNDOBUF_COPY});
    ASSERT_EQ(view.rendered.size(), 1u);
    // Right and bottom are exclusive, so this rectangle is exactly the one pixel (3, 4).
    EXPECT_EQ(view.rendered[0], CRect(3, 4, 4, 5));
    EXPECT_EQ(line.GetState(), CImageLine::Finished);

    // A drag past the window's edge ends at the edge: the point is clamped into the client area first.
    FakeDocument wide(400, 30, 0.0f);
    FakeView& full = wide.AddView(200, 300, 1);  // the image is wider than the view
    CImageLine edge;
    edge.StartLine(&full, 10, kTop + 5);
    edge.TrackLine(900, kTop + 5);
    edge.EndLine();
    CPoint a, b;
    edge.GetPoints(&a, &b);
    CRect lastCell;
    // Client x runs from 0 to 199 here, so the drag to 900 must end on the image cell under 199.
    // Asking the geometry for that cell keeps the check independent of how the wide image is
    // scrolled.
    full.GetGeometry().ClientToImageCell(199, kTop + 5, &lastCell);
    EXPECT_EQ(b.x, lastCell.left);
    edge.ClearLine();
    EXPECT_EQ(edge.GetState(), CImageLine::None);
}

TEST_F(OverlayTest, ShapesFromTheTrackerRenderOneMorePixel)
{
    FakeDocument doc(40, 30, 0.0f);
    FakeView& view = doc.AddView(400, 300, 1);
    CImageTracker tracker;
    tracker.StartTrack(&view, kLeft + 5, kTop + 5);
    tracker.EndTrack(kLeft + 5, kTop + 9);  // width 1
    CDrawingTools tools;
    tools.DrawRectangle(&doc, tracker);
    for (int y = 5; y <= 9; ++y) EXPECT_EQ(doc.image.GetPixelGrayRaw(5, y, 0), 255.0f) << y;
    ASSERT_EQ(doc.renderedAll.size(), 1u);
    // The shape covers column 5 and rows 5 to 9, which exclusive edges would give as (5, 5, 6,
    // 10). The repaint goes one pixel further right and down.
    EXPECT_EQ(doc.renderedAll[0], CRect(5, 5, 7, 11));

    // Out of memory: the message, and the image untouched.
    FakeDocument poor(40, 30, 0.0f);
    poor.failUndo = true;
    CString shown;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        shown = call.text;
        return IDOK;
    });
    tools.DrawEllipse(&poor, tracker);
    EXPECT_FALSE(shown.IsEmpty());
    // Find returns 0 only when the message begins with this text; a missing text gives -1.
    EXPECT_EQ(shown.Find("メモリが不足"), 0);
    EXPECT_FALSE(poor.modified);
}

TEST_F(OverlayTest, PenStrokesShareOneUndo)
{
    FakeDocument doc(10, 10, 20.0f);
    CDrawingTools tools;
    tools.GetPen().InitUndo();
    tools.GetPen().SetType(CPrcPen::Background);
    tools.PenMove(&doc, CPoint(1, 1));  // no stroke yet
    EXPECT_EQ(tools.GetPen().GetUndoCount(), 0);
    tools.PenDown(&doc, CPoint(2, 2));
    tools.PenMove(&doc, CPoint(3, 2));
    tools.PenUp();
    tools.PenDown(&doc, CPoint(3, 2));
    tools.PenUp();
    EXPECT_EQ(doc.image.GetPixelGrayRaw(3, 2, 0), 0.0f);
    // Each painted point counts, even a repeated one: (2, 2), (3, 2) and (3, 2) again in the
    // second stroke.
    EXPECT_EQ(tools.GetPen().GetUndoCount(), 3);
    EXPECT_EQ(doc.renderedAll.back(), CRect(2, 1, 4, 3));
    tools.GetPen().Undo(&doc.image);
    // This pixel was painted twice. One Undo must bring back the 20 from before the first stroke,
    // not the 0 that the second stroke found.
    EXPECT_EQ(doc.image.GetPixelGrayRaw(3, 2, 0), 20.0f);
    EXPECT_EQ(doc.image.GetPixelGrayRaw(2, 2, 0), 20.0f);
}

TEST_F(OverlayTest, TextToolCancelAndEmptyText)
{
    // A font stored by an earlier run would otherwise reach the dialog in place of the default
    // checked below.
    CRegistry::DeleteSection(CRegistry::keyProduct, "Draw");
    FakeDocument doc(40, 30, 0.0f);
    CDrawingTools tools;
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) { return AfxCommonDialogAnswer{}; });
    tools.DrawText(&doc, CPoint(2, 2));
    EXPECT_EQ(doc.cancelled, 1);
    EXPECT_FALSE(doc.modified);

    LOGFONT seen{};
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        seen = call.font;
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.font = call.font;
        return a;
    });
    // With empty text the confirmed font is still stored and the document marked modified, but no
    // pixel changes.
    CDrawingTools::LastText().Empty();
    tools.DrawText(&doc, CPoint(2, 2));
    EXPECT_STREQ(seen.lfFaceName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(seen.lfHeight, 12);
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.image.GetPixelGrayRaw(2, 2, 0), 0.0f);
    LOGFONT stored{};
    EXPECT_TRUE(CRegistry::Read("Draw", "TextFont", CDrawingTools::DefaultTextFont(), &stored));

    CDrawingTools::LastText() = "A";
    doc.modified = FALSE;
    tools.DrawText(&doc, CPoint(2, 2));
    bool drawn = false;
    // Which pixels a glyph covers depends on the font, so one changed pixel anywhere is enough.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) drawn |= doc.image.GetPixelGrayRaw(x, y, 0) != 0.0f;
    EXPECT_TRUE(drawn);
}

TEST_F(OverlayTest, PsfListPicksAndClears)
{
    FakeDocument doc(40, 30, 0.0f);
    doc.image.SetPixelGrayRaw(10, 10, 200.0f, 0);
    FakeView& view = doc.AddView(400, 300, 1);
    CPsfPointList list;
    for (int i = 0; i < 2; ++i) {  // the same star twice
        list.StartPick(&view, kLeft + 8, kTop + 8);
        list.TrackPick(kLeft + 12, kTop + 12);
        list.EndPick(&doc.image, kLeft + 12, kTop + 12);
    }
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), CPoint(10, 10));
    // An index past the end yields (0, 0), which looks like a real point at the origin; callers
    // need GetCount to tell them apart.
    EXPECT_EQ(list.GetAt(5), CPoint(0, 0));

    list.Add(30, 20);
    list.Add(10, 30);  // as near to (10, 20) as the first star
    // Distances from (10, 20) are 10, 20 and 10 in list order. The earlier entry wins the tie, so
    // (10, 10) goes and (10, 30) stays.
    list.RemoveNearest(10, 20);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0), CPoint(30, 20));
    list.RemoveNearest(130, 20);  // exactly 100 pixels away: kept
    EXPECT_EQ(list.GetCount(), 2);
    // Now (30, 20) is 99 pixels away, just inside the limit, and nearer than (10, 30).
    list.RemoveNearest(129, 20);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), CPoint(10, 30));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(OverlayTest, FixedPitchFontKeepsTheWindowsSize)
{
    CRecordingWnd wnd;
    wnd.CreateRecorder();
    CFixedPitchFont font;
    ASSERT_TRUE(font.Create(&wnd));
    EXPECT_TRUE(font.IsOwned());
    LOGFONT lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfCharSet, 128);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x30);
    EXPECT_STREQ(lf.lfFaceName, "ＭＳ ゴシック");
    // Create also sets the font on the window, which must hand back this very object.
    EXPECT_EQ(wnd.GetFont(), &font);
    EXPECT_EQ(font.Create(nullptr), 0);
}

}  // namespace
