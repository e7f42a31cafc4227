/*
 * Draws the themed buttons and turns mouse messages into commands. Attaching subclasses a template
 * item and, for the owner-drawn kinds, changes its style so that the platform's draw requests
 * arrive in DrawItem. The push button holds each request in members while its helpers paint. The
 * repeating button shares one timer and one counter between press, tick and release. The toggle
 * button picks a bitmap from the item state and its own check flag, while the group box paints its
 * own frame only in the dark look.
 */
#include "VelButton.h"

#include <cstring>

#include "Keys.h"
#include "OwnerDraw.h"

IMPLEMENT_DYNCREATE(CVelButton, CButton)
IMPLEMENT_DYNCREATE(CVelToggleButton, CButton)

// --- CVelButton

BEGIN_MESSAGE_MAP(CVelButton, CButton)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVelButton::CVelButton() = default;

BOOL CVelButton::Attach(UINT id, CWnd* parent, COLORREF background, COLORREF text, COLORREF disabled, COLORREF focus,
                        UINT bevel)
{
    if (!SubclassDlgItem(id, parent)) return FALSE;
    if (!IsDarkLook()) {
        // A plain push button drawn by the platform.
        if (GetButtonStyle() == BS_OWNERDRAW) SetButtonStyle(BS_PUSHBUTTON);
        return TRUE;
    }
    SetButtonStyle(BS_OWNERDRAW);
    m_crBackground = background;
    m_crText = text;
    m_crDisabled = disabled;
    m_crFocus = focus;
    m_nBevel = bevel;
    return TRUE;
}

void CVelButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    m_pDrawItem = dis;
    m_pDC = CDC::FromHandle(dis->hDC);
    m_rcItem = dis->rcItem;
    m_rcFocus = dis->rcItem;
    m_rcFocus.DeflateRect(4, 4);
    m_nStyle = GetButtonStyle() & 0xFF;
    GetWindowText(m_szCaption, sizeof m_szCaption);
    // BS_OWNERDRAW is 0x0B, so its low bit is set and the button is painted; BS_PUSHBUTTON is 0
    // and would paint nothing.
    if (m_nStyle & 1) DrawPushButton();
    // The request and its device context are valid only during this message, so neither pointer is
    // kept.
    m_pDrawItem = nullptr;
    m_pDC = nullptr;
}

void CVelButton::DrawPushButton()
{
    const UINT state = m_pDrawItem->itemState;
    DrawGradationRect(m_pDC, m_rcItem, 0x000000, VEL_GREY);
    DrawFrame(m_pDC, m_rcItem, 4);
    DrawButtonText(m_pDC, m_rcItem, m_szCaption, m_crText);
    if (state & ODS_FOCUS) {
        m_pDC->DrawFocusRect(&m_rcFocus);
        DrawButtonText(m_pDC, m_rcItem, m_szCaption, m_crFocus);
        if (state & ODS_SELECTED) {
            // DrawFocusRect inverts pixels, so a second call on the same place would erase the
            // first. Repainting the ramp clears the earlier rectangle and caption before both are
            // drawn again, the caption one pixel lower and to the right.
            DrawGradationRect(m_pDC, m_rcItem, 0x000000, VEL_GREY);
            DrawFrame(m_pDC, m_rcItem, 7);
            CRect moved = m_rcItem;
            moved.OffsetRect(1, 1);
            DrawButtonText(m_pDC, moved, m_szCaption, m_crFocus);
            m_pDC->DrawFocusRect(&m_rcFocus);
        }
    } else if (state & ODS_DISABLED) {
        DrawButtonText(m_pDC, m_rcItem, m_szCaption, m_crDisabled);
    }
}

void CVelButton::DrawGradationRect(CDC* dc, CRect rect, COLORREF from, COLORREF to)
{
    const int width = rect.Width();
    if (width <= 0) return;
    // Linear step for one colour byte; shifts 0, 8 and 16 pick red, green and blue. From 0 to 128
    // over a width of 4 the columns get 0, 32, 64 and 96, so the end colour itself is not reached.
    auto channel = [width](COLORREF a, COLORREF b, int shift, int x) {
        const int f = static_cast<int>((a >> shift) & 0xFF), t = static_cast<int>((b >> shift) & 0xFF);
        return f + (t - f) * x / width;
    };
    for (int x = 0; x < width; ++x) {
        const COLORREF c = RGB(channel(from, to, 0, x), channel(from, to, 8, x), channel(from, to, 16, x));
        DrawFilledRect(dc, CRect(rect.left + x, rect.top, rect.left + x + 1, rect.bottom), c);
    }
}

void CVelButton::DrawFilledRect(CDC* dc, CRect rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FillRect(&rect, &brush);
}

void CVelButton::DrawButtonText(CDC* dc, CRect rect, const char* text, COLORREF colour)
{
    const COLORREF previous = dc->SetTextColor(colour);
    dc->SetBkMode(TRANSPARENT);
    // DT_VCENTER works only together with DT_SINGLELINE.
    dc->DrawText(text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(previous);
}

// The press is sent as a message, not called, so that a derived class's handler gets it:
// CVelRepeatButton starts its timer on a double click too.
void CVelButton::OnLButtonDblClk(UINT, CPoint)
{
    // A double click is a second press.
    SendMessage(WM_LBUTTONDOWN, 0, 0);
}

// Reports the background as erased, which avoids flicker, since the ramp covers the whole item.
BOOL CVelButton::OnEraseBkgnd(CDC*) { return TRUE; }

// --- CVelRepeatButton

BEGIN_MESSAGE_MAP(CVelRepeatButton, CVelButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVelRepeatButton::CVelRepeatButton()
{
    // The zeros stand if a query fails, giving 250 ms and 500 ms. A delay setting of 1 gives 500
    // ms, and a speed of 31 gives 1000 / 33 = 30 ms. The added 2 also keeps the divisor above
    // zero.
    int delay = 0;
    DWORD speed = 0;
    SystemParametersInfo(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    SystemParametersInfo(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    m_nFirstDelay = 250u * static_cast<UINT>(delay + 1);
    m_nRepeatInterval = 1000u / (static_cast<UINT>(speed) + 2u);
}

void CVelRepeatButton::SendClick()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), BN_CLICKED),
                            reinterpret_cast<LPARAM>(this));
}

void CVelRepeatButton::OnLButtonDown(UINT, CPoint)
{
    SetTimer(1, m_nFirstDelay);
    m_nRepeatCount = 0;
    // The platform's own press handling sets the pushed state that OnTimer and OnLButtonUp test.
    Default();
}

void CVelRepeatButton::OnTimer(UINT_PTR)
{
    if (!(GetState() & BST_PUSHED)) return;  // the mouse is off the button: wait for it to come back
    // Setting timer 1 again replaces its period, so the first tick ends the long delay and later
    // ones come at the repeat rate.
    SetTimer(1, m_nRepeatInterval);
    SendClick();
    ++m_nRepeatCount;
    Default();
}

void CVelRepeatButton::OnLButtonUp(UINT, CPoint)
{
    // After a hold in which three ticks sent the command, this makes the fourth.
    SendClick();
    KillTimer(1);
    if (GetCapture()) {
        ReleaseCapture();
        if (m_nRepeatCount == 0 && (GetState() & BST_PUSHED)) SendClick();
    }
    // The platform's release handling is not run: the command is ours, the button only comes up.
    SetState(FALSE);
}

BOOL CVelRepeatButton::OnEraseBkgnd(CDC*) { return TRUE; }

// --- CVelToggleButton

CVelToggleButton::~CVelToggleButton() { FreeBitmaps(); }

void CVelToggleButton::FreeBitmaps()
{
    for (CBitmap* b : {&m_bitmap, &m_bitmapSel, &m_bitmapFocus, &m_bitmapDisabled, &m_bitmapCheckFocus})
        if (b->IsCreated()) b->DeleteObject();
}

BOOL CVelToggleButton::LoadBitmaps(const char* normal, const char* pressed, const char* focused,
                                   const char* disabled, const char* checkedFocused)
{
    // Must come first, as a bitmap object has to be empty before it loads another. If the normal
    // bitmap then fails, the earlier set is already gone.
    FreeBitmaps();
    if (!normal || !m_bitmap.LoadBitmap(normal)) return FALSE;
    BOOL all = TRUE;
    const struct {
        CBitmap* bitmap;
        const char* name;
    } optional[] = {{&m_bitmapSel, pressed}, {&m_bitmapFocus, focused}, {&m_bitmapDisabled, disabled},
                    {&m_bitmapCheckFocus, checkedFocused}};
    // A null name is skipped without counting as a failure, and one failed load does not stop the
    // others.
    for (const auto& o : optional)
        if (o.name && !o.bitmap->LoadBitmap(o.name)) all = FALSE;
    return all;
}

BOOL CVelToggleButton::AutoLoad(UINT id, CWnd* parent)
{
    if (!SubclassDlgItem(id, parent)) return FALSE;
    CString caption;
    GetWindowText(caption);
    const CString u = caption + "U", d = caption + "D", f = caption + "F", x = caption + "X", s = caption + "S";
    // The caption serves as a resource name: "PLAY" loads "PLAYU", "PLAYD" and so on. The result
    // is ignored because only the normal bitmap is required.
    LoadBitmaps(u, d, f, x, s);
    if (!m_bitmap.IsCreated()) return FALSE;
    SetButtonStyle(BS_OWNERDRAW, FALSE);
    SizeToContent();
    return TRUE;
}

void CVelToggleButton::SizeToContent()
{
    const CSize size = m_bitmap.GetBitmapDimension();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CVelToggleButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const UINT state = dis->itemState;
    CBitmap* chosen = nullptr;
    // Pressed goes before focused, and focused before disabled. A pressed or focused state without
    // its bitmap falls through to the next test.
    if ((state & ODS_SELECTED) && m_bitmapSel.IsCreated()) {
        chosen = &m_bitmapSel;
    } else if ((state & ODS_FOCUS) && m_bitmapFocus.IsCreated()) {
        chosen = m_bCheck ? &m_bitmapCheckFocus : &m_bitmapFocus;
    } else {
        // A checked button without focus shows the pressed image; a disabled bitmap, when loaded,
        // replaces it.
        chosen = m_bCheck ? &m_bitmapSel : &m_bitmap;
        if ((state & ODS_DISABLED) && m_bitmapDisabled.IsCreated()) chosen = &m_bitmapDisabled;
    }
    if (!chosen->IsCreated()) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(chosen);
    const CRect r(dis->rcItem);
    dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory context before that is destroyed, so that it can be
    // selected again or deleted.
    memory.SelectObject(old);
}

// --- CVelRadioButton

BEGIN_MESSAGE_MAP(CVelRadioButton, CButton)
    ON_WM_ENABLE()
END_MESSAGE_MAP()

void CVelRadioButton::OnEnable(BOOL) { Default(); }

// --- CVelGroupBox

BEGIN_MESSAGE_MAP(CVelGroupBox, CButton)
    ON_WM_PAINT()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CVelGroupBox::CVelGroupBox() : m_nColorScheme(VelReadColorScheme()) {}

void CVelGroupBox::OnPaint()
{
    if (m_nColorScheme != VEL_LOOK_DARK) {
        // Runs before any CPaintDC exists, since that would validate the update region and leave
        // the platform nothing to paint.
        Default();
        return;
    }
    CPaintDC dc(this);
    CWnd* parent = GetParent();
    CFont* old = dc.SelectObject(parent ? parent->GetFont() : GetFont());
    CString caption;
    GetWindowText(caption);
    int cy = 0;
    if (!caption.IsEmpty()) {
        const CSize extent = dc.GetTextExtent(caption);
        cy = extent.cy;
        CRect captionRect(6, 0, extent.cx + 10, cy);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(IsWindowEnabled() ? VEL_TEXT : VEL_DISABLED_TEXT);
        dc.DrawText(caption, &captionRect, DT_CENTER | DT_SINGLELINE);
        // Keeps the frame lines, drawn later, from crossing the caption.
        dc.ExcludeClipRect(&captionRect);
    } else {
        // The height of a blank keeps the frame's top at the same level as in a box with a
        // caption.
        cy = dc.GetTextExtent(" ").cy;
    }
    dc.SelectObject(old);
    CRect r;
    GetClientRect(&r);
    // Puts the top line through the middle of the caption: a height of 16 moves it down by 7.
    r.top += cy / 2 - 1;
    CPen outline(PS_SOLID, 1, VEL_FACE);
    CPen* previous = dc.SelectObject(&outline);
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.left, r.bottom - 1);
    CPen inner(PS_SOLID, 1, VEL_GREY);
    dc.SelectObject(&inner);
    dc.MoveTo(r.left + 1, r.bottom - 1);
    dc.LineTo(r.left + 1, r.top + 1);
    dc.LineTo(r.right - 2, r.top + 1);
    // Restores the pen saved at the first selection, so neither local pen is still selected when
    // it is destroyed.
    dc.SelectObject(previous);
}

// OnPaint takes the caption colour from the enabled state, so a change needs a repaint.
void CVelGroupBox::OnEnable(BOOL) { Invalidate(TRUE); }
