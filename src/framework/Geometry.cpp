/*
 * Does the rectangle arithmetic too long for the header, the conversions to and from Qt's types,
 * and scaled integer division. Intersection and union write their result into the object they are
 * called on and return whether it has any area. The conversions hold no state and carry a
 * rectangle over by origin and size.
 */
#include "Geometry.h"

#include <QColor>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <algorithm>

void CRect::NormalizeRect()
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

BOOL CRect::IntersectRect(const RECT* a, const RECT* b)
{
    // Built apart from this object, so a or b may point at it. Edges that only touch do not
    // overlap: 0..10 and 10..20 give 10..10, width 0.
    CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    *this = r;
    return TRUE;
}

BOOL CRect::UnionRect(const RECT* a, const RECT* b)
{
    // Copies, because a or b may be this rectangle, which is overwritten below.
    const CRect ra(*a), rb(*b);
    if (ra.IsRectEmpty()) {
        *this = rb;
    } else if (rb.IsRectEmpty()) {
        *this = ra;
    } else {
        SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                std::max(ra.bottom, rb.bottom));
    }
    if (IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    return TRUE;
}

QRect AfxToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QRect AfxKeptOnScreen(const QRect& rect)
{
    QRect r = rect;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return r;
    const QRect avail = screen->availableGeometry();
    r.setWidth(std::clamp(r.width(), 1, std::max(avail.width(), 1)));
    r.setHeight(std::clamp(r.height(), 1, std::max(avail.height(), 1)));
    // The size is cut before the position, since std::clamp needs its upper bound no lower than
    // its lower one. On an area 0..1920, left 1800 with width 400 becomes 1520.
    r.moveLeft(std::clamp(r.left(), avail.left(), avail.left() + avail.width() - r.width()));
    r.moveTop(std::clamp(r.top(), avail.top(), avail.top() + avail.height() - r.height()));
    return r;
}
CRect AfxFromQRect(const QRect& r) { return CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }
QPoint AfxToQPoint(const CPoint& p) { return QPoint(p.x, p.y); }
CPoint AfxFromQPoint(const QPoint& p) { return CPoint(p.x(), p.y()); }

QColor AfxToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF AfxFromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long d = denominator;
    bool negative = (p < 0) != (d < 0);
    long long ap = p < 0 ? -p : p, ad = d < 0 ? -d : d;
    // Works on magnitudes and puts the sign back afterwards: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and
    // -5 gives -3.
    long long q = (ap + ad / 2) / ad;
    if (q > 0x7fffffffLL) return -1;
    return static_cast<int>(negative ? -q : q);
}
