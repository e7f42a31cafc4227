/*
 * Follows a line from mouse press to release in image coordinates, so that each view can place it
 * by its own geometry. StartLine takes the mouse capture, TrackLine moves the end, and EndLine or
 * DrawLine finishes and releases the capture; ClearLine removes a finished line. These steps only
 * invalidate areas, and the line appears when a view's painting calls PaintDragging or
 * DrawFinished, each of which draws only in its own states.
 */
#include "ImageLine.h"

#include <algorithm>

#include "Dc.h"
#include "GdiObject.h"
#include "ImageDocSite.h"
#include "ImageViewSite.h"
#include "ImgDraw.h"
#include "ImgOpClass.h"
#include "Keys.h"
#include "ViewGeometry.h"
#include "VelImage.h"
#include "Wnd.h"

namespace {

// The division drops the remainder, so a one-pixel cell from 5 to 6 gives (5 + 6) / 2 = 5, the
// pixel itself.
CPoint Centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The client centre of an image point's cell in a view (cells of max(index, 1) pixels, not clipped).
CPoint ClientCentre(CImageViewSite* view, CPoint p, CRect* cell = nullptr)
{
    CRect c;
    view->GetGeometry().ImageToClientCell(p.x, p.y, &c);
    if (cell) *cell = c;
    return Centre(c);
}

}  // namespace

void CImageLine::StartLine(CImageViewSite* view, int x, int y)
{
    if (m_nState != None && m_nState != Finished) return;
    m_pView = view;
    // No line starts while a window of this thread already holds the mouse capture.
    if (!view || GetCapture()) return;
    CRect cell;
    if (!view->GetGeometry().ClientToImageCell(x, y, &cell)) return;
    if (CWnd* wnd = view->GetViewWnd()) wnd->SetCapture();
    m_nState = Pressed;
    m_ptStart = m_ptEnd = Centre(cell);
    // Needs the state set above, as DrawXor does nothing outside Pressed and Dragging.
    DrawXor();
}

void CImageLine::TrackLine(int x, int y)
{
    if (m_nState != Pressed && m_nState != Dragging) return;
    const CRect client = m_pView->GetGeometry().GetClientRect();
    // With the capture held the mouse can leave the window: in a client 640 wide, 700 becomes 639
    // and -5 becomes 0. The inner max keeps the bounds in order for an empty client.
    x = std::clamp<int>(x, 0, std::max<int>(client.Width() - 1, 0));
    y = std::clamp<int>(y, 0, std::max<int>(client.Height() - 1, 0));
    CRect cell;
    if (!m_pView->GetGeometry().ClientToImageCell(x, y, &cell)) return;
    // Called on both sides of the change: first for the area of the old line, then for that of the
    // new one.
    DrawXor();
    m_ptEnd = Centre(cell);
    DrawXor();
    m_nState = Dragging;
}

void CImageLine::EndLine()
{
    if (m_nState != Pressed && m_nState != Dragging) return;
    // Has to come before the state changes, or the dragged line would not be invalidated.
    DrawXor();
    // ReleaseCapture sends WM_CAPTURECHANGED at once; with the state already Finished, a nested
    // EndLine returns without effect.
    m_nState = Finished;
    ReleaseCapture();
}

void CImageLine::ClearLine()
{
    if (m_nState != Finished) return;
    // Set before the views update, so that their immediate repaint no longer finds a finished line
    // to draw.
    m_nState = None;
    if (!m_pView) return;
    for (CImageViewSite* view : m_pView->GetDocumentViews()) {
        const CPoint a = ClientCentre(view, m_ptStart), b = ClientCentre(view, m_ptEnd);
        // The ends can lie in any order: (10,40) and (30,20) give the rectangle (10,20) to
        // (31,41), one past the far edges.
        view->InvalidateClient(CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                                     std::max(a.y, b.y) + 1),
                               TRUE);
        if (CWnd* wnd = view->GetViewWnd()) wnd->UpdateWindow();
    }
}

void CImageLine::GetPoints(CPoint* start, CPoint* end) const
{
    if (start) *start = m_ptStart;
    if (end) *end = m_ptEnd;
}

BOOL CImageLine::ClientSpan(CImageViewSite* view, CRect* rect) const
{
    CRect a, b;
    const CViewGeometry& g = view->GetGeometry();
    // A single & makes both calls run; with && the second cell could stay unset although the union
    // below uses it.
    const BOOL visible = g.ImageToClientCell(m_ptStart.x, m_ptStart.y, &a) & g.ImageToClientCell(m_ptEnd.x, m_ptEnd.y, &b);
    rect->SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
    return visible;
}

void CImageLine::InvalidateEverywhere(BOOL erase) const
{
    if (!m_pView) return;
    for (CImageViewSite* view : m_pView->GetDocumentViews()) {
        CRect r;
        ClientSpan(view, &r);
        r.InflateRect(1, 1);
        view->InvalidateClient(r, erase);
    }
}

void CImageLine::DrawXor()
{
    if (m_nState == Pressed || m_nState == Dragging) InvalidateEverywhere(FALSE);
}

void CImageLine::PaintLine(CImageViewSite* view, CDC* dc, int style) const
{
    CPen pen(style, 1, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    const CPoint a = ClientCentre(view, m_ptStart), b = ClientCentre(view, m_ptEnd);
    dc->MoveTo(a.x, a.y);
    dc->LineTo(b.x, b.y);
    // The pen must be out of the device context before it is destroyed at the end of this method.
    dc->SelectObject(oldPen);
}

void CImageLine::PaintDragging(CImageViewSite* view, CDC* dc) const
{
    if ((m_nState != Pressed && m_nState != Dragging) || !view || !dc) return;
    // XOR with a white pen inverts what lies beneath, so the line is white on black and black on
    // white.
    const int oldRop = dc->SetROP2(R2_XORPEN);
    PaintLine(view, dc, PS_SOLID);
    dc->SetROP2(oldRop);
}

void CImageLine::DrawFinished(CImageViewSite* view, CDC* dc) const
{
    if (m_nState != Finished || !view || !dc) return;
    // In opaque mode the gaps of the dotted pen are filled with the background colour, which gives
    // white dots on black.
    const int oldMode = dc->SetBkMode(OPAQUE);
    const COLORREF oldBk = dc->SetBkColor(RGB(0, 0, 0));
    PaintLine(view, dc, PS_DOT);
    dc->SetBkColor(oldBk);
    dc->SetBkMode(oldMode);
}

void CImageLine::DrawLine(CImageDocSite* doc, int x, int y)
{
    if (m_nState != Pressed && m_nState != Dragging) return;
    // The release position becomes the final end point before the line is drawn into the image.
    TrackLine(x, y);
    DrawXor();
    if (doc && doc->GetImage() && doc->PrepareUndoBuf(UNDOBUF_COPY)) {
        ImgApply<CImgDrawLine>(*doc->GetImage(), [&](CImgDrawLine& op) { op.Do(m_ptStart, m_ptEnd, doc->GetForeground()); });
        m_pView->RenderImageRect(CRect(std::min(m_ptStart.x, m_ptEnd.x), std::min(m_ptStart.y, m_ptEnd.y),
                                       std::max(m_ptStart.x, m_ptEnd.x) + 1, std::max(m_ptStart.y, m_ptEnd.y) + 1));
        CRect span;
        // When an end's cell is off the client, the whole view is invalidated instead of the span.
        if (ClientSpan(m_pView, &span))
            m_pView->InvalidateClient(span, FALSE);
        else
            m_pView->InvalidateAll(FALSE);
        doc->SetModifiedFlag(TRUE);
    }
    // The line finishes and the capture is released even if no image or undo state was available.
    m_nState = Finished;
    ReleaseCapture();
}
