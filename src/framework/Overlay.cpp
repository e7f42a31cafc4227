/*
 * Keeps drag outlines as state and turns each change of that state into repaints. Constructed
 * trackers enter one shared list, which a window's paint walks through AfxDrawOverlays; a tracker
 * draws only for windows added to it. The shape and its visibility change only in Change, which
 * the drag calls, SetShape and Hide go through.
 */
#include "Overlay.h"

#include <algorithm>

#include "Dc.h"
#include "Wnd.h"

namespace {

// Every tracker, so a window's paint can draw the ones shown in it. UI thread.
std::vector<COverlayTracker*>& Trackers()
{
    static std::vector<COverlayTracker*> trackers;
    return trackers;
}

CRect Normalised(const CRect& r)
{
    CRect n(r);
    n.NormalizeRect();
    return n;
}

}  // namespace

COverlayTracker::COverlayTracker(Shape shape) : m_kind(shape)
{
    m_invalidate = [](CWnd* wnd, const CRect& area) {
        if (IsWindow(wnd)) wnd->InvalidateRect(&area, FALSE);
    };
    Trackers().push_back(this);
}

COverlayTracker::~COverlayTracker()
{
    // Hiding comes first, while the targets are still known, so the outline is repainted away; the
    // shared list must then drop the pointer before it dangles.
    Hide();
    auto& all = Trackers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void COverlayTracker::AddWindow(CWnd* wnd, Mapper mapper)
{
    if (!wnd) return;
    // Adding a window again replaces its mapper instead of listing it twice.
    RemoveWindow(wnd);
    m_targets.push_back(Target{wnd, std::move(mapper)});
    if (m_shown) m_invalidate(wnd, OutlineArea(wnd));
}

void COverlayTracker::RemoveWindow(CWnd* wnd)
{
    auto it = std::find_if(m_targets.begin(), m_targets.end(), [wnd](const Target& t) { return t.wnd == wnd; });
    if (it == m_targets.end()) return;
    // Must come before the erase: OutlineArea looks the window up among the targets and gives an
    // empty rectangle once it is gone.
    if (m_shown) m_invalidate(wnd, OutlineArea(wnd));
    m_targets.erase(it);
}

CRect COverlayTracker::Mapped(const Target& t) const
{
    // A line keeps its direction: normalising one from (0,10) to (10,0) would turn it into the
    // other diagonal, (0,0) to (10,10).
    const CRect shape = m_kind == Line ? m_shape : Normalised(m_shape);
    return t.mapper ? t.mapper(t.wnd, shape) : shape;
}

CRect COverlayTracker::OutlineArea(CWnd* wnd) const
{
    if (!m_shown) return CRect();
    for (const Target& t : m_targets) {
        if (t.wnd != wnd) continue;
        CRect r = Normalised(Mapped(t));
        r.InflateRect(1, 1);  // the outline's own pixels and one around, whatever the rounding
        return r;
    }
    return CRect();
}

// Invalidates where the outline was and where it is now, in every window.
void COverlayTracker::Change(const CRect& shape, bool shown)
{
    // OutlineArea reads the stored shape and visibility, so the old area is asked for before they
    // change and the new one after. Hiding makes the second loop idle, first showing makes this
    // one idle.
    for (const Target& t : m_targets)
        if (m_shown) m_invalidate(t.wnd, OutlineArea(t.wnd));
    m_shape = shape;
    m_shown = shown;
    for (const Target& t : m_targets)
        if (m_shown) m_invalidate(t.wnd, OutlineArea(t.wnd));
}

void COverlayTracker::Begin(CPoint anchor)
{
    m_anchor = anchor;
    m_dragging = true;
    Change(CRect(anchor, anchor), true);
}

void COverlayTracker::MoveTo(CPoint point)
{
    if (!m_dragging) return;
    Change(CRect(m_anchor, point), true);
}

void COverlayTracker::End(BOOL keep)
{
    if (!m_dragging) return;
    m_dragging = false;
    // With keep set nothing changes on screen, so no repaint is asked for.
    if (!keep) Change(m_shape, false);
}

void COverlayTracker::SetShape(const CRect& shape) { Change(shape, true); }

void COverlayTracker::Hide()
{
    m_dragging = false;
    if (m_shown) Change(m_shape, false);
}

void COverlayTracker::Draw(CDC* dc, CWnd* wnd) const
{
    if (!dc || !m_shown) return;
    for (const Target& t : m_targets) {
        if (t.wnd != wnd) continue;
        const CRect r = Mapped(t);
        CPen dark(PS_DOT, 1, RGB(0, 0, 0));
        CPen* oldPen = dc->SelectObject(&dark);
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        const int oldMode = dc->SetBkMode(OPAQUE);
        const COLORREF oldBk = dc->SetBkColor(RGB(255, 255, 255));  // the gaps in white: seen on any picture
        if (m_kind == Line) {
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.bottom);
        } else if (m_kind == Ellipse) {
            dc->Ellipse(Normalised(r));
        } else {
            dc->Rectangle(Normalised(r));
        }
        dc->SetBkColor(oldBk);
        dc->SetBkMode(oldMode);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
}

void AfxDrawOverlays(CDC* dc, CWnd* wnd)
{
    // Creation order, so a later tracker is drawn over an earlier one.
    for (COverlayTracker* t : Trackers()) t->Draw(dc, wnd);
}
