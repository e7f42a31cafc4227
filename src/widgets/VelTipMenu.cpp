/*
 * Shows a list of key and text pairs as a popup window and reports the row clicked. TrackPopup
 * stores the owner, message and position, then creates the window; OnCreate measures the rows,
 * sizes the window and takes the mouse capture. The mouse handlers move the highlight, which
 * OnPaint reads, or end the popup. OnDestroy empties the list, so rows must be appended again
 * before the next opening.
 */
#include "Keys.h"
#include "SystemMetrics.h"
#include "VelScroll.h"

BEGIN_MESSAGE_MAP(CVelTipMenu, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CVelTipMenu::CVelTipMenu() : m_nColorScheme(VelReadColorScheme())
{
    // The colours are fixed here for the life of the object; a scheme changed later does not reach
    // an existing menu.
    const bool dark = m_nColorScheme == VEL_LOOK_DARK;
    m_crText = dark ? VEL_TEXT : GetSysColor(COLOR_MENUTEXT);
    m_crBack = dark ? VEL_DIALOG_BACK : GetSysColor(COLOR_MENU);
    m_crHighlightText = dark ? VEL_TEXT : GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crHighlightBack = dark ? VEL_HIGHLIGHT_ROW : GetSysColor(COLOR_HIGHLIGHT);
    m_crBorder = dark ? VEL_FRAME : GetSysColor(COLOR_ACTIVEBORDER);
}

CVelTipMenu::~CVelTipMenu()
{
    // The window has to go while m_items still exists, because OnDestroy clears it.
    if (m_hWnd) DestroyWindow();
}

void CVelTipMenu::Append(CString key, CString text) { m_items.push_back({key, text, FALSE}); }

void CVelTipMenu::RemoveAll()
{
    m_items.clear();
    m_nItemHeight = 0;
    m_nMenuWidth = 0;
    m_nTextTop = 0;
}

BOOL CVelTipMenu::IsHighlighted(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].highlighted : FALSE;
}

BOOL CVelTipMenu::TrackPopup(CPoint point, CWnd* owner, UINT message)
{
    // OnCreate reads the front item, so an empty list must be refused before the window is
    // created.
    if (m_items.empty() || m_hWnd) return FALSE;
    m_pOwner = owner;
    m_nMessage = message;
    if (owner) owner->ClientToScreen(&point);
    m_ptOpen = point;
    // One pixel square is enough for now: OnCreate has the device context for measuring and sets
    // the real size.
    return CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(point.x, point.y, point.x + 1, point.y + 1), owner, 0);
}

int CVelTipMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    CClientDC dc(this);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    int widest = 0;
    for (const Item& item : m_items) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(item.text).cx));
    m_nMenuWidth = widest + tm.tmAveCharWidth;
    // With a text height of 12, a row is 12 + 4 = 16 high and its text starts 2 below the row's
    // top.
    m_nItemHeight = tm.tmHeight + tm.tmHeight / 3;
    m_nTextTop = tm.tmHeight / 6;
    for (Item& item : m_items) item.highlighted = FALSE;
    m_items.front().highlighted = TRUE;
    MoveWindow(m_ptOpen.x, m_ptOpen.y, m_nMenuWidth, GetCount() * m_nItemHeight);
    // Capture lets OnLButtonDown see clicks beyond the window's edge, with coordinates outside the
    // client area.
    SetCapture();
    return 0;
}

void CVelTipMenu::OnDestroy()
{
    if (GetCapture() == this) ReleaseCapture();
    RemoveAll();
    CWnd::OnDestroy();
}

void CVelTipMenu::OnPaint()
{
    CPaintDC dc(this);
    CGdiObject* oldFont = dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetCount(); ++i) {
        const Item& item = m_items[static_cast<size_t>(i)];
        const CRect row(0, i * m_nItemHeight, m_nMenuWidth, (i + 1) * m_nItemHeight);
        dc.FillSolidRect(&row, item.highlighted ? m_crHighlightBack : m_crBack);
        dc.SetTextColor(item.highlighted ? m_crHighlightText : m_crText);
        dc.TextOut(2, row.top + m_nTextTop, item.text);
    }
    dc.SelectObject(oldFont);
    CRect client;
    GetClientRect(&client);
    CBrush border(m_crBorder);
    dc.FrameRect(&client, &border);
}

BOOL CVelTipMenu::OnEraseBkgnd(CDC*)
{
    return m_nColorScheme == VEL_LOOK_DARK ? TRUE : static_cast<BOOL>(Default());
}

void CVelTipMenu::OnMouseMove(UINT, CPoint point)
{
    if (point.x < 0 || point.x >= m_nMenuWidth || point.y < 0 || point.y >= GetCount() * m_nItemHeight) return;
    for (int i = 0; i < GetCount(); ++i)
        m_items[static_cast<size_t>(i)].highlighted = point.y >= i * m_nItemHeight && point.y < (i + 1) * m_nItemHeight;
    Invalidate();
}

void CVelTipMenu::OnLButtonDown(UINT, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // The tolerance is one pixel: in a client area 100 wide, x from -1 to 100 still counts as
    // inside.
    client.InflateRect(1, 1);
    if (!client.PtInRect(point)) {
        DestroyWindow();
        return;
    }
    Default();
}

void CVelTipMenu::OnLButtonUp(UINT, CPoint point)
{
    if (point.x < 0 || point.x >= m_nMenuWidth || point.y < 0 || m_nItemHeight <= 0) {
        Default();
        return;
    }
    const int row = point.y / m_nItemHeight;
    if (row >= GetCount()) {
        Default();
        return;
    }
    // The key is copied because the owner's handler may close the menu, which clears m_items; the
    // window is checked again afterwards for the same reason.
    const CString key = m_items[static_cast<size_t>(row)].key;
    if (m_pOwner) m_pOwner->SendMessage(m_nMessage, reinterpret_cast<WPARAM>(key.GetString()), 0);
    if (m_hWnd) DestroyWindow();
}
