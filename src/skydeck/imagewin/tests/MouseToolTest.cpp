// The image view's mouse tools driven through the view's mouse messages: tool commands, drags and their
// results, the status line, moving the selection, cursors and their hot spots, context menus, and the
// clicks of the photometry and pixel-information tools reaching their windows.
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "DlgMeasure.h"
#include "ImageWindowFixture.h"
#include "Keys.h"
#include "Menu.h"
#include "PhotometryFixture.h"
#include "PhotometryManager.h"
#include "PixelInfoManager.h"
#include "VelMessages.h"

namespace {

class MouseTools : public ImageWindowTest {
protected:
    void SetUp() override
    {
        ImageWindowTest::SetUp();
        // A sky of 100 with a star at (20, 15); display levels 100 .. 300.
        const TestStar star{20, 15, 4000.0, 1.0};
        doc = Open(WriteFits("stars.fts", 60, 40, [&](int x, int y) { return 100.0 + PixelShare(x, y, star); }));
        ASSERT_NE(doc, nullptr);
        doc->GetImage()->CImage::SetLevel(0, 100.0, 300.0);
        view = ViewOf(doc);
        SizeView(view, 200, 150);
        ASSERT_EQ(view->GetGeometry().GetZoom(), 1);
    }
    void TearDown() override
    {
        AfxTestClearKeyStates();
        AfxSetPopupMenuResponder({});
        ImageWindowTest::TearDown();
    }

    // The client point that shows image pixel (x, y).
    CPoint At(int x, int y)
    {
        CRect cell;
        EXPECT_TRUE(view->GetGeometry().ImageToClientCell(x, y, &cell)) << x << "," << y;
        return cell.TopLeft();
    }
    void Tool(UINT command) { main->SendMessage(WM_COMMAND, command); }
    void Send(UINT message, CPoint p, UINT flags = 0) { view->SendMessage(message, flags, MAKELPARAM(p.x, p.y)); }
    void Drag(CPoint from, CPoint to, UINT flags = 0)
    {
        Send(WM_LBUTTONDOWN, from, flags | MK_LBUTTON);
        Send(WM_MOUSEMOVE, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2), flags | MK_LBUTTON);
        Send(WM_MOUSEMOVE, to, flags | MK_LBUTTON);
        Send(WM_LBUTTONUP, to, flags);
    }
    void Click(CPoint p, UINT flags = 0)
    {
        Send(WM_LBUTTONDOWN, p, flags | MK_LBUTTON);
        Send(WM_LBUTTONUP, p, flags);
    }
    CString Pane(int pane) { return shell.panes[pane]; }
    float Pixel(int x, int y) { return doc->GetImage()->GetPixelGrayRaw(x, y, 0); }
    // A right click that records the popup it opens, choosing the item choose (0: none).
    std::vector<AfxPopupMenuCall::Entry> RightClick(CPoint p, UINT choose = 0)
    {
        std::vector<AfxPopupMenuCall::Entry> entries;
        AfxSetPopupMenuResponder([&](const AfxPopupMenuCall& call) {
            entries = call.entries;
            return choose;
        });
        Send(WM_RBUTTONUP, p);
        AfxSetPopupMenuResponder({});
        return entries;
    }
    static const AfxPopupMenuCall::Entry* Item(const std::vector<AfxPopupMenuCall::Entry>& entries, UINT id)
    {
        for (const auto& e : entries)
            if (e.id == id) return &e;
        return nullptr;
    }

    CVelimgDoc* doc = nullptr;
    CVelimgView* view = nullptr;
};

TEST_F(MouseTools, CommandsChooseTheToolShowItsHintAndCheckOnlyItsItem)
{
    for (int tool = 0; tool < CVelimgView::kTools; ++tool) {
        if (tool == 11) continue;  // photometry needs its window; below
        Tool(CVelimgView::ToolCommand(tool));
        EXPECT_EQ(shell.GetCurrentTool(), tool);
        EXPECT_EQ(Pane(0), ImageWinString(CVelimgView::ToolHint(tool))) << tool;
        EXPECT_FALSE(Pane(0).IsEmpty()) << tool;
        for (int other : {0, 9, 13}) {
            CCmdUI ui;
            ui.m_nID = CVelimgView::ToolCommand(other);
            ui.DoUpdate(main, TRUE);
            EXPECT_EQ(ui.m_nCheck, other == tool ? 1 : 0) << tool << " " << other;
        }
    }
    // Choosing photometry brings up the photometry window for this image.
    CPhotometryManager photometry;
    photometry.Create(main);
    shell.photometry = &photometry;
    Tool(ID_TOOL_PHOTOMETRY);
    EXPECT_EQ(shell.GetCurrentTool(), 11);
    EXPECT_TRUE(photometry.GetWindow().IsWindowVisible());
    EXPECT_EQ(photometry.GetWindow().m_pTargetDoc, doc);
    shell.photometry = nullptr;
}

TEST_F(MouseTools, PixelUnderTheMouseGoesToTheStatusLine)
{
    Tool(ID_TOOL_SELECT);
    doc->GetImage()->SetPixelGrayRaw(5, 6, 150.25f, 0);
    Send(WM_MOUSEMOVE, At(5, 6));
    EXPECT_EQ(Pane(3), CString("(5, 6) 150(64)"));
    // Off the picture (the grey margin around the image) the pane is emptied.
    Send(WM_MOUSEMOVE, CPoint(1, 1));
    EXPECT_EQ(Pane(3), CString());

    // Reduced to 1/2 a cell of 2 x 2 pixels shows its top-left middle pixel; a colour image shows all planes.
    auto* colour = new CVelImage(-32, 60, 40, 3, 1.0, 0.0, 1, nullptr, nullptr);
    for (int plane = 0; plane < 3; ++plane) {
        colour->SetPixelGrayRaw(10, 8, 50.0f * (plane + 1), plane);
        colour->CImage::SetLevel(plane, 0.0, 255.0);
    }
    view->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(colour));
    doc->UpdateAllViews(nullptr);
    view->SendMessage(WM_COMMAND, ID_VIEW_ZOOM50);
    view->LayoutClient();
    Send(WM_MOUSEMOVE, At(10, 8));
    EXPECT_EQ(Pane(3), CString("(10, 8) R:50(50) G:100(100) B:150(150), RGB:90.750000"));
}

TEST_F(MouseTools, DragsOfTheDrawingAndMeasuringTools)
{
    const COLORREF white = RGB(255, 255, 255);
    shell.background = 0;
    CRegistry::Write("Color", "Foreground", white);
    CDlgMeasure measure;
    ASSERT_TRUE(measure.Create(main));
    shell.measure = &measure;

    struct Case {
        UINT command;
        CPoint from, to;
        std::function<void()> check;
    };
    const Case cases[] = {
        {ID_TOOL_LINE, {2, 30}, {12, 30}, [&] {
             for (int x : {2, 7, 12}) EXPECT_GT(Pixel(x, 30), 250.0f) << x;
             EXPECT_TRUE(doc->IsModified());
         }},
        {ID_TOOL_RECTANGLE, {40, 20}, {50, 30}, [&] {
             EXPECT_GT(Pixel(40, 25), 250.0f);
             EXPECT_GT(Pixel(50, 20), 250.0f);
             EXPECT_LT(Pixel(45, 25), 101.0f);  // an outline, the fill is off
             EXPECT_EQ(doc->m_RectTracker.GetState(), CImageTracker::None);
         }},
        {ID_TOOL_CIRCLE, {40, 2}, {50, 12}, [&] {
             EXPECT_GT(Pixel(45, 2), 250.0f);
             EXPECT_LT(Pixel(40, 2), 101.0f);  // the corner lies outside the circle
             EXPECT_EQ(doc->m_CircleTracker.GetState(), CImageTracker::None);
         }},
        {ID_TOOL_GRAPH2D, {3, 3}, {13, 8}, [&] {
             EXPECT_EQ(doc->m_ptGraph2D[0], CPoint(3, 3));
             EXPECT_EQ(doc->m_ptGraph2D[1], CPoint(13, 8));
             EXPECT_EQ(doc->m_Graph2DLine.GetState(), CImageLine::Finished);
         }},
        {ID_TOOL_GRAPH3D, {10, 10}, {30, 20}, [&] {
             CRect r;
             ASSERT_TRUE(doc->m_Graph3DTracker.GetRect(&r));
             EXPECT_EQ(r, CRect(10, 10, 31, 21));
         }},
        {ID_TOOL_MEASURE, {0, 0}, {30, 40 - 1}, [&] {
             EXPECT_TRUE(measure.IsShownFor(doc));
             EXPECT_EQ(doc->m_MeasureLine.GetState(), CImageLine::Finished);
         }},
        {ID_TOOL_PSF, {15, 10}, {25, 20}, [&] {
             ASSERT_EQ(doc->m_PsfList.GetCount(), 1);
             EXPECT_EQ(doc->m_PsfList.GetAt(0), CPoint(20, 15));
         }},
        // Last: the drawing tools draw only inside a selection.
        {ID_TOOL_SELECT, {30, 5}, {40, 12}, [&] {
             CRect r;
             ASSERT_TRUE(doc->m_Tracker.GetRect(&r));
             EXPECT_EQ(r, CRect(30, 5, 41, 13));
             EXPECT_EQ(doc->m_Tracker.GetState(), CImageTracker::Finished);
             ASSERT_FALSE(shell.reported.empty());
             EXPECT_EQ(shell.reported.back(), r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Tool(c.command);
        const CString hint = Pane(0);
        Drag(At(c.from.x, c.from.y), At(c.to.x, c.to.y));
        c.check();
        // The last move showed the pixel at its end; the hint stayed.
        CString expected;
        expected.Format("(%d, %d) ", c.to.x, c.to.y);
        EXPECT_EQ(Pane(3).Left(expected.GetLength()), expected);
        EXPECT_EQ(Pane(0), hint);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    shell.measure = nullptr;
    measure.DestroyWindow();
}

TEST_F(MouseTools, ClicksOfTheSelectZoomAndReferencePointTools)
{
    // A click with the select tool removes the selection, and the exposure dialogs hear of no selection.
    Tool(ID_TOOL_SELECT);
    Drag(At(10, 10), At(20, 20));
    ASSERT_EQ(doc->m_Tracker.GetState(), CImageTracker::Finished);
    shell.reported.clear();
    Click(At(45, 35));
    EXPECT_EQ(doc->m_Tracker.GetState(), CImageTracker::None);
    ASSERT_EQ(shell.reported.size(), 1u);
    EXPECT_TRUE(shell.reported[0].IsRectEmpty());

    // Zoom in at the click, out with Shift held; the frame keeps its size.
    Tool(ID_TOOL_ZOOM);
    Click(At(20, 15));
    EXPECT_EQ(view->GetGeometry().GetZoom(), 2);
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    Click(At(20, 15));
    AfxTestSetKeyState(VK_SHIFT, FALSE);
    EXPECT_EQ(view->GetGeometry().GetZoom(), 1);

    // A drag over the star sets the first reference point at its centre of light; with Shift the second.
    Tool(ID_TOOL_REFPOINT);
    CVelImage* image = doc->GetImage();
    image->InitStdPt();
    Drag(At(15, 10), At(25, 20));
    ASSERT_TRUE(image->IsValidStdPt(0));
    EXPECT_NEAR(image->GetStdPt(0).x, 20.0, 0.5);
    EXPECT_NEAR(image->GetStdPt(0).y, 15.0, 0.5);
    EXPECT_FALSE(image->IsValidStdPt(1));
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    Drag(At(15, 10), At(25, 20), MK_SHIFT);
    AfxTestSetKeyState(VK_SHIFT, FALSE);
    EXPECT_TRUE(image->IsValidStdPt(1));
    // A click only cancels.
    image->InitStdPt();
    Click(At(20, 15));
    EXPECT_FALSE(image->IsValidStdPt(0));
    EXPECT_EQ(doc->m_StdPtTracker.GetState(), CImageTracker::None);
}

TEST_F(MouseTools, TheSelectionMovesByItsInsideAndResizesByItsEdges)
{
    Tool(ID_TOOL_PIXELINFO);  // any tool: the selection's frame takes the mouse first
    doc->m_Tracker.StartTrack(view, At(10, 10).x, At(10, 10).y);
    doc->m_Tracker.Track(At(19, 29).x, At(19, 29).y);
    doc->m_Tracker.EndTrack(At(19, 29).x, At(19, 29).y);
    ASSERT_EQ(doc->m_Tracker.GetState(), CImageTracker::Finished);
    shell.panes.clear();

    Send(WM_LBUTTONDOWN, At(15, 20), MK_LBUTTON);
    EXPECT_TRUE(view->IsMovingSelection());
    Send(WM_MOUSEMOVE, At(20, 22), MK_LBUTTON);
    // Pane 3 shows the moving rectangle's middle and size, not the pixel.
    EXPECT_EQ(Pane(3), CString("(20, 22) 10 x 20"));
    Send(WM_LBUTTONUP, At(20, 22));
    EXPECT_FALSE(view->IsMovingSelection());
    CRect r;
    ASSERT_TRUE(doc->m_Tracker.GetRect(&r));
    EXPECT_EQ(r, CRect(15, 12, 25, 32));
    EXPECT_EQ(doc->m_Tracker.GetState(), CImageTracker::Finished);
    ASSERT_FALSE(shell.reported.empty());
    EXPECT_EQ(shell.reported.back(), r);

    // The right edge follows the mouse; the pixel tool never saw the press.
    Send(WM_LBUTTONDOWN, At(25, 22), MK_LBUTTON);
    Send(WM_MOUSEMOVE, At(35, 22), MK_LBUTTON);
    Send(WM_LBUTTONUP, At(35, 22));
    ASSERT_TRUE(doc->m_Tracker.GetRect(&r));
    EXPECT_EQ(r, CRect(15, 12, 35, 32)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(doc->m_nPixelInfoKind, 0);
}

// The cursor the view's widget shows after the mouse moved to client point p (as the window system moves it).
QCursor CursorAt(CVelimgView* view, CPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QWidget* w = view->GetWidget();
    const QPointF local(p.x, p.y);
    QCursor::setPos(w->mapToGlobal(local).toPoint());
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, keys);
    QCoreApplication::sendEvent(w, &move);
    return w->cursor();
}

TEST_F(MouseTools, EveryToolShowsItsOwnCursorAtItsHotSpot)
{
    // Hot spots as the resource lists them.
    std::map<int, QPoint> spots;
    QFile list(":/res/imagewin/cursors.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    while (!list.atEnd()) {
        const QList<QByteArray> f = list.readLine().trimmed().split('\t');
        if (f.size() == 3) spots[f[0].toInt()] = QPoint(f[1].toInt(), f[2].toInt());
    }
    const struct {
        UINT command;
        int cursor;
        Qt::KeyboardModifiers keys;
    } cases[] = {
        {ID_TOOL_SELECT, 1050, Qt::NoModifier},  {ID_TOOL_ZOOM, 1066, Qt::NoModifier},
        {ID_TOOL_ZOOM, 1065, Qt::ShiftModifier}, {ID_TOOL_TEXT, 1063, Qt::NoModifier},
        {ID_TOOL_LINE, 1055, Qt::NoModifier},    {ID_TOOL_CIRCLE, 1052, Qt::NoModifier},
        {ID_TOOL_RECTANGLE, 1061, Qt::NoModifier}, {ID_TOOL_GRAPH2D, 1053, Qt::NoModifier},
        {ID_TOOL_GRAPH3D, 1054, Qt::NoModifier}, {ID_TOOL_REFPOINT, 1059, Qt::NoModifier},
        {ID_TOOL_PIXELINFO, 1062, Qt::NoModifier}, {ID_TOOL_MEASURE, 1056, Qt::NoModifier},
        {ID_TOOL_PEN, 1057, Qt::NoModifier},     {ID_TOOL_PSF, 1060, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        Tool(c.command);
        AfxTestSetKeyState(VK_SHIFT, c.keys & Qt::ShiftModifier ? TRUE : FALSE);
        const QCursor cursor = CursorAt(view, At(30, 20), c.keys);
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        ASSERT_TRUE(spots.count(c.cursor));
        EXPECT_EQ(cursor.hotSpot(), spots[c.cursor]);
        const QImage expected(QString(":/res/imagewin/cursors/%1.png").arg(c.cursor));
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
        EXPECT_FALSE(expected.isNull());
    }
    AfxTestSetKeyState(VK_SHIFT, FALSE);

    // Over a finished selection its move and size cursors win over the tool's.
    Tool(ID_TOOL_SELECT);
    doc->m_Tracker.SelectAll(view);
    EXPECT_EQ(CursorAt(view, At(30, 20)).shape(), Qt::SizeAllCursor);
    doc->m_Tracker.Cancel();
    EXPECT_EQ(CursorAt(view, At(30, 20)).shape(), Qt::BitmapCursor);

    // A tool value beyond the last tool leaves cursor and hint alone.
    shell.SetCurrentTool(14);
    shell.panes.clear();
    CursorAt(view, At(10, 10));
    Send(WM_LBUTTONDOWN, At(10, 10), MK_LBUTTON);
    Send(WM_LBUTTONUP, At(10, 10));
    EXPECT_TRUE(shell.panes.empty());
}

TEST_F(MouseTools, ContextMenusOfTheToolsWithTheirItemStates)
{
    const struct {
        UINT command;
        const char* first;
    } menus[] = {{ID_TOOL_SELECT, "ﾌｧｲﾙ(&F)"}, {ID_TOOL_ZOOM, "拡大(&I)"},     {ID_TOOL_TEXT, "前景色の設定"},
                 {ID_TOOL_LINE, "前景色の設定"}, {ID_TOOL_CIRCLE, "塗りつぶし"}, {ID_TOOL_GRAPH2D, "ｶｰｿﾙ"},
                 {ID_TOOL_REFPOINT, "ｸﾘｱ"},       {ID_TOOL_PIXELINFO, "ﾋｽﾄｸﾞﾗﾑ・ﾏｰｸ1に設定"},
                 {ID_TOOL_PEN, "前景色"},         {ID_TOOL_PSF, "すべてｸﾘｱ"}};
    for (const auto& m : menus) {
        Tool(m.command);
        const auto entries = RightClick(At(30, 20));
        ASSERT_FALSE(entries.empty()) << m.first;
        EXPECT_EQ(entries.front().text, CString(m.first));
        // The tool popup ticks the current tool.
        const auto* current = Item(entries, m.command);
        if (current) {
            EXPECT_TRUE(current->checked) << m.first;
        }
    }

    // Reference points: Clear is enabled only while a point exists, and clears them.
    Tool(ID_TOOL_REFPOINT);
    doc->GetImage()->InitStdPt();
    EXPECT_FALSE(Item(RightClick(At(30, 20)), ID_REFPOINT_CLEAR)->enabled);
    doc->GetImage()->SetStdPt(1, CfPoint(5, 5));
    EXPECT_TRUE(Item(RightClick(At(30, 20)), ID_REFPOINT_CLEAR)->enabled);
    RightClick(At(30, 20), ID_REFPOINT_CLEAR);
    EXPECT_FALSE(doc->GetImage()->IsValidStdPt(1));

    // PSF stars: the clear items need stars; "1個ｸﾘｱ" removes the one nearest the right click.
    Tool(ID_TOOL_PSF);
    auto entries = RightClick(At(30, 20));
    EXPECT_FALSE(Item(entries, ID_PSF_CLEARALL)->enabled);
    EXPECT_FALSE(Item(entries, ID_PSF_CLEARONE)->enabled);
    doc->m_PsfList.Add(10, 10);
    doc->m_PsfList.Add(50, 30);
    RightClick(At(48, 29), ID_PSF_CLEARONE);
    ASSERT_EQ(doc->m_PsfList.GetCount(), 1);
    EXPECT_EQ(doc->m_PsfList.GetAt(0), CPoint(10, 10));
    RightClick(At(1, 1), ID_PSF_CLEARALL);
    EXPECT_EQ(doc->m_PsfList.GetCount(), 0);

    // Shapes: the fill item toggles and ticks; the pen: its kind is ticked and chosen.
    Tool(ID_TOOL_RECTANGLE);
    EXPECT_FALSE(Item(RightClick(At(30, 20)), ID_SHAPE_FILL)->checked);
    RightClick(At(30, 20), ID_SHAPE_FILL);
    EXPECT_EQ(doc->m_Tools.GetShape().GetFill(), 1);
    EXPECT_TRUE(Item(RightClick(At(30, 20)), ID_SHAPE_FILL)->checked);
    Tool(ID_TOOL_PEN);
    EXPECT_TRUE(Item(RightClick(At(30, 20)), ID_PEN_FOREGROUND)->checked);
    RightClick(At(30, 20), ID_PEN_FOREGROUND + 2);
    EXPECT_EQ(doc->m_Tools.GetPen().GetType(), 2);
    EXPECT_TRUE(Item(RightClick(At(30, 20)), ID_PEN_FOREGROUND + 2)->checked);

    // Choosing a tool from the popup makes it current.
    RightClick(At(30, 20), ID_TOOL_MEASURE);
    EXPECT_EQ(shell.GetCurrentTool(), 10);
}

TEST_F(MouseTools, APhotometryClickReachesThePhotometryWindow)
{
    CPhotometryManager photometry;
    photometry.Create(main);
    shell.photometry = &photometry;
    photometry.GetTarget().SetSettings(0, 5, 10, 2, 0, 3);
    Tool(ID_TOOL_PHOTOMETRY);
    ASSERT_TRUE(photometry.GetWindow().IsWindowVisible());
    photometry.GetWindow().m_nKind = CDlgPhotometry::KindTarget;

    // Outside the image nothing is measured.
    Click(CPoint(1, 1));
    EXPECT_EQ(photometry.GetTarget().GetApertureCount(), 0);
    Click(At(20, 15));
    EXPECT_EQ(photometry.GetTarget().GetApertureCount(), 2);
    CString target;
    photometry.GetWindow().GetDlgItemText(11119, target);
    EXPECT_EQ(target.Left(18), CString(" (  20.0,   15.0) "));
    EXPECT_TRUE(boxes.empty());
    // The view draws the aperture in the target colour around the star.
    const QImage picture = view->GetWidget()->grab().toImage();
    const CPoint centre = At(20, 15);
    bool marked = false;
    for (int dx = -7; dx <= 7; ++dx) marked = marked || picture.pixel(centre.x + dx, centre.y) == qRgb(255, 0, 192);
    EXPECT_TRUE(marked);
    // The photometry tool's right click offers the tool popup.
    const auto entries = RightClick(At(20, 15));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().text, CString("ｶｰｿﾙ"));
    shell.photometry = nullptr;
}

TEST_F(MouseTools, PixelInformationClicksAndDragsReachTheirWindows)
{
    CPixelInfoManager pixels;
    pixels.Create(main);
    shell.pixelInfo = &pixels;
    Tool(ID_TOOL_PIXELINFO);

    Click(At(20, 15));
    EXPECT_TRUE(pixels.GetWindow(0).ShowsDocument(doc));
    EXPECT_EQ(pixels.GetWindow(0).GetMeasuredRect(), CRect(20, 15, 21, 16));
    EXPECT_EQ(doc->m_nPixelInfoKind, 1);
    EXPECT_EQ(doc->m_ptPixelInfo, CPoint(20, 15));
    // Shift opens the next free window; a drag measures its rectangle.
    Drag(At(10, 10), At(19, 14), MK_SHIFT);
    EXPECT_TRUE(pixels.GetWindow(1).ShowsDocument(doc));
    EXPECT_EQ(pixels.GetWindow(1).GetMeasuredRect(), CRect(10, 10, 20, 15));
    EXPECT_EQ(doc->m_nPixelInfoKind, 2);

    // Histogram marks and picked colours come from that last selection; the square size ticks.
    auto entries = RightClick(CPoint(1, 1));
    EXPECT_TRUE(entries.empty());  // outside the image: no menu
    entries = RightClick(At(20, 15), ID_PIXEL_SQUARE1 + 1);
    EXPECT_EQ(pixels.GetSquareSize(), 3);
    entries = RightClick(At(20, 15), ID_MARK_FIRST + 2);
    EXPECT_TRUE(doc->m_Tools.GetSpuit().Exist(2));
    entries = RightClick(At(20, 15));
    EXPECT_TRUE(Item(entries, ID_PIXEL_SQUARE1 + 1)->checked);
    EXPECT_TRUE(Item(entries, ID_MARK_FIRST + 2)->checked);
    EXPECT_FALSE(Item(entries, ID_MARK_FIRST + 3)->checked);
    EXPECT_TRUE(Item(entries, ID_MARK_CLEAR)->enabled);
    EXPECT_TRUE(Item(entries, ID_PIXEL_CLOSEALL)->enabled);
    // The mean of the 3 x 3 square on the star becomes the foreground colour through the display levels.
    main->SendMessage(WM_COMMAND, ID_PICK_FOREGROUND);
    double value = 0, r = 0, g = 0, b = 0;
    doc->m_Tools.GetSpuit().Get(&value, &r, &g, &b, 5);
    const int grey = std::clamp(static_cast<int>((value - 100.0) / 200.0 * 255.0), 0, 255);
    EXPECT_EQ(shell.GetForegroundColor(), RGB(grey, grey, grey));

    // Without a pixel selection a mark changes nothing.
    doc->m_nPixelInfoKind = 0;
    main->SendMessage(WM_COMMAND, ID_MARK_CLEAR);
    main->SendMessage(WM_COMMAND, ID_MARK_FIRST + 3);
    EXPECT_FALSE(doc->m_Tools.GetSpuit().Exist(3));

    // "全て閉じる" asks first; OK closes every window.
    answers = {IDCANCEL, IDOK};
    main->SendMessage(WM_COMMAND, ID_PIXEL_CLOSEALL);
    EXPECT_TRUE(pixels.IsAnyVisible());
    main->SendMessage(WM_COMMAND, ID_PIXEL_CLOSEALL);
    EXPECT_FALSE(pixels.IsAnyVisible());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], CString("ピクセル情報を全て閉じます。"));
    shell.pixelInfo = nullptr;
}

}  // namespace
