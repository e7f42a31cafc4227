// The image view's mouse tools: every view hands its mouse input to the current tool of the main frame
// (select, zoom, text, line, circle, rectangle, 2-D and 3-D graph, reference point, pixel information,
// measure, photometry, pen, PSF star), shows the tool's cursor and hint and the pixel under the mouse in
// the status line, moves and resizes a finished selection by its inside, edges and corners, and opens the
// tool's context menu on a right click.
#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <memory>

#include "App.h"
#include "CmdTarget.h"
#include "DlgGraph2D.h"
#include "DlgGraph3D.h"
#include "DlgMeasure.h"
#include "DrawingTools.h"
#include "ImageShell.h"
#include "Keys.h"
#include "Menu.h"
#include "NumericDDX.h"
#include "PhotometryManager.h"
#include "PixelInfoManager.h"
#include "VelImage.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

namespace {

// These values index kToolTable and are the tool numbers kept in the shell, so their order must
// match the table's rows and the header's tool numbers.
enum Tool {
    Select, Zoom, Text, Line, Circle, Rectangle, Graph2D, Graph3D, RefPoint, PixelInfo, Measure, Photometry, Pen, Psf
};

struct ToolInfo {
    UINT command;
    UINT hint;
    UINT cursor;  // the idle cursor
    UINT menu;
};
// One row per tool, in the order of the enum. Some tools share a context menu: circle and
// rectangle use 1118, and both graphs, measure and photometry use 1126.
constexpr ToolInfo kToolTable[CVelimgView::kTools] = {
    {ID_TOOL_SELECT, 1324, 1050, 1120},     {ID_TOOL_ZOOM, 1325, 1066, 1125},
    {ID_TOOL_TEXT, 1326, 1063, 1123},       {ID_TOOL_LINE, 1327, 1055, 1124},
    {ID_TOOL_CIRCLE, 1342, 1052, 1118},     {ID_TOOL_RECTANGLE, 1343, 1061, 1118},
    {ID_TOOL_GRAPH2D, 1313, 1053, 1126},    {ID_TOOL_GRAPH3D, 1300, 1054, 1126},
    {ID_TOOL_REFPOINT, 1328, 1059, 1121},   {ID_TOOL_PIXELINFO, 1336, 1062, 1103},
    {ID_TOOL_MEASURE, 1340, 1056, 1126},    {ID_TOOL_PHOTOMETRY, 1341, 1058, 1126},
    {ID_TOOL_PEN, 1338, 1057, 1113},        {ID_TOOL_PSF, 1339, 1060, 1122},
};
// These two cursors are not in the table because they replace a tool's idle cursor only for a
// time: during a press, or while Shift is held with the zoom tool.
constexpr UINT kCursorPressed = 1051;
constexpr UINT kCursorZoomOut = 1065;

constexpr int kPaneHint = 0;
constexpr int kPaneValue = 3;

// The shell's current tool can lie outside the table, so it is tested here before it is used as an
// index.
bool Valid(int tool) { return tool >= 0 && tool < CVelimgView::kTools; }

// Busy spans the time from the press to the release. A finished selection or line is not busy, so
// moving the mouse afterwards does not change it.
bool Busy(const CImageTracker& t) { return t.GetState() == CImageTracker::Pressed || t.GetState() == CImageTracker::Dragging; }
bool Busy(const CImageLine& l) { return l.GetState() == CImageLine::Pressed || l.GetState() == CImageLine::Dragging; }

// The high bit tells that the key is down now. The low bit is masked out because it does not
// describe the present state.
BOOL ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

// The system's cursor for a hit code of the selection (2 inside, 10 .. 17 edges and corners).
HCURSOR HitCursor(int code, int bottomRight)
{
    // The separate corner flag is tested first and overrides whatever edge or corner the code
    // names.
    if (bottomRight) return LoadCursor(nullptr, IDC_SIZENWSE);
    switch (code) {
    case CImageTracker::HitLeft:
    case CImageTracker::HitRight: return LoadCursor(nullptr, IDC_SIZEWE);
    case CImageTracker::HitTop:
    case CImageTracker::HitBottom: return LoadCursor(nullptr, IDC_SIZENS);
    case CImageTracker::HitTopLeft:
    case CImageTracker::HitBottomRight: return LoadCursor(nullptr, IDC_SIZENWSE);
    case CImageTracker::HitTopRight:
    case CImageTracker::HitBottomLeft: return LoadCursor(nullptr, IDC_SIZENESW);
    default: return LoadCursor(nullptr, IDC_SIZEALL);
    }
}

}  // namespace

// ---- the tool table

int CVelimgView::ToolOfCommand(UINT id)
{
    // The command ids are neither consecutive nor in tool order, so the tool has to be searched
    // for rather than computed by subtraction.
    for (int tool = 0; tool < kTools; ++tool)
        if (kToolTable[tool].command == id) return tool;
    return -1;
}

UINT CVelimgView::ToolCommand(int tool) { return Valid(tool) ? kToolTable[tool].command : 0; }
UINT CVelimgView::ToolHint(int tool) { return Valid(tool) ? kToolTable[tool].hint : 0; }
UINT CVelimgView::ToolMenu(int tool) { return Valid(tool) ? kToolTable[tool].menu : 0; }

UINT CVelimgView::CurrentToolCursor(BOOL shift) const
{
    const int tool = GetImageShell().GetCurrentTool();
    if (!Valid(tool)) return 0;
    CVelimgDoc* doc = GetDocument();
    switch (tool) {
    case Select:
        // The pressed cursor lasts as long as the tracker is busy, so asking again in the middle
        // of a drag gives the same answer.
        if (doc && Busy(doc->m_Tracker)) return kCursorPressed;
        break;
    case Zoom:
        if (shift) return kCursorZoomOut;
        break;
    case PixelInfo:
        // The manager keeps its own trackers, and only its current one decides the cursor.
        if (CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager())
            if (Busy(manager->GetTracker(manager->GetCurrent()))) return kCursorPressed;
        break;
    default: break;
    }
    return kToolTable[tool].cursor;
}

// ---- cells and the pixel status

BOOL CVelimgView::CellAt(CPoint point, CRect* cell, CPoint* centre) const
{
    CRect r;
    // At a reduced zoom one cell can cover several image pixels. Its right and bottom are
    // exclusive: columns 10 to 14 have their centre at 12, and a single-pixel cell 10 to 11 has it
    // at 10. The cell and centre are filled in even when the result is FALSE, so callers must test
    // the result before using them.
    const BOOL meets = m_Geometry.ClientToImageCell(point.x, point.y, &r);
    if (cell) *cell = r;
    if (centre) *centre = CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return meets && GetImage() != nullptr;
}

CString CVelimgView::PixelStatusText(CPoint point) const
{
    CVelImage* image = GetImage();
    CRect cell;
    if (!image || image->IsEmpty() || !m_Geometry.GetDestRect().PtInRect(point) || !CellAt(point, &cell, nullptr))
        return CString();
    // The pixel shown is the middle one, or the one before the middle when the cell is even:
    // columns 10 to 14 give 10 + 3 / 2 = 11.
    const int x = cell.left + (cell.Width() - 1) / 2;
    const int y = cell.top + (cell.Height() - 1) / 2;
    // A cell at the border can meet the image and still have its middle outside, so the pixel is
    // checked again before any sample is read.
    if (x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return CString();
    // The step for the number format is 1/1024 of the first plane's level range: a range of 2048
    // gives 2. Three-plane images use the same step for all their values.
    const double step = image->GetLevelRange(0) / 1024.0;
    CFltPtrCtrl format;
    CString text;
    if (image->GetPlanes() == 1) {
        const CString value = format.Str(image->GetPixelGrayRaw(x, y, 0), step);
        text.Format("(%d, %d) %s(%d)", x, y, value.GetString(), image->GetPixelGray256(x, y, 0));
    } else if (image->GetPlanes() == 3) {
        CString values[3];
        int display[3];
        for (int plane = 0; plane < 3; ++plane) {
            values[plane] = format.Str(image->GetPixelGrayRaw(x, y, plane), step);
            display[plane] = image->GetPixelGray256(x, y, plane);
        }
        // The last number is the weighted brightness of the display values, not of the raw
        // samples: 200, 100 and 50 give 59.8 + 58.7 + 5.7 = 124.2.
        text.Format("(%d, %d) R:%s(%d) G:%s(%d) B:%s(%d), RGB:%f", x, y, values[0].GetString(), display[0],
                    values[1].GetString(), display[1], values[2].GetString(), display[2],
                    0.299 * display[0] + 0.587 * display[1] + 0.114 * display[2]);
    }
    // An image with neither one nor three planes leaves the text empty.
    return text;
}

// ---- choosing a tool

void CVelimgView::ChooseTool(int tool)
{
    CImageShell& shell = GetImageShell();
    // The tool is kept in the shell, so the choice holds for every image view and not only for
    // this one.
    shell.SetCurrentTool(tool);
    shell.SetStatusText(kPaneHint, ImageWinString(ToolHint(tool)));
    // Photometry opens its window as soon as it is chosen. The measuring itself waits for a
    // release on the image.
    if (tool == Photometry)
        if (CPhotometryManager* photometry = shell.GetPhotometryManager()) photometry->Show(GetDocument());
}

void CVelimgView::OnUpdateTool(CCmdUI* cmdUI)
{
    // Besides setting the check mark, this handler drops lines and rectangles left over from a
    // tool window that is closed or now shows another document.
    const int tool = ToolOfCommand(cmdUI->m_nID);
    CImageShell& shell = GetImageShell();
    cmdUI->SetCheck(tool == shell.GetCurrentTool() ? 1 : 0);
    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    switch (tool) {
    case PixelInfo:
        if (CPixelInfoManager* manager = shell.GetPixelInfoManager())
            manager->ClearStaleTrackers(doc, doc->GetFirstImageView());
        break;
    case Measure: {
        CDlgMeasure* measure = shell.GetMeasureWindow();
        // Only a finished line is cleared. The measure window may not be open yet while the line
        // is being drawn, so without the state test the line would vanish during the drag.
        if ((!measure || !measure->IsShownFor(doc)) && doc->m_MeasureLine.GetState() == CImageLine::Finished)
            doc->m_MeasureLine.ClearLine();
        break;
    }
    case Graph2D: {
        CDlgGraph2D* graph = shell.GetGraph2DWindow();
        if ((!graph || !graph->IsShow(doc)) && doc->m_Graph2DLine.GetState() == CImageLine::Finished) {
            doc->m_Graph2DLine.ClearLine();
            // The paint draws the finished graph line, so the view must be repainted once the line
            // is gone.
            Invalidate(TRUE);
        }
        break;
    }
    case Graph3D: {
        CDlgGraph3D* graph = shell.GetGraph3DWindow();
        if ((!graph || !graph->IsShow(doc)) && doc->m_Graph3DTracker.GetState() == CImageTracker::Finished)
            doc->m_Graph3DTracker.Cancel();
        break;
    }
    default: break;
    }
}

// ---- cursors

void CVelimgView::ShowToolCursor(UINT cursor)
{
    QWidget* widget = GetWidget();
    // The cursor is changed only when the widget under the mouse is this view's own. A key press
    // or a release can arrive while the mouse is over another window, whose cursor must stay.
    if (!cursor || !widget || QApplication::widgetAt(QCursor::pos()) != widget) return;
    ::SetCursor(AfxLoadCursor(cursor));
}

BOOL CVelimgView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CImageShell& shell = GetImageShell();
    const int tool = shell.GetCurrentTool();
    if (hitTest != HTCLIENT) return CView::OnSetCursor(wnd, hitTest, message);
    if (!Valid(tool)) return TRUE;  // no tool: the cursor stays as it is
    // A drag keeps the cursor its press chose until the button goes up.
    if (GetCapture() == this || m_pDragTarget) return TRUE;
    // The message carries no mouse position, so it is asked from Qt and mapped into the view.
    CPoint point(0, 0);
    if (QWidget* widget = GetWidget()) {
        const QPoint p = widget->mapFromGlobal(QCursor::pos());
        point = CPoint(p.x(), p.y());
    }
    int code = 0, bottomRight = 0;
    // The selection comes before the tool here, just as in OnLButtonDown, so the cursor shows what
    // a press would do.
    if (HitSelection(point, &code, &bottomRight)) {
        ::SetCursor(HitCursor(code, bottomRight));
        return TRUE;
    }
    ::SetCursor(AfxLoadCursor(CurrentToolCursor(ShiftHeld())));
    shell.SetStatusText(kPaneHint, ImageWinString(ToolHint(tool)));
    return TRUE;
}

void CVelimgView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Shift changes the zoom cursor at once, without waiting for the mouse to move. The new state
    // is passed in directly because this message already tells it.
    if (key == VK_SHIFT && GetImageShell().GetCurrentTool() == Zoom) ShowToolCursor(CurrentToolCursor(TRUE));
    CView::OnKeyDown(key, repeat, flags);
}

void CVelimgView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_SHIFT && GetImageShell().GetCurrentTool() == Zoom) ShowToolCursor(CurrentToolCursor(FALSE));
    CView::OnKeyUp(key, repeat, flags);
}

// ---- moving and resizing the selection

BOOL CVelimgView::HitSelection(CPoint point, int* code, int* bottomRight)
{
    CVelimgDoc* doc = GetDocument();
    // A capture means that a drag holds the mouse. Refusing the hit then keeps a new drag that
    // crosses the old frame from turning into a move.
    if (!doc || GetCapture()) return FALSE;
    CImageTracker& tracker = doc->m_Tracker;
    CRect rect;
    // The hit zones are those of the view where the selection was made.
    if (tracker.GetView() != this || !tracker.GetRect(&rect)) return FALSE;
    int corner = 0;
    const int hit = tracker.HitTest(point.x, point.y, corner);
    // The outputs are written only on a hit, so callers set both to 0 beforehand.
    if (hit == CImageTracker::HitOutside) return FALSE;
    *code = hit;
    *bottomRight = corner;
    return TRUE;
}

// ---- mouse messages

void CVelimgView::OnLButtonDown(UINT flags, CPoint point)
{
    const int tool = GetImageShell().GetCurrentTool();
    if (!Valid(tool)) return;
    int code = 0, bottomRight = 0;
    // A press on the selection moves or resizes it whichever valid tool is chosen, and the tool
    // never sees that press.
    if (HitSelection(point, &code, &bottomRight)) {
        CVelimgDoc* doc = GetDocument();
        // The pointer leads into the document and is cast back to CImageTracker by the move and
        // release handlers, so nothing but a CImageTracker may be stored here. While it is set,
        // those handlers bypass the tools.
        m_pDragTarget = &doc->m_Tracker;
        m_nDragHit = code;
        m_nDragPoint = bottomRight;
        doc->m_Tracker.StartMoveResize(point.x, point.y);
        return;
    }
    ToolDown(tool, flags, point);
    CView::OnLButtonDown(flags, point);
}

void CVelimgView::OnMouseMove(UINT flags, CPoint point)
{
    CImageShell& shell = GetImageShell();
    const int tool = shell.GetCurrentTool();
    if (!Valid(tool)) return;
    // The part that was hit at the press is used for the whole drag. It is not tested again, so
    // the mouse may leave the frame without losing its hold.
    if (auto* target = static_cast<CImageTracker*>(m_pDragTarget)) {
        target->MoveResize(m_nDragHit, point.x, point.y, m_nDragPoint);
        CRect r;
        if (target->GetRect(&r)) {
            CString text;
            // The pane shows the centre and the size: a rectangle from (100, 50) to (140, 80)
            // reads "(120, 65) 40 x 30".
            text.Format("(%d, %d) %d x %d", (r.left + r.right) / 2, (r.top + r.bottom) / 2, r.Width(), r.Height());
            shell.SetStatusText(kPaneValue, text);
        }
        return;
    }
    int code = 0, bottomRight = 0;
    if (HitSelection(point, &code, &bottomRight)) {
        // Over the selection's frame the tool rests; inside it the pixel is still shown.
        if (code == CImageTracker::HitInside) shell.SetStatusText(kPaneValue, PixelStatusText(point));
        return;
    }
    ToolMove(tool, flags, point);
    shell.SetStatusText(kPaneValue, PixelStatusText(point));
}

void CVelimgView::OnLButtonUp(UINT flags, CPoint point)
{
    const int tool = GetImageShell().GetCurrentTool();
    if (!Valid(tool)) return;
    if (auto* target = static_cast<CImageTracker*>(m_pDragTarget)) {
        target->EndMoveResize();
        // The drag state is cleared before the selection is reported, so IsMovingSelection is
        // already FALSE when the report goes out.
        m_pDragTarget = nullptr;
        m_nDragHit = 1;
        // The exposure dialogs take the moved selection, as they take a newly drawn one.
        ReportSelection(TRUE);
        return;
    }
    ToolUp(tool, flags, point);
    CView::OnLButtonUp(flags, point);
}

void CVelimgView::OnRButtonUp(UINT flags, CPoint point)
{
    const int tool = GetImageShell().GetCurrentTool();
    if (!Valid(tool)) return;
    ToolRightUp(tool, flags, point);
    CView::OnRButtonUp(flags, point);
}

void CVelimgView::OpenContextMenu(UINT id, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(id)) return;
    CMenu* popup = menu.GetSubMenu(0);
    CWnd* main = AfxGetMainWnd();
    if (!popup || !main) return;
    // The popup is placed in screen coordinates, while the mouse messages give client ones.
    ClientToScreen(&point);
    // The main frame owns the popup, so the chosen command goes through the frame's command
    // routing instead of straight to this view.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, main);
    menu.DestroyMenu();
}

// ---- the tools

void CVelimgView::ToolDown(int tool, UINT flags, CPoint point)
{
    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    CImageShell& shell = GetImageShell();
    CPoint centre;
    switch (tool) {
    case Select:
        doc->m_Tracker.StartTrack(this, point.x, point.y);
        ShowToolCursor(kCursorPressed);
        break;
    // Zooming happens on the press alone and has no part in ToolMove or ToolUp. Shift is read at
    // that moment and turns zooming in into zooming out.
    case Zoom: ZoomAt(!ShiftHeld(), point); break;
    case Line: doc->m_DrawLine.StartLine(this, point.x, point.y); break;
    case Circle: doc->m_CircleTracker.StartTrack(this, point.x, point.y); break;
    case Rectangle: doc->m_RectTracker.StartTrack(this, point.x, point.y); break;
    case Graph2D:
        // Only one graph line exists per document, so the finished one is removed before a new one
        // starts.
        if (doc->m_Graph2DLine.GetState() == CImageLine::Finished) doc->m_Graph2DLine.ClearLine();
        doc->m_Graph2DLine.StartLine(this, point.x, point.y);
        break;
    case Graph3D:
        doc->m_Graph3DTracker.StartTrack(this, point.x, point.y);
        ShowToolCursor(kCursorPressed);
        break;
    case RefPoint: doc->m_StdPtTracker.StartTrack(this, point.x, point.y); break;
    case PixelInfo:
        // Shift is taken from the message's own flags, the state at the time of the press.
        if (CPixelInfoManager* manager = shell.GetPixelInfoManager())
            manager->BeginTrack(this, point.x, point.y, (flags & MK_SHIFT) != 0);
        ShowToolCursor(kCursorPressed);
        break;
    case Measure:
        if (doc->m_MeasureLine.GetState() == CImageLine::Finished) doc->m_MeasureLine.ClearLine();
        doc->m_MeasureLine.StartLine(this, point.x, point.y);
        break;
    case Pen:
        // A press beside the image does not start the pen, and PenMove likewise gets only points
        // whose cell meets the image.
        if (CellAt(point, nullptr, &centre)) doc->m_Tools.PenDown(doc, centre);
        break;
    case Psf: doc->m_PsfList.StartPick(this, point.x, point.y); break;
    default: break;  // text and photometry act on the release
    }
}

void CVelimgView::ToolMove(int tool, UINT, CPoint point)
{
    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    CPoint centre;
    switch (tool) {
    case Select:
        // Moves also arrive with no button down, so a finished selection is protected by the state
        // test. The trackers called below without such a test get every move and have to ignore
        // the idle ones themselves.
        if (Busy(doc->m_Tracker)) doc->m_Tracker.Track(point.x, point.y);
        break;
    case Line:
        if (Busy(doc->m_DrawLine)) doc->m_DrawLine.TrackLine(point.x, point.y);
        break;
    case Circle: doc->m_CircleTracker.Track(point.x, point.y); break;
    case Rectangle: doc->m_RectTracker.Track(point.x, point.y); break;
    case Graph2D: doc->m_Graph2DLine.TrackLine(point.x, point.y); break;
    case Graph3D: doc->m_Graph3DTracker.Track(point.x, point.y); break;
    case RefPoint: doc->m_StdPtTracker.Track(point.x, point.y); break;
    case PixelInfo:
        if (CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager()) manager->TrackMove(point.x, point.y);
        break;
    case Measure:
        if (Busy(doc->m_MeasureLine)) {
            doc->m_MeasureLine.TrackLine(point.x, point.y);
            CDlgMeasure* measure = GetImageShell().GetMeasureWindow();
            // An open measure window follows the line while it is dragged. If it is not shown for
            // this document, nothing is opened here; ToolUp shows it at the release.
            if (measure && measure->IsShownFor(doc)) {
                CPoint start, end;
                doc->m_MeasureLine.GetPoints(&start, &end);
                measure->SetLine(start.x, start.y, end.x, end.y);
            }
        }
        break;
    case Pen:
        if (CellAt(point, nullptr, &centre)) doc->m_Tools.PenMove(doc, centre);
        break;
    case Psf: doc->m_PsfList.TrackPick(point.x, point.y); break;
    default: break;
    }
}

void CVelimgView::ToolUp(int tool, UINT flags, CPoint point)
{
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    if (!doc || !image) return;
    CImageShell& shell = GetImageShell();
    CRect cell;
    CPoint centre;
    switch (tool) {
    case Select:
        // Pressed at the release means that the mouse never began a drag, so it was a click.
        if (doc->m_Tracker.GetState() == CImageTracker::Pressed)
            doc->m_Tracker.Cancel();  // a click removes the selection
        else if (doc->m_Tracker.GetState() == CImageTracker::Dragging)
            doc->m_Tracker.EndTrack(point.x, point.y);
        ShowToolCursor(kToolTable[Select].cursor);
        // The report follows a click as well as a drag, so a removed selection is made known too.
        ReportSelection(TRUE);
        break;
    case Text:
        // The text starts at the top left pixel of the cell, not at its centre.
        if (CellAt(point, &cell, nullptr)) doc->m_Tools.DrawText(doc, cell.TopLeft());
        break;
    case Line:
        // A click without a drag ends the line and leaves the image unchanged.
        if (doc->m_DrawLine.GetState() == CImageLine::Pressed)
            doc->m_DrawLine.EndLine();
        else if (doc->m_DrawLine.GetState() == CImageLine::Dragging)
            doc->m_DrawLine.DrawLine(doc, point.x, point.y);
        break;
    case Circle:
    case Rectangle: {
        CImageTracker& tracker = tool == Circle ? doc->m_CircleTracker : doc->m_RectTracker;
        // A result of 2 means that a rectangle was dragged, and only then is a shape drawn. The
        // tracker is cancelled in either case, as it serves only as an outline during the drag.
        if (tracker.EndTrack(point.x, point.y) == 2) {
            if (tool == Circle) doc->m_Tools.DrawEllipse(doc, tracker);
            else doc->m_Tools.DrawRectangle(doc, tracker);
        }
        tracker.Cancel();
        break;
    }
    case Graph2D: {
        CImageLine& line = doc->m_Graph2DLine;
        if (line.GetState() == CImageLine::Pressed) {
            line.EndLine();
        } else if (line.GetState() == CImageLine::Dragging) {
            // The end points are stored in the document before the graph command runs, because the
            // command is given no coordinates.
            line.GetPoints(&doc->m_ptGraph2D[0], &doc->m_ptGraph2D[1]);
            line.EndLine();
            Invalidate(FALSE);  // the finished line is drawn by the paint
            doc->OnCmdMsg(ID_SHOW_GRAPH2D, CN_COMMAND, nullptr, nullptr);
        }
        break;
    }
    case Graph3D: {
        const int result = doc->m_Graph3DTracker.EndTrack(point.x, point.y);
        // A click drops the tracker. After a drag it stays in place, and OnUpdateTool removes it
        // once the graph window no longer shows this document.
        if (result == 1) doc->m_Graph3DTracker.Cancel();
        else if (result == 2) doc->OnCmdMsg(ID_SHOW_GRAPH3D, CN_COMMAND, nullptr, nullptr);
        break;
    }
    case RefPoint: {
        CImageTracker& tracker = doc->m_StdPtTracker;
        if (tracker.GetState() == CImageTracker::Pressed) {
            tracker.Cancel();
        } else if (tracker.GetState() == CImageTracker::Dragging) {
            CWaitCursor wait;
            tracker.EndTrack(point.x, point.y);
            // The lowest flag bit selects which of the two reference points is set: flags of 3
            // give point 1, flags of 2 give point 0.
            const int index = (tracker.GetFlags() & 1) ? 1 : 0;
            // The mark is invalidated before and after the point changes, once for its old place
            // and once for its new one.
            InvalidateReferencePoint(index);
            CRect rect;
            double x = 0.0, y = 0.0;
            // The point goes to the centre of gravity found inside the dragged rectangle, with
            // fractions of a pixel, and not to where the mouse was released. If none is found, the
            // earlier point stays.
            if (tracker.GetRect(&rect) && image->GetCenterOfGravity(x, y, &rect)) {
                image->SetStdPt(index, CfPoint(x, y));
                InvalidateReferencePoint(index);
            }
        }
        ShowToolCursor(kToolTable[Select].cursor);
        break;
    }
    case PixelInfo: {
        CPixelInfoManager* manager = shell.GetPixelInfoManager();
        if (manager) {
            const int result = manager->EndTrack(point.x, point.y);
            // A click gives one point and a drag gives a rectangle. The place and the kind are
            // stored in the document, where PickMark reads them when a mark or colour command
            // comes later.
            if (result == 1) {
                manager->ResetTracker();
                if (CellAt(point, nullptr, &centre)) {
                    doc->m_ptPixelInfo = centre;
                    doc->m_nPixelInfoKind = 1;
                    manager->ShowPoint(doc, doc->GetFirstImageView(), image, centre.x, centre.y,
                                       manager->GetSquareSize());
                }
            } else if (result == 2 && manager->GetTrackRect(&doc->m_rcPixelInfo)) {
                // The kind changes only after the rectangle has been filled in, so it never names
                // a rectangle that could not be obtained.
                doc->m_nPixelInfoKind = 2;
                manager->ShowRect(doc, doc->GetFirstImageView(), image, doc->m_rcPixelInfo);
            }
        }
        ShowToolCursor(kToolTable[PixelInfo].cursor);
        break;
    }
    case Measure: {
        CImageLine& line = doc->m_MeasureLine;
        if (line.GetState() == CImageLine::Pressed) {
            line.EndLine();
        } else if (line.GetState() == CImageLine::Dragging) {
            // The finished line stays after the drag and is removed by the next press, or by
            // OnUpdateTool when the measure window is closed or shows another document.
            line.EndLine();
            Invalidate(FALSE);
            CPoint start, end;
            line.GetPoints(&start, &end);
            if (CDlgMeasure* measure = shell.GetMeasureWindow())
                measure->Show(doc, image, start.x, start.y, end.x, end.y);
        }
        break;
    }
    case Photometry:
        if (CellAt(point, nullptr, &centre)) {
            if (CPhotometryManager* photometry = shell.GetPhotometryManager()) {
                photometry->Measure(doc, this, flags, centre.x, centre.y, image);
                // The window is shown after the measurement, and the view is then repainted.
                photometry->Show(doc);
                Invalidate(FALSE);
            }
        }
        break;
    // The stroke ends wherever the button is released, so unlike PenDown and PenMove this call
    // does not ask for a cell on the image.
    case Pen: doc->m_Tools.PenUp(); break;
    case Psf: {
        std::unique_ptr<CWaitCursor> wait;
        // The wait cursor is shown only for a drag. The state is read before EndPick, and the
        // pointer keeps the cursor up until that call has returned.
        if (doc->m_PsfList.GetPickState() == CImageTracker::Dragging) wait = std::make_unique<CWaitCursor>();
        doc->m_PsfList.EndPick(image, point.x, point.y);
        ShowToolCursor(kToolTable[Psf].cursor);
        break;
    }
    default: break;
    }
}

void CVelimgView::ToolRightUp(int tool, UINT, CPoint point)
{
    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    CPoint centre;
    if (tool == PixelInfo) {
        // Outside the image the pixel tool has nothing to offer.
        if (!CellAt(point, nullptr, &centre)) return;
        // A right click replaces the last pixel selection, even a rectangle, so the menu's mark
        // and colour commands work on the pixel that was clicked.
        doc->m_ptPixelInfo = centre;
        doc->m_nPixelInfoKind = 1;
    } else if (tool == Psf) {
        // The point must be stored before the menu opens, because OnPsfClearOne removes the star
        // nearest to it.
        if (CellAt(point, nullptr, &centre)) doc->m_PsfList.SetClickPoint(centre);
    }
    OpenContextMenu(ToolMenu(tool), point);
}
