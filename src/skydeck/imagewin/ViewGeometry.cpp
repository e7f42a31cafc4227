/*
 * Turns an image size, a client size and a zoom index into the visible image rectangle, the
 * destination rectangle and the scroll bar state, and maps points both ways through them. Size
 * changes, zoom steps and scrolling alter an input or the stored centre and then run Recalc, which
 * decides on the bars and hands each axis to RecalcAxis. The margin, cell mapping and scroll bar
 * methods only read those results, so they are as current as the last Recalc. A zoom change also
 * marks a pending frame fit, which AutoResizeFrame later uses up.
 */
#include "ViewGeometry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>

#include "App.h"
#include "MDIFrame.h"
#include "SystemMetrics.h"
#include "View.h"

namespace {

// Reductions of the indexes 0 .. -9 and the whole image pixels one display pixel covers at each.
constexpr double kReduction[10] = {2.0 / 3.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0,
                                   1.0 / 8.0, 1.0 / 12.0, 1.0 / 16.0, 1.0 / 20.0, 1.0 / 25.0};
constexpr int kBlock[10] = {1, 2, 3, 4, 6, 8, 12, 16, 20, 25};

// Folds an index into a table slot: -3 gives 3, and anything below -9 gives 9, so the -10 that
// ZoomOut asks about at the lowest zoom still reads inside the tables.
int ReductionSlot(int index) { return std::min(-std::min(index, 0), 9); }

// The overlap must have an area. Rectangles that only share an edge do not meet, so a cell
// starting at the image width counts as outside.
BOOL Meets(const CRect& a, const CRect& b)
{
    CRect r;
    return r.IntersectRect(&a, &b);
}

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

double CViewGeometry::Factor(int index) { return index >= 1 ? index : kReduction[ReductionSlot(index)]; }

int CViewGeometry::BlockSize(int index) { return index >= 1 ? 1 : kBlock[ReductionSlot(index)]; }

// Relies on kReduction falling from slot to slot: the first entry not above 1/m is also the
// largest such one. For m = 2 that is 1/2, index -1. m must be at least 1.
int CViewGeometry::FitIndex(int m)
{
    const double r = 1.0 / m;
    if (r >= 1) return Trunc(r);
    for (int slot = 0; slot < 9; ++slot)
        if (r >= kReduction[slot]) return -slot;
    return kMinZoom;
}

void CViewGeometry::SetImageSize(int width, int height)
{
    m_rcImage.SetRect(0, 0, width, height);
    ApplyTinyRule();
    // -1 keeps the stored centre, so an axis with a scroll bar stays where it was, clamped to the
    // new size. Centre() is what returns it to the middle.
    Recalc(-1, -1);
}

// Takes the full client area including the room for scroll bars, because Recalc subtracts the bars
// itself.
void CViewGeometry::SetClientSize(int right, int bottom)
{
    m_rcClient.SetRect(0, 0, right, bottom);
    Recalc(-1, -1);
}

// Const only in form: the results go through the pointers in Axis into the members. The size must
// be at least 1, which Recalc ensures, or the clamp of the centre would get a reversed range.
void CViewGeometry::RecalcAxis(const Axis& a, int requested) const
{
    const double f = Factor(m_nZoom);
    if (!a.bar) {
        *a.visLo = 0;
        *a.visHi = a.size;
        *a.centre = (a.size + 1) / 2;
        *a.destLo = (a.avail - a.disp) / 2;
        *a.destHi = *a.destLo + a.disp;
        *a.scrollMax = 0;
        return;
    }
    // A negative stored centre means none was set yet. The middle is then used, even if the caller
    // requested another centre.
    if (*a.centre < 0)
        *a.centre = (a.size + 1) / 2;
    else if (requested >= 0)
        *a.centre = requested;
    *a.centre = std::clamp(*a.centre, 0, a.size - 1);
    *a.destLo = 0;
    *a.destHi = a.avail;
    // When magnifying, the destination is rounded up to whole cells so that the last one may be
    // cut by the edge: 205 usable pixels at zoom 4 give 52 cells, 208 pixels.
    if (m_nZoom > 1) *a.destHi = ((m_nZoom + a.avail - 1) / m_nZoom) * m_nZoom;
    const int n = Trunc(*a.destHi / f) + 1;
    *a.scrollMax = a.size - Trunc(a.avail / f);
    // Only the visible edge is limited to 0..scrollMax here. The stored centre keeps its value, so
    // near an image border it need not be the middle of the visible range.
    int lo = *a.centre - n / 2;
    lo = std::max(lo, 0);
    lo = std::min(lo, *a.scrollMax);
    *a.visLo = lo;
    *a.visHi = lo + Trunc(*a.destHi / f);
    // At the image's end the cut cell is dropped. With size 100, 205 usable pixels and zoom 4, lo
    // is at most 49 and 52 cells would reach 101; shrinking to 204 pixels makes it end at 100.
    if (m_nZoom > 1 && *a.visHi >= a.size && a.avail % m_nZoom != 0) {
        *a.destHi = (a.avail / m_nZoom) * m_nZoom;
        *a.visHi = lo + Trunc(*a.destHi / f);
    }
}

void CViewGeometry::Recalc(int centreX, int centreY)
{
    const int W = m_rcImage.Width();
    const int H = m_rcImage.Height();
    if (W < 1 || H < 1) return;
    const int barW = GetSystemMetrics(SM_CXVSCROLL);
    const int barH = GetSystemMetrics(SM_CYHSCROLL);
    const double f = Factor(m_nZoom);
    const int dispW = Trunc(f * W);
    const int dispH = Trunc(f * H);
    const int cw = m_rcClient.Width();
    const int ch = m_rcClient.Height();
    // Each bar takes room from the other axis, so one can force the other. With 17-pixel bars, a
    // 190 x 300 image in a 200 x 200 client needs the vertical bar, which leaves 183 pixels and so
    // brings the horizontal one too.
    if (dispW > cw) {
        m_bHBar = 1;
        m_bVBar = dispH > ch - barH;
    } else {
        m_bHBar = 0;
        if (dispH > ch) {
            m_bVBar = 1;
            m_bHBar = dispW > cw - barW;
        } else {
            m_bVBar = 0;
        }
    }
    const int aw = m_bVBar ? cw - barW : cw;
    const int ah = m_bHBar ? ch - barH : ch;
    RecalcAxis({W, dispW, aw, m_bHBar, &m_nCentreX, &m_rcDest.left, &m_rcDest.right, &m_rcVisible.left,
                &m_rcVisible.right, &m_nHScrollMax},
               centreX);
    RecalcAxis({H, dispH, ah, m_bVBar, &m_nCentreY, &m_rcDest.top, &m_rcDest.bottom, &m_rcVisible.top,
                &m_rcVisible.bottom, &m_nVScrollMax},
               centreY);
}

// Keeps a reduced image from shrinking to a display pixel or less. The index it picks is never
// lower than the current one: 20 pixels at -9 cover 0.8, so the zoom goes back to -8.
BOOL CViewGeometry::ApplyTinyRule()
{
    const int W = m_rcImage.Width();
    const int H = m_rcImage.Height();
    if (W < 1 || H < 1) return FALSE;
    const double f = Factor(m_nZoom);
    if ((m_nZoom < 1 && f * W <= 1.0) || f * H <= 1.0) {
        const int fit = FitIndex(std::min(W, H));
        if (fit != m_nZoom) {
            m_nZoom = std::clamp(fit, static_cast<int>(kMinZoom), static_cast<int>(kMaxZoom));
            return TRUE;
        }
    }
    return FALSE;
}

// Finds the centre that leaves the image point under (x, y) in place. It reads the current zoom
// and rectangles, so it must run before m_nZoom changes. (-1, -1) tells Recalc to keep the centre.
CPoint CViewGeometry::AnchorCentre(int x, int y, int newIndex) const
{
    const CPoint stay(-1, -1);
    if (x < 0 || y < 0) return stay;
    CRect under, middle;
    if (!ClientToImageCell(x, y, &under)) return stay;
    if (!ClientToImageCell((m_rcDest.left + m_rcDest.right) / 2, (m_rcDest.top + m_rcDest.bottom) / 2, &middle))
        return stay;
    const double f = Factor(m_nZoom);
    const double g = Factor(newIndex);
    auto axis = [&](int c, int p) {
        // With centre 100, point 140 and a zoom from 1 to 2, the offset grows from 40 to 80
        // display pixels. The surplus 40 is 20 image pixels, so the centre becomes 120 and the
        // point is again 40 away.
        const int d = p - c;
        return c + Trunc((Trunc(d * g) - Trunc(d * f)) / g);
    };
    return CPoint(axis((middle.left + middle.right) / 2, (under.left + under.right) / 2),
                  axis((middle.top + middle.bottom) / 2, (under.top + under.bottom) / 2));
}

int CViewGeometry::ChangeZoom(int index, CPoint anchor)
{
    const int before = m_nZoom;
    m_nZoom = std::clamp(index, static_cast<int>(kMinZoom), static_cast<int>(kMaxZoom));
    ApplyTinyRule();
    // Compared after the tiny rule, which may undo the step. Then nothing is recalculated and no
    // frame fit is requested.
    if (m_nZoom == before) return 0;
    m_nSizePending = 1;
    Recalc(anchor.x, anchor.y);
    return 1;
}

int CViewGeometry::ZoomIn(int x, int y)
{
    const CPoint anchor = AnchorCentre(x, y, m_nZoom + 1);
    const int before = m_nZoom;
    m_nZoom = std::min(m_nZoom + 1, static_cast<int>(kMaxZoom));
    if (m_nZoom == before) return 0;
    m_nSizePending = 1;
    Recalc(anchor.x, anchor.y);
    return 1;
}

int CViewGeometry::ZoomOut(int x, int y) { return ChangeZoom(m_nZoom - 1, AnchorCentre(x, y, m_nZoom - 1)); }

int CViewGeometry::SetZoom(int index, int x, int y) { return ChangeZoom(index, AnchorCentre(x, y, index)); }

void CViewGeometry::ScrollTo(int bar, int position)
{
    // Adds half the visible span, since RecalcAxis subtracts it again: with 52 cells visible,
    // position 30 gives centre 56, and 56 - 26 is 30.
    if (bar == 0)
        m_nCentreX = (m_rcVisible.right - m_rcVisible.left + 1) / 2 + position;
    else
        m_nCentreY = (m_rcVisible.bottom - m_rcVisible.top + 1) / 2 + position;
    Recalc(-1, -1);
}

void CViewGeometry::Centre()
{
    m_nCentreX = (m_rcImage.Width() + 1) / 2;
    m_nCentreY = (m_rcImage.Height() + 1) / 2;
    Recalc(-1, -1);
}

BOOL CViewGeometry::IsCentred() const
{
    return m_nCentreX == (m_rcImage.Width() + 1) / 2 && m_nCentreY == (m_rcImage.Height() + 1) / 2;
}

void CViewGeometry::UpdateScrollBars(CView* view) const
{
    if (!view) return;
    view->ShowScrollBar(SB_HORZ, m_bHBar);
    view->ShowScrollBar(SB_VERT, m_bVBar);
    if (m_bHBar) {
        // The range is set without redrawing, as SetScrollPos redraws the bar right after.
        view->SetScrollRange(SB_HORZ, 0, m_nHScrollMax, FALSE);
        view->SetScrollPos(SB_HORZ, m_rcVisible.left, TRUE);
    }
    if (m_bVBar) {
        view->SetScrollRange(SB_VERT, 0, m_nVScrollMax, FALSE);
        view->SetScrollPos(SB_VERT, m_rcVisible.top, TRUE);
    }
}

CViewGeometry::FrameFit CViewGeometry::FitFrame(const CRect& mdi, const CRect& frame) const
{
    FrameFit fit;
    const double f = Factor(m_nZoom);
    const int edgeX = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFRAME);
    const int edgeY = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYFRAME);
    int w = Trunc(m_rcImage.Width() * f) + 2 * edgeX;
    int h = GetSystemMetrics(SM_CYCAPTION) + 2 * edgeY + Trunc(m_rcImage.Height() * f);
    const bool fitsW = frame.left + w <= mdi.right;
    const bool fitsH = frame.top + h <= mdi.bottom;
    if (!fitsW) w = frame.Width();
    if (!fitsH) h = frame.Height();
    // If only one side fits, that side grows by the scroll bar it will need and the other
    // stretches to the MDI edge. If neither fits, resize stays FALSE.
    if (fitsW && fitsH) {
        fit.result = 1;
        fit.resize = TRUE;
    } else if (fitsW) {
        w += GetSystemMetrics(SM_CXVSCROLL);
        if (frame.left + w < mdi.right) {
            h = mdi.bottom - frame.top;
            fit.resize = TRUE;
        }
    } else {
        h += GetSystemMetrics(SM_CYHSCROLL);
        if (frame.top + h < mdi.bottom) {
            w = mdi.right - frame.left;
            fit.resize = fitsH;
        }
    }
    fit.size = CSize(w, h);
    return fit;
}

int CViewGeometry::AutoResizeFrame(CWnd* view)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (main) {
        BOOL maximised = FALSE;
        CMDIChildWnd* active = main->MDIGetActive(&maximised);
        if (active && (maximised || active->IsIconic())) {
            m_nSizePending = 0;
            return 0;
        }
    }
    if (!m_nSizePending) return 0;
    // Cleared before the frame is looked up, so a request is used up even when there is no MDI
    // area.
    m_nSizePending = 0;
    auto* child = view ? dynamic_cast<CMDIChildWnd*>(view->GetParent()) : nullptr;
    QMdiSubWindow* sub = child ? child->GetSubWindow() : nullptr;
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return 0;
    // The frame's own reading of its area also holds while it is not shown yet (command-line files).
    CMDIFrameWnd* mdi = child->GetMDIFrame();
    const QRect a = mdi ? AfxToQRect(mdi->GetMDIClientRect()) : area->viewport()->rect();
    const QRect g = sub->geometry();
    // Edges are built from left + width because QRect::right() is one less than the exclusive edge
    // CRect uses.
    const FrameFit fit = FitFrame(CRect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height()),
                                  CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
    if (fit.resize) sub->resize(fit.size.cx, fit.size.cy);
    return fit.result;
}

BOOL CViewGeometry::GetMarginLeft(CRect* rect) const
{
    if (m_bHBar) return FALSE;
    rect->SetRect(0, 0, m_rcDest.left, m_rcClient.bottom);
    return TRUE;
}

BOOL CViewGeometry::GetMarginTop(CRect* rect) const
{
    if (m_bVBar) return FALSE;
    rect->SetRect(m_rcDest.left, 0, m_rcDest.right, m_rcDest.top);
    return TRUE;
}

BOOL CViewGeometry::GetMarginRight(CRect* rect) const
{
    const int bw = m_bVBar ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int bh = m_bHBar ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    if (!m_bHBar) {
        rect->SetRect(m_rcDest.right, 0, m_rcClient.right - bw, m_rcClient.bottom);
        return TRUE;
    }
    if (m_nZoom < 1) return FALSE;
    const int u = m_rcClient.right - bw;
    const int r = u % m_nZoom;
    // With a bar, a margin exists only where RecalcAxis dropped the cut cell: 205 pixels at zoom 4
    // leave the strip 204..205. A destination rounded up to 208 leaves none.
    if (r == 0 || m_rcDest.right >= u) return FALSE;
    rect->SetRect(m_rcClient.right - r - bw, 0, u, m_rcClient.bottom - bh);
    return TRUE;
}

BOOL CViewGeometry::GetMarginBottom(CRect* rect) const
{
    const int bw = m_bVBar ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int bh = m_bHBar ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    if (!m_bVBar) {
        rect->SetRect(m_rcDest.left, m_rcDest.bottom, m_rcDest.right, m_rcClient.bottom - bh);
        return TRUE;
    }
    if (m_nZoom < 1) return FALSE;
    const int v = m_rcClient.bottom - bh;
    const int r = v % m_nZoom;
    if (r == 0 || m_rcDest.bottom >= v) return FALSE;
    rect->SetRect(m_rcDest.left, m_rcClient.bottom - r - bh, m_rcClient.right - bw, v);
    return TRUE;
}

BOOL CViewGeometry::ClientToImageCell(int x, int y, CRect* cell) const
{
    const double f = Factor(m_nZoom);
    const int k = BlockSize(m_nZoom);
    const int ix = m_rcVisible.left + Trunc((x - m_rcDest.left) / f);
    const int iy = m_rcVisible.top + Trunc((y - m_rcDest.top) / f);
    // The cell is written even when the result is FALSE. At index -3, four display pixels into the
    // destination is image offset 16, cell 16..20.
    cell->SetRect(ix, iy, ix + k, iy + k);
    return Meets(*cell, m_rcImage);
}

BOOL CViewGeometry::ImageToClientCell(int x, int y, CRect* cell) const
{
    const double f = Factor(m_nZoom);
    const int k = CellSize(m_nZoom);
    const int cx = m_rcDest.left + Trunc((x - m_rcVisible.left) * f);
    const int cy = m_rcDest.top + Trunc((y - m_rcVisible.top) * f);
    cell->SetRect(cx, cy, cx + k, cy + k);
    return Meets(*cell, m_rcClient);
}

BOOL CViewGeometry::ImageToClientPoint(const CfPoint& point, CPoint* client) const
{
    const double fx = std::floor(point.fx);
    const double fy = std::floor(point.fy);
    CRect cell;
    if (!ImageToClientCell(Trunc(fx), Trunc(fy), &cell)) return FALSE;
    if (m_nZoom <= 1) {
        client->x = (cell.left + cell.right) / 2;
        client->y = (cell.top + cell.bottom) / 2;
        return TRUE;
    }
    const int k = m_nZoom;
    // Whole coordinates mean pixel centres: at zoom 4, 3.0 lands 2 pixels into the cell of pixel
    // 3.
    client->x = cell.left + Trunc(std::floor((point.fx - fx) * k + k * 0.5));
    client->y = cell.top + Trunc(std::floor((point.fy - fy) * k + k * 0.5));
    return TRUE;
}
