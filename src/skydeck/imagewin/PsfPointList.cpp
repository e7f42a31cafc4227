/*
 * A pick runs StartPick, TrackPick and EndPick in that order, and EndPick turns the tracker's
 * rectangle into one image point through AddStar and Add. The points stay in image coordinates,
 * and Draw maps them to client cells on each call, so a changed view geometry needs no change to
 * the list.
 */
#include "PsfPointList.h"

#include "Dc.h"
#include "GdiObject.h"
#include "ImageViewSite.h"
#include "VelImage.h"
#include "ViewGeometry.h"

namespace {

constexpr long long kNearestLimitSquared = 10000;  // image pixels, squared: closer than 100 pixels

}  // namespace

CPoint CPsfPointList::GetAt(int i) const
{
    if (i < 0 || i >= GetCount()) return CPoint(0, 0);
    return m_Points.GetAt(i);
}

void CPsfPointList::StartPick(CImageViewSite* view, int x, int y)
{
    m_pView = view;
    m_Tracker.StartTrack(view, x, y);
}

void CPsfPointList::TrackPick(int x, int y) { m_Tracker.Track(x, y); }

void CPsfPointList::EndPick(CVelImage* image, int x, int y)
{
    m_Tracker.EndTrack(x, y);
    CRect rect;
    if (image && m_Tracker.GetRect(&rect)) AddStar(image, rect);
    if (m_pView) m_pView->InvalidateAll(TRUE);
}

void CPsfPointList::AddStar(CVelImage* image, const CRect& rect)
{
    int x = 0, y = 0;
    image->GetCenterOfGravity(x, y, &rect);
    Add(x, y);
}

void CPsfPointList::Add(int x, int y)
{
    const CPoint p(x, y);
    for (int i = 0; i < GetCount(); ++i)
        if (m_Points.GetAt(i) == p) return;
    m_Points.Add(p);
}

void CPsfPointList::RemoveAll() { m_Points.RemoveAll(); }

void CPsfPointList::RemoveNearest(int x, int y)
{
    int best = -1;
    // The limit itself is out of reach because the comparison is strict: an offset of (60, 80)
    // gives 3600 + 6400 = 10000 and removes nothing.
    long long bestDistance = kNearestLimitSquared;
    for (int i = 0; i < GetCount(); ++i) {
        const long long dx = m_Points.GetAt(i).x - x, dy = m_Points.GetAt(i).y - y;
        const long long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best >= 0) m_Points.RemoveAt(best);
}

void CPsfPointList::Draw(CImageViewSite* view, CDC* dc) const
{
    if (!view || !dc) return;
    const CViewGeometry& g = view->GetGeometry();
    CPen pen(PS_SOLID, 1, m_Colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    CRect shown;
    shown.IntersectRect(&g.GetDestRect(), &g.GetClientRect());
    for (int i = 0; i < GetCount(); ++i) {
        CRect cell, meet;
        g.ImageToClientCell(m_Points.GetAt(i).x, m_Points.GetAt(i).y, &cell);
        // Stars whose cell lies outside the visible part of the image get no mark.
        if (!meet.IntersectRect(&cell, &shown)) continue;
        const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
        // Rectangle leaves out the right and bottom edge, hence + 4: cx = 10 covers columns 7 to
        // 13.
        dc->Rectangle(cx - 3, cy - 3, cx + 4, cy + 4);
    }
    // The pen must leave the device context before its destructor deletes it.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}
