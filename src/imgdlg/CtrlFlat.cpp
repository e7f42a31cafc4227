/*
 * Draws the geometry and the profile curve of an image correction and lets the mouse reshape both.
 * The thumbnail rebuilds its picture and end handles inside a paint when a flag asks for it, then
 * draws a cross with a circle or an arrow from the same handle arrays that the mouse code moves.
 * The graph turns handle heights into the coefficients of a parabola or a line, and each full
 * paint derives the heights from the curve again. In both controls LButtonDown records the handle
 * and the grab offset, MouseMove applies them and requests a repaint, and LButtonUp ends the drag.
 */
#include "CtrlFlat.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "IconStrip.h"
#include "ImgFilterMisc.h"
#include "SysColors.h"
#include "SystemMetrics.h"
#include "VelImage.h"

// ---- thumbnail

BEGIN_MESSAGE_MAP(CCtrlFlatThumbnail, CCtrlThumbnail)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CCtrlFlatThumbnail::Init(CVelImage* image, int, HCURSOR cursor)
{
    m_pImage = image;
    const CRect client = ClientArea();
    m_Vig[1] = m_Fog[1] = CPoint(client.Width() / 2, client.Height() / 2);
    m_nHandleSize = GetSystemMetrics(SM_CXFRAME);
    // This is half the side of a handle square and also the hit distance, so the minimum of 3
    // keeps handles large enough to grab.
    if (m_nHandleSize < 3) m_nHandleSize = 3;
    m_hCursor = cursor;
}

void CCtrlFlatThumbnail::SetFittingMethod(int method, COLORREF colour)
{
    m_nMethod = method;
    m_Colour = colour;
}

void CCtrlFlatThumbnail::SetContour(BOOL isophotes, int step, int third)
{
    m_bContour = isophotes;
    m_nContourStep = step;
    m_nContourThird = third;
    FreePicture();
    // There is no paint DC here; with a null DC, CreateCompatibleDC makes a memory DC that matches
    // the screen.
    MakePicture(nullptr);
}

// Stores either the fitted canvas or its contour version as the picture, then records where it
// lies. When no canvas can be made there is no picture, and m_rcPicture keeps its previous value.
void CCtrlFlatThumbnail::MakePicture(CDC* dc)
{
    FreePicture();
    CVelImage canvas;
    if (!MakeCanvas(canvas)) return;
    if (!m_bContour) {
        SetPicture(canvas, dc);
    } else {
        CImgFilterMisc contour;
        contour.CopyImage(canvas);
        const CRect area(0, 0, canvas.GetWidth(), canvas.GetHeight());
        contour.ContourFilter(m_nContourStep, m_nContourThird, &canvas, &area, FALSE);
        SetPicture(contour, dc);
    }
    // The canvas lies centred in the client area, as DrawThumbnail places it.
    const CRect client = ClientArea();
    m_nOriginX = (client.Width() - m_nCanvasWidth) / 2;
    m_nOriginY = (client.Height() - m_nCanvasHeight) / 2;
    // With a 202 x 152 client, a 200 x 150 canvas and a 200 x 100 picture, the origin is (1, 1)
    // and m_rcPicture runs from (1, 26) to (201, 126). Setting the origin here lets ControlToImage
    // work before DrawThumbnail has run.
    const int left = m_nOriginX + (m_nCanvasWidth - m_nThumbWidth) / 2;
    const int top = m_nOriginY + (m_nCanvasHeight - m_nThumbHeight) / 2;
    m_rcPicture = CRect(left, top, left + m_nThumbWidth, top + m_nThumbHeight);
}

// The order matters: centres first, then the picture, then the end handles, which are computed
// from both. Only the end handles are reset on later calls, so a centre the user dragged survives
// a change of orientation.
void CCtrlFlatThumbnail::PlaceHandles(CDC* dc)
{
    if (!m_bCentred) {
        // The control has its final size only once the dialog is laid out.
        const CRect client = ClientArea();
        m_Vig[1] = m_Fog[1] = CPoint(client.Width() / 2, client.Height() / 2);
        m_bCentred = TRUE;
    }
    MakePicture(dc);
    const CRect& r = m_rcPicture;
    if (m_bHorizontal) {
        m_Vig[0] = CPoint(r.left, m_Vig[1].y);
        // CRect's right and bottom are exclusive, so the last picture column is right - 1, and
        // likewise the last row below.
        m_Vig[2] = CPoint(r.right - 1, m_Vig[1].y);
        // The arrow reaches 45 percent of the picture to each side of its centre: 90 pixels each
        // way for a width of 200.
        const int half = static_cast<int>(0.45 * m_nThumbWidth);
        m_Fog[0] = CPoint(m_Fog[1].x - half, m_Fog[1].y);
        m_Fog[2] = CPoint(m_Fog[1].x + half, m_Fog[1].y);
    } else {
        m_Vig[0] = CPoint(m_Vig[1].x, r.top);
        m_Vig[2] = CPoint(m_Vig[1].x, r.bottom - 1);
        const int half = static_cast<int>(0.45 * m_nThumbHeight);
        m_Fog[0] = CPoint(m_Fog[1].x, m_Fog[1].y - half);
        m_Fog[2] = CPoint(m_Fog[1].x, m_Fog[1].y + half);
    }
    // Both flags are cleared even if the picture could not be made, so a failure is not retried at
    // every paint.
    m_nPlace = 0;
    m_nRebuild = 0;
}

BOOL CCtrlFlatThumbnail::GetImagePt(CPoint& centre) { return ControlToImage(Handles()[1], centre); }

// Converts the two end handles. If the first lies outside the picture, the second is not converted
// and b stays untouched.
BOOL CCtrlFlatThumbnail::GetImagePt(CPoint& a, CPoint& b)
{
    const CPoint* h = Handles();
    return ControlToImage(h[0], a) && ControlToImage(h[2], b);
}

void CCtrlFlatThumbnail::GetHandlePoint(CPoint& centre, CPoint& handle0, CPoint& handle2) const
{
    const CPoint* h = Handles();
    centre = h[1];
    handle0 = h[0];
    handle2 = h[2];
}

void CCtrlFlatThumbnail::SetHandlePoint(CPoint centre, CPoint handle0, CPoint handle2)
{
    CPoint* h = Handles();
    h[0] = handle0;
    h[1] = centre;
    h[2] = handle2;
    // Stops the next PlaceHandles from moving the centre back to the middle. A pending placement
    // still recomputes the end handles, so positions that must last are set after it.
    m_bCentred = TRUE;
}

// Fills a triangle 12 pixels long and about 10 wide with its point at tip. From (0, 0) to (100, 0)
// the base centre is (88, 0) and the other corners are (88, 5) and (88, -5).
void CCtrlFlatThumbnail::ArrowHead(CDC& dc, CPoint from, CPoint tip)
{
    const double dx = tip.x - from.x, dy = tip.y - from.y;
    const double length = std::hypot(dx, dy);
    // Coinciding points have no direction, and the divisions below would be by zero.
    if (length <= 0) return;
    const double ux = dx / length, uy = dy / length;
    const double bx = tip.x - 12 * ux, by = tip.y - 12 * uy;
    const double nx = -uy, ny = ux;
    POINT head[3] = {{tip.x, tip.y},
                     {static_cast<LONG>(std::lround(bx + 4.8 * nx)), static_cast<LONG>(std::lround(by + 4.8 * ny))},
                     {static_cast<LONG>(std::lround(bx - 4.8 * nx)), static_cast<LONG>(std::lround(by - 4.8 * ny))}};
    dc.Polygon(head, 3);
}

void CCtrlFlatThumbnail::OnPaint()
{
    CPaintDC dc(this);
    CRect client = ClientArea();
    client.DeflateRect(1, 1);
    dc.IntersectClipRect(&client);
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    // Handles are placed before anything is drawn, because the lines below use m_rcPicture and the
    // handle arrays.
    if (m_nPlace || m_nRebuild) {
        CWaitCursor wait;
        PlaceHandles(&dc);
    }
    DrawThumbnail(&dc);
    CPen pen(PS_SOLID, 1, m_Colour);
    dc.SelectObject(&pen);
    dc.SelectStockObject(HOLLOW_BRUSH);
    const int s = m_nHandleSize;
    auto square = [&](CPoint p) { dc.Rectangle(p.x - s, p.y - s, p.x + s, p.y + s); };
    if (m_nMethod == METHOD_FOG) {
        const CPoint st = m_Fog[0], c = m_Fog[1], en = m_Fog[2];
        square(st);
        square(en);
        dc.MoveTo(st.x, st.y);
        dc.LineTo(en.x, en.y);
        dc.MoveTo(c.x, c.y);
        // Swapping the offsets and negating one turns the half arrow by a right angle. With the
        // start at (10, 50), the centre at (50, 50) and the end at (90, 50), the two strokes reach
        // (50, 70) and (50, 30), a cross bar half as long as the arrow.
        dc.LineTo(c.x + (st.y - c.y) / 2, c.y + (c.x - st.x) / 2);
        dc.MoveTo(c.x, c.y);
        dc.LineTo(c.x + (en.y - c.y) / 2, c.y + (c.x - en.x) / 2);
        CBrush fill(m_Colour);
        CBrush* oldFill = dc.SelectObject(&fill);
        ArrowHead(dc, st, en);
        ArrowHead(dc, en, st);
        // The fill brush is destroyed at the end of this block, so it must leave the DC first; the
        // hollow brush also keeps the centre square open.
        dc.SelectObject(oldFill);
        square(c);
    } else {
        const CPoint c = m_Vig[1];
        // The circle only marks the centre: its radius follows the control's shorter side, not a
        // value of the correction.
        const int r = std::min(ClientArea().Width(), ClientArea().Height()) / 4;
        dc.Ellipse(c.x - r, c.y - r, c.x + r, c.y + r);
        dc.MoveTo(c.x, m_rcPicture.top);
        dc.LineTo(c.x, m_rcPicture.bottom);
        dc.MoveTo(m_rcPicture.left, c.y);
        dc.LineTo(m_rcPicture.right, c.y);
        square(c);
    }
    if (oldBrush) dc.SelectObject(oldBrush);
    if (oldPen) dc.SelectObject(oldPen);
    dc.SelectClipRgn(nullptr);
}

void CCtrlFlatThumbnail::LButtonDown(UINT, CPoint point)
{
    m_nDragging = 0;
    const CPoint* h = Handles();
    // The ends are tested before the centre, so when the squares overlap on a short arrow an end
    // can still be pulled out.
    for (int i : {0, 2, 1})
        if (std::abs(h[i].x - point.x) < m_nHandleSize && std::abs(h[i].y - point.y) < m_nHandleSize) {
            m_nHit = i;
            m_nDragging = 1;
            // The distance from pointer to handle is kept for the whole drag, so the handle does
            // not jump to the pointer.
            m_nOffsetX = h[i].x - point.x;
            m_nOffsetY = h[i].y - point.y;
            return;
        }
}

void CCtrlFlatThumbnail::LButtonUp(UINT, CPoint) { m_nDragging = 0; }

// Shifts all three fog points by whatever brings the given one inside the picture, so length and
// direction stay. With a left edge at 10 and the point at x = 5, all move right by 5.
void CCtrlFlatThumbnail::KeepInPicture(int index)
{
    CPoint* h = m_Fog;
    const CPoint p = h[index];
    const CPoint kept(std::clamp<int>(p.x, m_rcPicture.left, m_rcPicture.right - 1),
                      std::clamp<int>(p.y, m_rcPicture.top, m_rcPicture.bottom - 1));
    const CPoint shift(kept.x - p.x, kept.y - p.y);
    for (int i = 0; i < 3; ++i) h[i].Offset(shift.x, shift.y);
}

BOOL CCtrlFlatThumbnail::MouseMove(UINT, CPoint point)
{
    if (!m_nDragging) {
        if (ClientArea().PtInRect(point)) {
            BOOL near = FALSE;
            for (int i = 0; i < 3; ++i)
                if (std::abs(Handles()[i].x - point.x) < m_nHandleSize &&
                    std::abs(Handles()[i].y - point.y) < m_nHandleSize)
                    near = TRUE;
            ::SetCursor(near ? LoadCursor(nullptr, IDC_SIZEALL) : m_hCursor);
        }
        return FALSE;
    }
    CPoint* h = Handles();
    const CPoint q(point.x + m_nOffsetX, point.y + m_nOffsetY);
    if (m_nHit == 0) {
        h[0] = q;
        // The opposite end is mirrored through the centre: with the centre at (50, 50), dragging
        // one end to (20, 40) puts the other at (80, 60).
        h[2] = CPoint(2 * h[1].x - q.x, 2 * h[1].y - q.y);
    } else if (m_nHit == 2) {
        h[2] = q;
        h[0] = CPoint(2 * h[1].x - q.x, 2 * h[1].y - q.y);
    } else {
        const CPoint shift(q.x - h[1].x, q.y - h[1].y);
        for (int i = 0; i < 3; ++i) h[i].Offset(shift.x, shift.y);
    }
    // An empty rectangle would give std::clamp an upper bound below its lower one, which is
    // undefined.
    if (m_nMethod == METHOD_FOG && !m_rcPicture.IsRectEmpty()) {
        KeepInPicture(0);
        KeepInPicture(2);
        // Bringing end 2 inside can push end 0 out again when the arrow is longer than the
        // picture; this last call lets end 0 win.
        KeepInPicture(0);
    }
    Invalidate(FALSE);
    return TRUE;
}

// ---- profile graph

BEGIN_MESSAGE_MAP(CCtrlFlatGraph, CCtrlGraph2D)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CCtrlFlatGraph::Init(HCURSOR cursor)
{
    m_hCursor = cursor;
    m_nHandleSize = std::max(3, GetSystemMetrics(SM_CXFRAME));
}

void CCtrlFlatGraph::SetImage(CVelImage* image)
{
    CCtrlGraph2D::SetImage(image);
    Centering(TRUE);
    FitRectH(TRUE);
    VrtScale(FALSE);
    Gray(TRUE);
}

void CCtrlFlatGraph::SetFittingMethod(int method, COLORREF colour)
{
    m_nMethod = method;
    m_Colour = colour;
}

// The profile spans the whole row or column, so its index equals the image column or row. For p =
// (300, 200) in a horizontal profile, the centre handle stands at GetX(300).
void CCtrlFlatGraph::SetPoint(CPoint p)
{
    if (!m_pImage) return;
    if (m_bHorizontal) {
        CCtrlGraph2D::SetPoint(CPoint(0, p.y), CPoint(m_pImage->GetWidth(), p.y));
        m_Handle[CENTRE].x = GetX(p.x);
    } else {
        CCtrlGraph2D::SetPoint(CPoint(p.x, 0), CPoint(p.x, m_pImage->GetHeight()));
        m_Handle[CENTRE].x = GetX(p.y);
    }
    m_bPointSet = TRUE;
}

void CCtrlFlatGraph::SetPointLinear(CPoint a, CPoint b)
{
    CCtrlGraph2D::SetPoint(a, b);
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    m_Handle[CENTRE].x = client.Width() / 2;
    m_bPointSet = TRUE;
}

// The curve is relative to the centre handle's index. For method 0, a curvature of 0.01 and a
// centre level of 100 give 125 at 50 indices from the centre.
double CCtrlFlatGraph::CurveValue(double index)
{
    const double d = index - GetValX(m_Handle[CENTRE].x);
    return m_nMethod == 0 ? m_dCurvature * d * d + m_dCentreLevel : m_dSlope * d + m_dLineLevel;
}

BOOL CCtrlFlatGraph::GetCurve(CPoint& centre, double& c1, double& c2) const
{
    centre = m_Handle[CENTRE];
    c1 = m_nMethod == 0 ? m_dCurvature : m_dSlope;
    c2 = m_nMethod == 0 ? m_dCentreLevel : m_dLineLevel;
    return TRUE;
}

void CCtrlFlatGraph::GetHandlePoint(CPoint& centre, CPoint& left, CPoint& right) const
{
    centre = m_Handle[CENTRE];
    left = m_Handle[LEFT];
    right = m_Handle[RIGHT];
}

// Runs once; later calls return at once, so a curve the user has shaped is not reset. Without an
// image the curve lies at 0.
void CCtrlFlatGraph::InitCurve()
{
    if (!m_bFirstPaint) return;
    m_bFirstPaint = FALSE;
    m_dCurvature = 0.0;
    m_dSlope = 0.0;
    m_dCentreLevel = m_dLineLevel = m_pImage ? (m_pImage->GetLevelMin(0) + m_pImage->GetLevelMax(0)) / 2 : 0.0;
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    m_Handle[LEFT] = CPoint(0, client.Height() - 1);
    m_Handle[RIGHT] = CPoint(client.Width() - 1, client.Height() - 1);
}

// Solves for the one coefficient that makes the curve pass through the moved handle. The centre
// handle changes the level only; an edge handle changes curvature or slope and reads the centre's
// height, which must therefore be current.
void CCtrlFlatGraph::DragTo(int handle, int y)
{
    const double v = GetValY(y, 0);
    const double valueAtCentre = GetValY(m_Handle[CENTRE].y, 0);
    const double ic = GetValX(m_Handle[CENTRE].x);
    if (handle == CENTRE) {
        (m_nMethod == 0 ? m_dCentreLevel : m_dLineLevel) = v;
    } else if (m_nMethod == 0) {
        const double dist = handle == LEFT ? ic - GetValX(m_Handle[LEFT].x) : GetValX(m_Handle[RIGHT].x) - ic;
        // With 1000 at the centre and 1400 at 200 indices away, this gives 400 / 40000 = 0.01. A
        // handle above the centre's index has no distance to divide by, so the curve becomes flat.
        m_dCurvature = dist == 0 ? 0.0 : (v - valueAtCentre) / (dist * dist);
    } else {
        if (handle == RIGHT) {
            const double dist = GetValX(m_Handle[RIGHT].x) - ic;
            m_dSlope = dist == 0 ? 0.0 : (v - valueAtCentre) / dist;
        } else {
            const double dist = ic - GetValX(m_Handle[LEFT].x);
            // Left of the centre the index difference is negative, hence the sign: 400 higher at
            // 200 indices to the left is a slope of -2.
            m_dSlope = dist == 0 ? 0.0 : -(v - valueAtCentre) / dist;
        }
    }
    // All handles are put back on the curve, so the opposite edge follows the drag.
    for (CPoint& h : m_Handle) h.y = GetY(CurveValue(GetValX(h.x)), 0);
}

// InitCurve comes first, or the first paint would overwrite the result. The centre precedes the
// edges, which measure from it, and the right handle comes last, so its height decides the
// curvature or slope.
void CCtrlFlatGraph::SetHandlePoint(CPoint centre, CPoint left, CPoint right)
{
    InitCurve();
    DragTo(CENTRE, centre.y);
    DragTo(LEFT, left.y);
    DragTo(RIGHT, right.y);
    Invalidate(FALSE);
}

int CCtrlFlatGraph::CurveSamples() const
{
    if (m_nMethod == 1 || !m_pImage) return GetCount();
    return m_bHorizontal ? m_pImage->GetWidth() : m_pImage->GetHeight();
}

void CCtrlFlatGraph::OnPaint()
{
    CPaintDC dc(this);
    // Checked after the CPaintDC exists, because its construction validates the window; otherwise
    // WM_PAINT would keep coming.
    if (!m_bPointSet) return;
    InitCurve();
    DrawGraph(&dc, nullptr);
    CRect client;
    GetClientRect(&client);
    dc.IntersectClipRect(&client);
    // The correction curve stands on the window colour beside the profile's black: under a night style in a
    // colour of the style that reads there and stays apart from the profile (dashed where they must share).
    const AfxGraphInk ink = AfxGraphInks({RGB(0, 0, 0), m_Colour}, GetSysColor(COLOR_WINDOW))[1];
    CPen pen(ink.penStyle, 1, ink.colour);
    CPen* oldPen = dc.SelectObject(&pen);
    // In the opaque mode GDI would fill the gaps of a dashed pen with the background colour.
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const int n = CurveSamples();
    for (int i = 0; i < n; ++i) {
        const int x = GetX(i), y = GetY(CurveValue(i), 0);
        if (i == 0)
            dc.MoveTo(x, y);
        else
            dc.LineTo(x, y);
    }
    CGdiObject* oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
    for (int i : {LEFT, RIGHT, CENTRE}) {
        CPoint& h = m_Handle[i];
        // Heights are refreshed from the curve, so the hit test in LButtonDown sees the squares
        // where they were drawn.
        h.y = GetY(CurveValue(GetValX(h.x)), 0);
        dc.Rectangle(h.x - m_nHandleSize, h.y - m_nHandleSize, h.x + m_nHandleSize, h.y + m_nHandleSize);
    }
    dc.SetBkMode(oldMode);
    if (oldPen) dc.SelectObject(oldPen);
    if (oldBrush) dc.SelectObject(oldBrush);
    dc.SelectClipRgn(nullptr);
}

void CCtrlFlatGraph::LButtonDown(UINT, CPoint point)
{
    m_nDragging = 0;
    for (int i : {LEFT, RIGHT, CENTRE})
        if (std::abs(m_Handle[i].x - point.x) < m_nHandleSize && std::abs(m_Handle[i].y - point.y) < m_nHandleSize) {
            m_nHit = i;
            m_nDragging = 1;
            // Only the vertical offset is kept, since handles here move up and down only.
            m_nOffsetY = m_Handle[i].y - point.y;
            return;
        }
}

void CCtrlFlatGraph::LButtonUp(UINT, CPoint) { m_nDragging = 0; }

BOOL CCtrlFlatGraph::MouseMove(UINT, CPoint point)
{
    if (!m_nDragging) {
        CRect client;
        if (GetSafeHwnd()) GetClientRect(&client);
        if (client.PtInRect(point)) {
            BOOL near = FALSE;
            for (const CPoint& h : m_Handle)
                if (std::abs(h.x - point.x) < m_nHandleSize && std::abs(h.y - point.y) < m_nHandleSize) near = TRUE;
            ::SetCursor(near ? LoadCursor(nullptr, IDC_SIZENS) : m_hCursor);
        }
        return FALSE;
    }
    DragTo(m_nHit, point.y + m_nOffsetY);
    Invalidate(FALSE);
    return TRUE;
}
