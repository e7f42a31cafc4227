// Points, sizes and rectangles with the program's semantics: right and bottom are exclusive.
// Conversion to Qt only through AfxToQRect / AfxFromQRect (QRect::right() is left + width - 1).
#pragma once

#include "WinTypes.h"

// A plain aggregate without initialisers: a local POINT declared without braces holds
// indeterminate values, while CPoint starts at 0, 0. The same goes for SIZE and RECT.
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
// The order of the four fields matters: CRect views left, top and right, bottom as two points.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    CSize(const SIZE& s) : SIZE(s) {}
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSize& o) const { return !(*this == o); }
    CSize operator+(const CSize& o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(const CSize& o) const { return CSize(cx - o.cx, cy - o.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    void operator+=(const CSize& o) { cx += o.cx, cy += o.cy; }
    void operator-=(const CSize& o) { cx -= o.cx, cy -= o.cy; }
};

// Adds operations but no data to POINT; CRect's corner accessors depend on that. The difference of
// two points is a size, while a point plus or minus a size is again a point.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(const POINT& p) : POINT(p) {}
    // Explicit, so that a size is not silently taken for a position.
    explicit CPoint(const SIZE& s) : POINT{s.cx, s.cy} {}
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(const CSize& s) { Offset(s.cx, s.cy); }
    void SetPoint(int x_, int y_) { x = x_, y = y_; }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
    CPoint operator+(const CSize& s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(const CSize& s) const { return CPoint(x - s.cx, y - s.cy); }
    CSize operator-(const CPoint& p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator+(const CPoint& p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    void operator+=(const CSize& s) { Offset(s); }
    void operator-=(const CSize& s) { Offset(-s.cx, -s.cy); }
    void operator+=(const CPoint& p) { Offset(p.x, p.y); }
    void operator-=(const CPoint& p) { Offset(-p.x, -p.y); }
};

// Keeps the corners exactly as given. Nothing here reorders them except NormalizeRect, so a
// rectangle dragged from right to left has a negative width until that is called.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    CRect(const POINT& topLeft, const SIZE& size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(const POINT& topLeft, const POINT& bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // A reference into the rectangle: writing through it moves this corner alone and so changes
    // the size. To move the whole rectangle use OffsetRect or MoveToXY.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // The division drops the fraction towards zero: 0..5 has its centre at 2, and -5..0 at -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // True for inverted rectangles as well as for those without area, so normalise first if the
    // corners may be swapped. IsRectNull is narrower: 5, 5, 5, 5 is empty but not null.
    BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // The rectangle 0, 0, 10, 10 holds the point 9, 9 but not 10, 10, so a point on the shared
    // edge of two neighbours belongs to one of them only. An inverted rectangle holds no point.
    BOOL PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(const RECT* r) { *this = *r; }
    BOOL EqualRect(const RECT* r) const
    {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    void NormalizeRect();
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(const POINT& p) { OffsetRect(p.x, p.y); }
    void OffsetRect(const SIZE& s) { OffsetRect(s.cx, s.cy); }
    // Moves each side outwards, so the width grows by twice dx: 10..20 inflated by 2 becomes
    // 8..22.
    void InflateRect(int dx, int dy) { left -= dx, top -= dy, right += dx, bottom += dy; }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    // Nothing stops the sides from crossing: 0..4 deflated by 3 becomes 3..1, width -2, which
    // IsRectEmpty reports as empty.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    // FALSE and an empty rectangle when the two do not overlap
    BOOL IntersectRect(const RECT* a, const RECT* b);
    // the smallest rectangle holding both; empty inputs are ignored
    BOOL UnionRect(const RECT* a, const RECT* b);

    // Compares the coordinates, not the area: two empty rectangles at different places are
    // unequal.
    bool operator==(const RECT& r) const { return EqualRect(&r); }
    bool operator!=(const RECT& r) const { return !EqualRect(&r); }
    // Lets a CRect be passed where a RECT pointer is expected. The pointer is to this object
    // itself, so it must not be kept longer than the rectangle lives.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    CRect operator&(const RECT& r) const
    {
        CRect out;
        out.IntersectRect(this, &r);
        return out;
    }
    // Gives the bounding box, which may cover ground that neither has: 0..10 and 20..30 join to
    // 0..30.
    CRect operator|(const RECT& r) const
    {
        CRect out;
        out.UnionRect(this, &r);
        return out;
    }
};

// Declared only, so that this header pulls in no Qt headers; a caller of the conversions includes
// the Qt class it uses.
class QRect;
class QPoint;
class QSize;
QRect AfxToQRect(const CRect& r);
CRect AfxFromQRect(const QRect& r);
QPoint AfxToQPoint(const CPoint& p);
CPoint AfxFromQPoint(const QPoint& p);
// A top-level window's rectangle moved (and, where larger, shrunk) onto the primary screen's free area.
QRect AfxKeptOnScreen(const QRect& r);

class QColor;
QColor AfxToQColor(COLORREF c);
COLORREF AfxFromQColor(const QColor& c);

// 64-bit product, rounded half away from zero; -1 on a zero divisor.
int MulDiv(int number, int numerator, int denominator);

// Normal rectangle and show state of a window, as the settings store writes and reads them.
struct WINDOWPLACEMENT {
    // A default-made record already carries its own size here.
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 1;  // SW_SHOWNORMAL
    POINT ptMinPosition{-1, -1};
    POINT ptMaxPosition{-1, -1};
    RECT rcNormalPosition{0, 0, 0, 0};
};
