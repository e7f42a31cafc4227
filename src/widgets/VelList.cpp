/*
 * Draws list rows and bevels, and colours the platform's own controls, to suit the look read at
 * construction. Both owner-drawn lists take a row along the same path: DrawItem picks a handler by
 * action and state, the handler sets m_crCurrentText and m_crCurrentBack, and DrawEntire paints
 * with them, so both fields must be set before it runs. The check list does not derive from
 * CVelDialogBase and holds its own scheme value. Lists and trees fetch their colours again when
 * the system colours change, while the combo box gets its dark palette once, when it is attached.
 */
#include "VelList.h"

#include <QWidget>
#include <algorithm>

#include "Dialog.h"
#include "IconStrip.h"
#include "OwnerDraw.h"
#include "PaletteMessages.h"
#include "SystemMetrics.h"

VelListColours VelListColours::ForLook(bool dark)
{
    // A selected row is lighter than the list, as the tip menu's highlighted row: a darker one would hardly
    // stand out from the dark list.
    if (dark) return {VEL_TEXT, VEL_DIALOG_BACK, VEL_DISABLED_TEXT, VEL_TEXT, VEL_HIGHLIGHT_ROW, VEL_BEVEL_INNER_LIGHT};
    // The values are matched to the fields by position, so their order must follow the declaration
    // of VelListColours. System colours are copied at the time of the call and go stale when the
    // system changes them, hence the OnSysColorChange handlers.
    return {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW),        GetSysColor(COLOR_GRAYTEXT),
            GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)};
}

namespace {

// Half a horizontal dialog base unit: where a row's text starts.
int TextIndent() { return LOWORD(GetDialogBaseUnits()) / 2; }

// The rect is a copy, so the indent does not reach the caller's row. A base unit of 8 gives an
// indent of 4 pixels. DT_NOPREFIX keeps an ampersand in the text as a plain character.
void DrawRowText(CDC* dc, const CString& text, CRect rect, COLORREF textColour, COLORREF backColour)
{
    dc->SetTextColor(textColour);
    dc->SetBkColor(backColour);
    rect.left += TextIndent();
    dc->DrawText(text, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// A focus rectangle is drawn by inversion: drawing it a second time in the same place removes it.
// The focus handlers count on this and call here both when a row gains the focus and when it loses
// it.
void DrawRowFocus(CDC* dc, const CRect& rect, const VelListColours& c)
{
    dc->SetTextColor(c.text);
    dc->SetBkColor(c.background);
    dc->DrawFocusRect(&rect);
}

}  // namespace

// --- CVelListBox

BEGIN_MESSAGE_MAP(CVelListBox, CListBox)
    ON_WM_NCPAINT()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

void CVelListBox::OnSysColorChange()
{
    // Repainting all rows matters as much as the new colours: the current pair still holds old
    // values until DrawItem sets it again.
    m_colours = VelListColours::ForLook(IsDarkLook());
    Invalidate(TRUE);
}

// The base class is constructed before the members, so IsDarkLook already answers here; m_colours
// in turn is declared before the two fields that copy from it.
CVelListBox::CVelListBox()
    : m_colours(VelListColours::ForLook(IsDarkLook())), m_crCurrentText(m_colours.text),
      m_crCurrentBack(m_colours.background)
{
}

// A negative itemID stands for an empty list, where there is no text to fetch and the focus alone
// is shown. A full draw outranks a selection change, and that a focus change, when several action
// bits are set.
void CVelListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (static_cast<int>(dis->itemID) < 0) {
        HandleFocusState(dis);
        return;
    }
    if (dis->itemAction & ODA_DRAWENTIRE) {
        m_crCurrentText = m_colours.text;
        m_crCurrentBack = m_colours.background;
        DrawEntire(dis);
        if (dis->itemState & ODS_DISABLED) {
            HandleEnableState(dis);
            return;
        }
        // A selected row is painted twice, first plain and then in the selection colours. The
        // focus must come last because DrawEntire fills the row and would wipe it out. A disabled
        // row has returned by now and shows neither.
        if (dis->itemState & ODS_SELECTED) HandleSelectionState(dis);
        if (dis->itemState & ODS_FOCUS) HandleFocusState(dis);
    } else if (dis->itemAction & ODA_SELECT) {
        HandleSelectionState(dis);
    } else if (dis->itemAction & ODA_FOCUS) {
        HandleFocusState(dis);
    }
}

void CVelListBox::DrawEntire(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect r(dis->rcItem);
    dc->FillSolidRect(&r, m_crCurrentBack);
    CString text;
    GetText(static_cast<int>(dis->itemID), text);
    DrawRowText(dc, text, r, m_crCurrentText, m_crCurrentBack);
}

// Serves both directions: a row that has just lost ODS_SELECTED is repainted in the plain colours.
void CVelListBox::HandleSelectionState(LPDRAWITEMSTRUCT dis)
{
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    m_crCurrentText = selected ? m_colours.selectedText : m_colours.text;
    m_crCurrentBack = selected ? m_colours.selectedBackground : m_colours.background;
    DrawEntire(dis);
}

void CVelListBox::HandleEnableState(LPDRAWITEMSTRUCT dis)
{
    m_crCurrentText = (dis->itemState & ODS_DISABLED) ? m_colours.disabledText : m_colours.text;
    m_crCurrentBack = m_colours.background;
    DrawEntire(dis);
}

void CVelListBox::HandleFocusState(LPDRAWITEMSTRUCT dis)
{
    DrawRowFocus(CDC::FromHandle(dis->hDC), CRect(dis->rcItem), m_colours);
}

void CVelListBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    // The default font of a fresh window context, not the dialog's.
    CClientDC dc(this);
    dc.SelectStockObject(SYSTEM_FONT);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // A system font 16 pixels high gives 12. If the list's own font needs 15, the row is raised to
    // 15; without a widget it stays at 12.
    mis->itemHeight = static_cast<UINT>(MulDiv(tm.tmHeight, 3, 4));
    // Fonts here are taller for their size than where the three quarters were chosen: a row still holds
    // a line of the list's own text.
    if (QWidget* w = GetWidget()) mis->itemHeight = std::max<UINT>(mis->itemHeight, static_cast<UINT>(w->fontMetrics().height()));
}

void CVelListBox::OnNcPaint()
{
    // The platform paints first, since it could otherwise paint over the bevel.
    Default();
    if (!IsDarkLook()) return;
    CFrameDC dc(this);
    CRect r;
    GetClientRect(&r);
    DrawFrame(&dc, r, 2);
}

// --- CVelCheckListBox

BEGIN_MESSAGE_MAP(CVelCheckListBox, CCheckListBox)
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

void CVelCheckListBox::OnSysColorChange()
{
    m_colours = VelListColours::ForLook(IsDarkLook());
    Invalidate(TRUE);
}

// The scheme is read again for m_colours because m_nColorScheme is declared later and still has no
// value at that point; calling IsDarkLook here would read it too early.
CVelCheckListBox::CVelCheckListBox()
    : m_colours(VelListColours::ForLook(VelReadColorScheme() == VEL_LOOK_DARK)), m_crCurrentText(m_colours.text),
      m_crCurrentBack(m_colours.background), m_nColorScheme(VelReadColorScheme())
{
}

void CVelCheckListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int item = static_cast<int>(dis->itemID);
    if (item < 0) {
        HandleFocusState(dis);
        return;
    }
    // An item can be disabled by itself while the list is enabled, and ODS_DISABLED need not be
    // set then. Such an item goes to HandleEnableState when selected, never gets the selection
    // colours, and has its grey text chosen in DrawEntire.
    const bool enabledInList = IsEnabled(item) != FALSE;
    if (dis->itemAction & ODA_DRAWENTIRE) {
        m_crCurrentText = m_colours.text;
        m_crCurrentBack = m_colours.background;
        DrawEntire(dis);
        if (dis->itemState & ODS_DISABLED) {
            HandleEnableState(dis);
            return;
        }
        if (enabledInList && (dis->itemState & ODS_SELECTED)) HandleSelectionState(dis);
        if (dis->itemState & ODS_FOCUS) HandleFocusState(dis);
    } else if (dis->itemAction & ODA_SELECT) {
        if (enabledInList)
            HandleSelectionState(dis);
        else
            HandleEnableState(dis);
    } else if (dis->itemAction & ODA_FOCUS) {
        HandleFocusState(dis);
    }
}

// Disabled outranks selected, so a row with both states is drawn grey on the plain background.
void CVelCheckListBox::HandleSelectionState(LPDRAWITEMSTRUCT dis)
{
    if (dis->itemState & ODS_DISABLED) {
        m_crCurrentText = m_colours.disabledText;
        m_crCurrentBack = m_colours.background;
    } else if (dis->itemState & ODS_SELECTED) {
        m_crCurrentText = m_colours.selectedText;
        m_crCurrentBack = m_colours.selectedBackground;
    } else {
        m_crCurrentText = m_colours.text;
        m_crCurrentBack = m_colours.background;
    }
    DrawEntire(dis);
}

void CVelCheckListBox::HandleEnableState(LPDRAWITEMSTRUCT dis)
{
    m_crCurrentText = (dis->itemState & ODS_DISABLED) ? m_colours.disabledText : m_colours.text;
    m_crCurrentBack = m_colours.background;
    DrawEntire(dis);
}

void CVelCheckListBox::HandleFocusState(LPDRAWITEMSTRUCT dis)
{
    CRect r(dis->rcItem);
    // Widened to the left edge so that the rectangle takes in the check box as well as the text.
    r.left = ClientLeft();
    DrawRowFocus(CDC::FromHandle(dis->hDC), r, m_colours);
}

void CVelCheckListBox::DrawEntire(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    const int item = static_cast<int>(dis->itemID);
    // The fill starts at the client edge to cover the check box column, while the text below keeps
    // to the item's own rectangle.
    CRect row(ClientLeft(), dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
    dc->FillSolidRect(&row, m_crCurrentBack);
    const BOOL enabled = IsEnabled(item);
    DrawCheckBoxItem(dc, dis, GetCheck(item), !enabled);
    COLORREF text = m_crCurrentText, back = m_crCurrentBack;
    if (!enabled) {
        text = m_colours.disabledText;
        back = m_colours.background;
    }
    CString s;
    GetText(item, s);
    DrawRowText(dc, s, CRect(dis->rcItem), text, back);
}

void CVelCheckListBox::DrawCheckBoxItem(CDC* dc, LPDRAWITEMSTRUCT dis, int check, BOOL disabled)
{
    const int n = LOWORD(GetDialogBaseUnits());
    const int cl = ClientLeft();
    // With n = 8 and a row from 0 to 16 the box spans 1 to 13 across and 1 to 15 down. It is 12
    // wide and 14 high, so the squaring below takes one pixel off the top and one off the bottom.
    // An odd difference leaves it one pixel off square.
    CRect box(cl + n - 1 - MulDiv(n, 4, 5), dis->rcItem.top + n / 5, cl + n - 1 + MulDiv(n, 4, 5),
              dis->rcItem.bottom - n / 5);
    // Square, about the same centre.
    const int w = box.Width(), h = box.Height();
    if (h > w) {
        box.top += (h - w) / 2;
        box.bottom -= (h - w) / 2;
    } else if (w > h) {
        box.left += (w - h) / 2;
        box.right -= (w - h) / 2;
    }
    CBrush fill(m_colours.checkFill);
    // Black for an item that can be ticked, grey for a disabled one; under a night style both must still read on
    // the box's fill, and where the style has one colour for both the disabled box is told by its pen.
    const AfxGraphInk ink = AfxGraphInks({0x000000, VEL_GREY}, m_colours.checkFill)[disabled ? 1 : 0];
    CPen outline(ink.penStyle, 1, ink.colour);
    CBrush* oldBrush = dc->SelectObject(&fill);
    CPen* oldPen = dc->SelectObject(&outline);
    dc->Rectangle(&box);
    // Any other check value leaves the box empty. In the 12-pixel box of the example above, now
    // with its top at 2, the tick goes from (2, 7) down to (6, 11) and up to (12, 3), and the clip
    // keeps it two pixels inside the edges.
    if (check == BST_CHECKED) {
        const int saved = dc->SaveDC();
        CRect clip = box;
        clip.DeflateRect(2, 2);
        dc->IntersectClipRect(&clip);
        CPen tick(PS_SOLID, 2, ink.colour);
        dc->SelectObject(&tick);
        const int L = box.left, T = box.top, R = box.right, W = box.Width(), H = box.Height();
        dc->MoveTo(L + 1, T + H / 2 - 1);
        dc->LineTo(L + MulDiv(W, 5, 12), T + MulDiv(H, 5, 6) - 1);
        dc->LineTo(R - 1, T + H / 6 - 1);
        // Brings back the clip region and the outline pen together, so the tick pen is no longer
        // selected when it goes out of scope.
        dc->RestoreDC(saved);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// --- CVelComboBox

BEGIN_MESSAGE_MAP(CVelComboBox, CComboBox)
    ON_WM_NCPAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CVelComboBox::Attach(UINT id, CWnd* parent)
{
    // Style and palette belong to an attached control, so a failed subclassing returns before
    // either is touched.
    if (!SubclassDlgItem(id, parent)) return FALSE;
    if (!IsDarkLook()) ModifyStyle(0x30, 0);
    // Its edit and list in the look's colours from the start, in a bar as in a dialog: a white field
    // would outshine everything round it at night.
    else if (QWidget* w = GetWidget()) VelApplyDarkPalette(w);
    return TRUE;
}

// In the dark look the default painting is skipped altogether, unlike in the list box and the
// edit, and the sunken bevel is all that is drawn here.
void CVelComboBox::OnNcPaint()
{
    if (!IsDarkLook()) {
        Default();
        return;
    }
    CFrameDC dc(this);
    CRect r;
    GetClientRect(&r);
    DrawFrame(&dc, r, 3);
}

// The kind is ignored and the list box kind passed on, so the edit part and the drop-down list get
// the same grey. The ordinary look has no brushes to lend and returns null.
CBrush* CVelComboBox::OnCtlColor(CDC* dc, CWnd* control, UINT)
{
    if (!IsDarkLook()) return nullptr;
    return CVelDialogBase::OnCtlColor(dc, control, CTLCOLOR_LISTBOX);
}

// --- CVelEdit

BEGIN_MESSAGE_MAP(CVelEdit, CEdit)
    ON_WM_NCPAINT()
END_MESSAGE_MAP()

void CVelEdit::OnNcPaint()
{
    // Default painting first, then the bevel on top; style 6 is sunken, with the same colours as
    // the list box's style 2.
    Default();
    if (!IsDarkLook()) return;
    CFrameDC dc(this);
    CRect r;
    GetClientRect(&r);
    DrawFrame(&dc, r, 6);
}

// --- CVelListCtrl, CVelTreeCtrl

BEGIN_MESSAGE_MAP(CVelListCtrl, CListCtrl)
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

BOOL CVelListCtrl::Attach(UINT id, CWnd* parent)
{
    if (!SubclassDlgItem(id, parent)) return FALSE;
    ApplyLookColours();
    return TRUE;
}

// Needs an attached control, so Attach calls it after subclassing. Text carries a background
// colour of its own, which must equal the control's or each label would stand in a differently
// coloured patch.
void CVelListCtrl::ApplyLookColours()
{
    const bool dark = IsDarkLook();
    SetBkColor(dark ? VEL_DIALOG_BACK : GetSysColor(COLOR_WINDOW));
    SetTextColor(dark ? VEL_TEXT : GetSysColor(COLOR_WINDOWTEXT));
    SetTextBkColor(dark ? VEL_DIALOG_BACK : GetSysColor(COLOR_WINDOW));
}

void CVelListCtrl::OnSysColorChange()
{
    ApplyLookColours();
    Invalidate(TRUE);
}

BEGIN_MESSAGE_MAP(CVelTreeCtrl, CTreeCtrl)
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

BOOL CVelTreeCtrl::Attach(UINT id, CWnd* parent)
{
    if (!SubclassDlgItem(id, parent)) return FALSE;
    ApplyLookColours();
    return TRUE;
}

void CVelTreeCtrl::ApplyLookColours()
{
    const bool dark = IsDarkLook();
    SetBkColor(dark ? VEL_DIALOG_BACK : GetSysColor(COLOR_WINDOW));
    SetTextColor(dark ? VEL_TEXT : GetSysColor(COLOR_WINDOWTEXT));
}

// In the dark look this sets the same constants again; in the ordinary look it picks up the new
// system colours.
void CVelTreeCtrl::OnSysColorChange()
{
    ApplyLookColours();
    Invalidate(TRUE);
}
