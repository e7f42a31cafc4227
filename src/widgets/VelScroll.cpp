/*
 * Wraps flat scroll bars for one window, paints a slider in the dark look and shows text as fixed
 * cells cut from bitmap strips. CVelScrollBar keeps the window given to InitializeScrollBar and
 * hands it to each later call, so that call comes first. CVelSlider leaves painting to the
 * platform outside the dark look and otherwise draws everything itself, thumb first. CVelStatic
 * holds its own copy of the text; its setters change that copy or the highlighted range and
 * invalidate, and OnPaint turns each character into a cell of 7 by 13 pixels.
 */
#include "VelScroll.h"

#include <QSlider>

#include "MsgBox.h"
#include "OwnerDraw.h"

// --- CVelScrollBar

BOOL CVelScrollBar::InitializeScrollBar(CWnd* window)
{
    m_pWnd = window;
    const BOOL result = InitializeFlatSB(window);
    // Flat mode and the grey track are set only after success. The FALSE at the end of each call
    // holds back a redraw per property.
    if (result == 1) {
        FlatSB_SetScrollProp(window, WSB_PROP_VSTYLE, FSB_FLAT_MODE, FALSE);
        FlatSB_SetScrollProp(window, WSB_PROP_HSTYLE, FSB_FLAT_MODE, FALSE);
        FlatSB_SetScrollProp(window, WSB_PROP_VBKGCOLOR, VEL_GREY, FALSE);
        FlatSB_SetScrollProp(window, WSB_PROP_HBKGCOLOR, VEL_GREY, FALSE);
    }
    return result;
}

long CVelScrollBar::UninitializeScrollBar() { return static_cast<long>(UninitializeFlatSB(m_pWnd)); }
BOOL CVelScrollBar::EnableScrollBar(int bar, UINT arrows) { return FlatSB_EnableScrollBar(m_pWnd, bar, arrows); }
BOOL CVelScrollBar::ShowScrollBar(int bar, BOOL show) { return FlatSB_ShowScrollBar(m_pWnd, bar, show); }
BOOL CVelScrollBar::GetScrollRange(int bar, LPINT minimum, LPINT maximum)
{
    return FlatSB_GetScrollRange(m_pWnd, bar, minimum, maximum);
}
BOOL CVelScrollBar::GetScrollInfo(int bar, SCROLLINFO* info) { return FlatSB_GetScrollInfo(m_pWnd, bar, info); }
int CVelScrollBar::GetScrollPos(int bar) { return FlatSB_GetScrollPos(m_pWnd, bar); }
BOOL CVelScrollBar::GetScrollProp(int index, LPINT value) { return FlatSB_GetScrollProp(m_pWnd, index, value); }
int CVelScrollBar::SetScrollPos(int bar, int pos, BOOL redraw) { return FlatSB_SetScrollPos(m_pWnd, bar, pos, redraw); }
int CVelScrollBar::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw)
{
    return FlatSB_SetScrollInfo(m_pWnd, bar, info, redraw);
}
int CVelScrollBar::SetScrollRange(int bar, int minimum, int maximum, BOOL redraw)
{
    return FlatSB_SetScrollRange(m_pWnd, bar, minimum, maximum, redraw);
}
BOOL CVelScrollBar::SetScrollProp(UINT index, INT_PTR value, BOOL redraw)
{
    return FlatSB_SetScrollProp(m_pWnd, index, value, redraw);
}

// --- CVelSlider

BEGIN_MESSAGE_MAP(CVelSlider, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CVelSlider::OnPaint()
{
    // This has to come before CPaintDC is constructed: that marks the window as painted, and the
    // default painting would then find nothing left to draw.
    if (!IsDarkLook()) {
        Default();
        return;
    }
    auto* slider = qobject_cast<QSlider*>(GetWidget());
    const QSlider::TickPosition ticks = slider ? slider->tickPosition() : QSlider::TicksBelow;
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, VEL_DIALOG_BACK);

    CRect thumb;
    GetThumbRect(&thumb);
    // Half the thumb's width is also the height of its tip, the same measure DrawPentaFrame uses,
    // so fill and bevel fit together.
    const int h = (thumb.right - thumb.left) / 2;
    CBrush grey(VEL_GREY);
    CPen greyPen(PS_SOLID, 1, VEL_GREY);
    if (ticks == QSlider::TicksBothSides) {
        dc.FillRect(&thumb, &grey);
        DrawFrame(&dc, thumb, 4);
    } else if (ticks == QSlider::TicksAbove) {
        // For a thumb 10 wide and 20 high at (0, 0), h is 5: the body fills from y = 5 down and
        // the triangle joins (0, 5), (9, 5) and (5, 0).
        CRect body = thumb;
        body.top += h;
        dc.FillRect(&body, &grey);
        CPen* oldPen = dc.SelectObject(&greyPen);
        CBrush* oldBrush = dc.SelectObject(&grey);
        const POINT tri[] = {{body.left, body.top}, {body.right - 1, body.top}, {(body.left + body.right) / 2, body.top - h}};
        dc.Polygon(tri, 3);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        DrawPentaFrame(&dc, thumb, 4, 1);
    } else {
        // Also taken when the slider has no ticks. With the same thumb the body ends at y = 15 and
        // the tip reaches (5, 19).
        CRect body = thumb;
        body.bottom -= h;
        dc.FillRect(&body, &grey);
        CPen* oldPen = dc.SelectObject(&greyPen);
        CBrush* oldBrush = dc.SelectObject(&grey);
        const int middle = (body.left + body.right) / 2;
        const POINT tri[] = {{body.left, body.bottom - 1}, {body.right - 1, body.bottom - 1}, {middle, body.bottom - 1 + h}};
        dc.Polygon(tri, 3);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        DrawPentaFrame(&dc, thumb, 4, 0);
    }
    // The finished thumb is cut out of the clip region, so the channel drawn next cannot run
    // across it.
    dc.ExcludeClipRect(&thumb);

    CRect channel;
    GetChannelRect(&channel);
    channel.bottom = channel.top + 3;
    DrawFrame(&dc, channel, 5);

    CPen tickPen(PS_SOLID, 1, IsWindowEnabled() ? VEL_TEXT : VEL_DISABLED_TEXT);
    CPen* oldPen = dc.SelectObject(&tickPen);
    if (ticks != QSlider::NoTicks) {
        const int y0 = thumb.top - 6;
        // The end marks are inset by about half a thumb. A channel from 10 to 110 with h = 5 puts
        // them at 14 and 103.
        const int x0 = channel.left + h - 1;
        const int x1 = channel.right - h - 2;
        dc.MoveTo(x0, y0);
        dc.LineTo(x0, thumb.top - 1);
        dc.MoveTo(x1, y0);
        dc.LineTo(x1, thumb.top - 1);
        const int n = GetNumTics();
        // The count includes both end marks, so fewer than three leave nothing to add, and the
        // test also keeps the divisor above zero. With 5 marks between 14 and 103 the step is
        // 22.25 and the inner ones fall at 36, 58 and 80; x stays fractional so that rounding
        // errors do not add up.
        if (n > 2) {
            const double step = static_cast<double>(x1 - x0) / (n - 1);
            double x = x0;
            for (int k = 1; k <= n - 2; ++k) {
                x += step;
                dc.MoveTo(static_cast<int>(x), y0);
                dc.LineTo(static_cast<int>(x), thumb.top - 3);
            }
        }
    }
    dc.SelectObject(oldPen);
    if (GetFocus() == this) {
        dc.SetBkColor(VEL_DIALOG_BACK);
        dc.SetTextColor(VEL_TEXT);
        dc.DrawFocusRect(&client);
    }
}

// OnPaint fills the whole client area in the dark look, so erasing first would only cause flicker.
BOOL CVelSlider::OnEraseBkgnd(CDC*) { return IsDarkLook() ? TRUE : static_cast<BOOL>(Default()); }

// --- CVelStatic

BEGIN_MESSAGE_MAP(CVelStatic, CButton)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
// The order is that of the glyphs in the symbol bitmaps: a character's index times 7 is its
// column. The closing blank has index 11, which gives the 77 of kBlankColumn, so a change here
// must keep the two in step.
const char kSymbols[] = "/:.dmsNEWS- ";
constexpr int kCell = 7;
constexpr int kGlyphHeight = 13;
constexpr int kBlankColumn = 77;
}  // namespace

CVelStatic::CVelStatic()
{
    m_bmpSymbol.LoadBitmap(IDB_VEL_SYMBOLS);
    m_bmpDigit.LoadBitmap(IDB_VEL_DIGITS);
    m_bmpSymbolHighlight.LoadBitmap(IDB_VEL_SYMBOLS_HIGHLIGHT);
    m_bmpDigitHighlight.LoadBitmap(IDB_VEL_DIGITS_HIGHLIGHT);
}

CVelStatic::~CVelStatic()
{
    for (CBitmap* b : {&m_bmpSymbol, &m_bmpDigit, &m_bmpSymbolHighlight, &m_bmpDigitHighlight})
        if (b->IsCreated()) b->DeleteObject();
}

// Upper and lower case differ: 's' gives 35 and 'S' gives 63. A character not in the table gives
// -1, which OnPaint turns into the blank.
int CVelStatic::SymbolColumn(char ch)
{
    for (int i = 0; kSymbols[i]; ++i)
        if (kSymbols[i] == ch) return kCell * i;
    return -1;
}

// OnPaint draws m_strText rather than the window's text, so both are set together. Null counts as
// empty.
void CVelStatic::SetWindowText(LPCSTR text)
{
    m_strText = text ? text : "";
    CWnd::SetWindowText(m_strText);
    Invalidate(FALSE);
}

// The range is not checked: positions outside the text match no cell. Start 2 with length 3
// highlights 2, 3 and 4; length 0 highlights nothing.
void CVelStatic::SetSelectedDigit(int start, int length)
{
    m_nSelectStart = start;
    m_nSelectLength = length;
    Invalidate(FALSE);
}

void CVelStatic::SetChar(int index, char ch)
{
    if (index < 0 || index >= m_strText.GetLength())
        AfxMessageBox("CVelStatic::SetChar(): nChar out of range.");
    else
        m_strText.SetAt(index, ch);
    // A copy is passed because SetWindowText assigns to m_strText while it reads its argument.
    // After an index out of range the text is set again unchanged.
    SetWindowText(CString(m_strText));
}

// Overwrites as many characters as part holds, so the length stays the same: "56" at index 3 turns
// "12:34" into "12:56". At index 4 it would run past the end, which brings the message and no
// change.
void CVelStatic::SetChar(int index, CString part)
{
    if (index < 0 || index + part.GetLength() > m_strText.GetLength()) {
        AfxMessageBox("CVelStatic::SetChar(): nChar out of range.");
    } else {
        m_strText.Delete(index, part.GetLength());
        m_strText.Insert(index, part);
    }
    SetWindowText(CString(m_strText));
}

char CVelStatic::GetChar(int index)
{
    if (index < 0 || index >= m_strText.GetLength()) {
        AfxMessageBox("CVelStatic::GetChar(): nChar out of range.");
        return static_cast<char>(0xFF);
    }
    return m_strText[index];
}

// Shows no message for a range beyond the text; Mid cuts it to what is there.
CString CVelStatic::GetChar(int index, int count) { return m_strText.Mid(index, count); }

void CVelStatic::OnPaint()
{
    // Constructed even for an empty text, since the window would otherwise stay marked for
    // painting and be asked again and again.
    CPaintDC dc(this);
    const int n = m_strText.GetLength();
    if (n <= 0) return;
    CBitmap cells;  // outlives the DCs drawing on it
    // Made compatible with the window's context, not with strip: a new memory context holds a
    // monochrome bitmap, and the cells would lose their colours.
    cells.CreateCompatibleBitmap(&dc, n * kCell, kGlyphHeight);
    CDC strip;
    strip.CreateCompatibleDC(&dc);
    CBitmap* oldCells = strip.SelectObject(&cells);
    CDC glyphs;
    glyphs.CreateCompatibleDC(&dc);
    for (int i = 0; i < n; ++i) {
        const bool highlighted = m_nSelectStart <= i && i <= m_nSelectStart + m_nSelectLength - 1;
        const char ch = m_strText[i];
        CBitmap* source = nullptr;
        int x = 0;
        if (ch >= '0' && ch <= '9') {
            source = highlighted ? &m_bmpDigitHighlight : &m_bmpDigit;
            x = kCell * (ch - '0');
        } else {
            source = highlighted ? &m_bmpSymbolHighlight : &m_bmpSymbol;
            x = SymbolColumn(ch);
            // A character without a glyph shows as a blank.
            if (x < 0) x = kBlankColumn;
        }
        CBitmap* old = glyphs.SelectObject(source);
        strip.BitBlt(kCell * i, 0, kCell, kGlyphHeight, &glyphs, x, 0, SRCCOPY);
        glyphs.SelectObject(old);
    }
    // The finished row goes to the window in one copy, so no half-drawn text shows.
    dc.BitBlt(0, 0, n * kCell, kGlyphHeight, &strip, 0, 0, SRCCOPY);
    strip.SelectObject(oldCells);
    glyphs.DeleteDC();
    strip.DeleteDC();
}

BOOL CVelStatic::OnEraseBkgnd(CDC*) { return TRUE; }
