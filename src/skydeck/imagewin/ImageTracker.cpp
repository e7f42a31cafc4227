/*
 * Keeps one rectangle of image pixels that a mouse drag creates and later moves or resizes, and
 * shows it as an outline in the document's views. Client positions become image cells through the
 * view's geometry, the rectangle is clipped to the image, and the views are invalidated so that
 * their paint draws it. A drag runs StartTrack, Track, EndTrack; a finished rectangle goes through
 * HitTest, StartMoveResize, MoveResize, EndMoveResize. m_nState decides which outline is painted,
 * so its changes and the repaints must keep their order.
 */
#include "ImageTracker.h"

#include <algorithm>

#include "Dc.h"
#include "GdiObject.h"
#include "ImageViewSite.h"
#include "Keys.h"
#include "SystemMetrics.h"
#include "ViewGeometry.h"
#include "Wnd.h"

namespace {

constexpr int kDragThresholdSquared = 4;  // client pixels, squared
constexpr int kMinEdgeGap = 2;            // image pixels kept between opposite edges on a resize
constexpr COLORREF kCrossColour = RGB(192, 192, 192);

// Covers both rectangles, so a drag works in any direction and keeps the start cell: (10,10,11,11)
// with (5,12,6,13) gives (5,10,11,13).
CRect Span(const CRect& a, const CRect& b)
{
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

// The client rectangle of an image rectangle in one view.
BOOL ClientOf(CImageViewSite* view, const CRect& rc, CRect* out)
{
    if (!view) return FALSE;
    const CViewGeometry& g = view->GetGeometry();
    CRect first, last;
    g.ImageToClientCell(rc.left, rc.top, &first);
    // Right and bottom are exclusive, so a rectangle from 10 to 13 uses cells 10 and 12; the far
    // edges of the last cell then cover a magnified pixel completely.
    g.ImageToClientCell(rc.right - 1, rc.bottom - 1, &last);
    out->SetRect(first.left, first.top, last.right, last.bottom);
    return TRUE;
}

}  // namespace

CRect CImageTracker::ImageRect() const
{
    return m_pView ? m_pView->GetGeometry().GetImageRect() : CRect(0, 0, 0, 0);
}

// A rectangle wholly outside collapses to an empty one instead of an inverted one: in an image 320
// wide, 330 to 340 becomes 330 to 330.
CRect CImageTracker::ClipToImage(const CRect& rect) const
{
    const CRect image = ImageRect();
    CRect r(std::max(rect.left, image.left), std::max(rect.top, image.top), std::min(rect.right, image.right),
            std::min(rect.bottom, image.bottom));
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

BOOL CImageTracker::CellUnder(int x, int y, CRect* cell) const
{
    return m_pView && m_pView->GetGeometry().ClientToImageCell(x, y, cell);
}

// The high bit of GetKeyState is set while a key is down. Shift counts 1, Ctrl 2 and Alt 4, so
// Shift with Alt gives 5.
int CImageTracker::KeyFlags()
{
    int flags = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) flags |= 1;
    if (GetKeyState(VK_CONTROL) & 0x8000) flags |= 2;
    if (GetKeyState(VK_MENU) & 0x8000) flags |= 4;
    return flags;
}

void CImageTracker::InvalidateEverywhere(const CRect& imageRect, BOOL erase) const
{
    if (!m_pView || imageRect.IsRectEmpty()) return;
    for (CImageViewSite* view : m_pView->GetDocumentViews()) {
        CRect client;
        if (!ClientOf(view, imageRect, &client)) continue;
        client.InflateRect(1, 1);
        view->InvalidateClient(client, erase);
    }
}

void CImageTracker::Outline(const CRect& before)
{
    // The old rectangle needs its own repaint, since DrawXor covers just the new m_rc.
    InvalidateEverywhere(before, FALSE);
    DrawXor();
}

void CImageTracker::StartTrack(CImageViewSite* view, int x, int y)
{
    m_pView = view;
    if (!view || GetCapture()) return;
    if (m_nState != None) Reset();
    CRect cell;
    if (!CellUnder(x, y, &cell)) return;
    if (CWnd* wnd = view->GetViewWnd()) wnd->SetCapture();
    m_ptPress = CPoint(x, y);
    m_rcStart = cell;
    m_rc = ClipToImage(cell);
    m_nState = Pressed;
    m_nFlags = KeyFlags();
    DrawXor();
}

void CImageTracker::Track(int x, int y)
{
    if (m_nState != Pressed && m_nState != Dragging) return;
    const int dx = x - m_ptPress.x, dy = y - m_ptPress.y;
    // Only a squared distance above 4 makes a drag: 2 pixels sideways stay a click, while 2 by 1
    // gives 5 and drags. Moving back does not return the state to Pressed.
    if (m_nState == Pressed && dx * dx + dy * dy > kDragThresholdSquared) m_nState = Dragging;
    CRect cell;
    // A failed lookup does not end the drag: the cell is clamped to the image before it enters the
    // span.
    if (!CellUnder(x, y, &cell)) {
        const CRect image = ImageRect();
        cell.SetRect(std::clamp<int>(cell.left, image.left, image.right),
                     std::clamp<int>(cell.top, image.top, image.bottom),
                     std::clamp<int>(cell.right, image.left, image.right),
                     std::clamp<int>(cell.bottom, image.top, image.bottom));
    }
    const CRect before = m_rc;
    m_rc = ClipToImage(Span(m_rcStart, cell));
    Outline(before);
}

int CImageTracker::EndTrack(int x, int y)
{
    if (m_nState != Pressed && m_nState != Dragging) return 0;
    const int result = m_nState == Pressed ? 1 : 2;
    Track(x, y);
    // Keys held at the press or at the release both count.
    m_nFlags |= KeyFlags();
    ReleaseCapture();
    m_nState = Finished;
    Invalidate();
    return result;
}

void CImageTracker::Cancel()
{
    // Invalidate does nothing in state None, so the repaint comes before the state is cleared.
    Invalidate();
    if (m_nState == Pressed || m_nState == Dragging) ReleaseCapture();
    m_nState = None;
}

void CImageTracker::Reset()
{
    Invalidate();
    m_nState = None;
}

BOOL CImageTracker::GetRect(CRect* rect) const
{
    if (m_nState == None) return FALSE;
    *rect = m_rc;
    return TRUE;
}

BOOL CImageTracker::GetClientRect(CImageViewSite* view, CRect* rect) const
{
    if (m_nState == None) return FALSE;
    return ClientOf(view, m_rc, rect);
}

void CImageTracker::SelectAll(CImageViewSite* view)
{
    m_pView = view;
    if (!view || GetCapture()) return;
    if (m_nState != None) Reset();
    m_rc = ImageRect();
    m_nState = Finished;
    Invalidate();
}

BOOL CImageTracker::IsWholeImage() const { return m_pView && m_rc == ImageRect(); }

void CImageTracker::Invalidate()
{
    if (m_nState != None) InvalidateEverywhere(m_rc, FALSE);
}

void CImageTracker::DrawXor()
{
    if (m_nState != None) InvalidateEverywhere(m_rc, FALSE);
}

void CImageTracker::PaintDragging(CImageViewSite* view, CDC* dc) const
{
    CRect r;
    if ((m_nState != Pressed && m_nState != Dragging) || !dc || !GetClientRect(view, &r)) return;
    const int oldRop = dc->SetROP2(R2_XORPEN);
    if (m_nEllipse) {
        CPen white(PS_SOLID, 1, RGB(255, 255, 255));
        CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
        CPen* oldPen = dc->SelectObject(&white);
        dc->Ellipse(&r);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    } else {
        dc->DrawFocusRect(&r);
    }
    CPen cross(PS_SOLID, 1, kCrossColour);
    CPen* oldPen = dc->SelectObject(&cross);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    dc->MoveTo(cx, std::max<int>(cy - 7, r.top));
    // LineTo leaves out its end point, so 8 here draws 7 pixels past the centre, matching the 7
    // before it. The limits keep the cross within a small outline.
    dc->LineTo(cx, std::min<int>(cy + 8, r.bottom));
    dc->MoveTo(std::max<int>(cx - 7, r.left), cy);
    dc->LineTo(std::min<int>(cx + 8, r.right), cy);
    dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
}

void CImageTracker::DrawFinished(CImageViewSite* view, CDC* dc) const
{
    CRect r;
    if (m_nState != Finished || !dc || !GetClientRect(view, &r)) return;
    CPen dotted(PS_DOT, 1, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&dotted);
    // The opaque black background fills the gaps of the white dotted pen, so the line shows on
    // dark and bright pictures alike.
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldBk = dc->SetBkColor(RGB(0, 0, 0));
    const POINT points[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                             {r.left, r.bottom - 1}, {r.left, r.top}};
    dc->Polyline(points, 5);
    dc->SetBkColor(oldBk);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldPen);
}

// Works in the client coordinates of m_pView. The inside is checked first, so the edge zones count
// just outside the rectangle: with a frame size of 4 and a rectangle from 100 to 200, x 98 at y
// 150 hits the left edge. The bottom right corner comes back as HitTopLeft with bottomRight set to
// 1, which MoveResize needs to tell the two corners apart.
int CImageTracker::HitTest(int x, int y, int& bottomRight) const
{
    bottomRight = 0;
    CRect r;
    if (!GetClientRect(m_pView, &r)) return HitOutside;
    const CPoint p(x, y);
    if (r.PtInRect(p)) return HitInside;
    const int dx = std::max(GetSystemMetrics(SM_CXFRAME), 2);
    const int dy = std::max(GetSystemMetrics(SM_CYFRAME), 2);
    CRect in = r, out = r;
    in.DeflateRect(dx, dy);
    out.InflateRect(dx, dy);
    const struct {
        CRect area;
        int code;
    } zones[] = {
        {CRect(in.left, out.top, in.right, in.top), HitTop},
        {CRect(out.left, in.top, in.left, in.bottom), HitLeft},
        {CRect(in.left, in.bottom, in.right, out.bottom), HitBottom},
        {CRect(in.right, in.top, out.right, in.bottom), HitRight},
        {CRect(out.left, out.top, in.left, in.top), HitTopLeft},
        {CRect(in.right, out.top, out.right, in.top), HitTopRight},
        {CRect(out.left, in.bottom, in.left, out.bottom), HitBottomLeft},
    };
    for (const auto& z : zones)
        if (z.area.PtInRect(p)) return z.code;
    if (CRect(in.right - 1, in.bottom - 1, out.right - 1, out.bottom - 1).PtInRect(p)) {
        bottomRight = 1;
        return HitTopLeft;
    }
    return HitOutside;
}

// Replays the selection as a drag from its top left corner, which rebuilds the tracking state for
// MoveResize. Without a selection, or when a lookup fails, it returns before taking the capture.
void CImageTracker::StartMoveResize(int x, int y)
{
    if (!GetClientRect(m_pView, &m_rcMoveClient)) return;
    CRect cell;
    if (!CellUnder(x, y, &cell)) return;
    m_ptGrab = CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    if (!CellUnder(m_rcMoveClient.left, m_rcMoveClient.top, &cell)) return;
    if (CWnd* wnd = m_pView->GetViewWnd()) wnd->SetCapture();
    m_ptPress = m_rcMoveClient.TopLeft();
    m_rcStart = cell;
    m_rc = ClipToImage(cell);
    m_nState = Pressed;
    m_nFlags = 0;
    DrawXor();
    Track(m_rcMoveClient.right - 1, m_rcMoveClient.bottom - 1);
    // Track leaves a very small rectangle in Pressed, so the state is set outright.
    m_nState = Dragging;
}

void CImageTracker::MoveResize(int code, int x, int y, int bottomRight)
{
    CRect cell;
    if (!CellUnder(x, y, &cell)) return;
    const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
    m_nState = Dragging;
    const CRect before = m_rc;
    if (bottomRight) code = HitBottomRight;
    const bool left = code == HitLeft || code == HitTopLeft || code == HitBottomLeft;
    const bool right = code == HitRight || code == HitTopRight || code == HitBottomRight;
    const bool top = code == HitTop || code == HitTopLeft || code == HitTopRight;
    const bool bottom = code == HitBottom || code == HitBottomLeft || code == HitBottomRight;
    if (code == HitInside) {
        const CRect image = ImageRect();
        // Moves by the step since the last call, then pushes back at the edges with the size kept:
        // left 3 moved by -5 gives -2 and is shifted to 0.
        m_rc.OffsetRect(cx - m_ptGrab.x, cy - m_ptGrab.y);
        if (m_rc.left < image.left) m_rc.OffsetRect(image.left - m_rc.left, 0);
        if (m_rc.top < image.top) m_rc.OffsetRect(0, image.top - m_rc.top);
        if (m_rc.right > image.right) m_rc.OffsetRect(image.right - m_rc.right, 0);
        if (m_rc.bottom > image.bottom) m_rc.OffsetRect(0, image.bottom - m_rc.bottom);
        m_rc = ClipToImage(m_rc);  // a selection wider than the image keeps inside it
        m_ptGrab = CPoint(cx, cy);
    }
    // The strict test leaves at least three pixels: with right at 20, left may go to 17 at most.
    // An edge that comes too close stays put while the other edge of a corner can still follow.
    if (left && cx < m_rc.right - kMinEdgeGap) m_rc.left = cx;
    if (right && cx > m_rc.left + kMinEdgeGap) m_rc.right = cx;
    if (top && cy < m_rc.bottom - kMinEdgeGap) m_rc.top = cy;
    if (bottom && cy > m_rc.top + kMinEdgeGap) m_rc.bottom = cy;
    m_rc = ClipToImage(m_rc);
    Outline(before);
}

void CImageTracker::EndMoveResize()
{
    ReleaseCapture();
    // Set before the repaints, so that the paint they cause draws the finished outline.
    m_nState = Finished;
    if (!m_pView) return;
    for (CImageViewSite* view : m_pView->GetDocumentViews()) {
        view->InvalidateClient(m_rcMoveClient, FALSE);
        CRect now;
        if (GetClientRect(view, &now)) view->InvalidateClient(now, FALSE);
    }
}
