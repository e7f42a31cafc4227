/*
 * Shows one owner-drawn row per tool bar, with a box for showing it, a box for its text, and its
 * name. AddToolBar collects the records before the dialog opens, and OnInitDialog makes a row for
 * each, storing the record's index as item data. A press travels from the Qt viewport through the
 * event filter to the list box, which changes the record in the dialog's own array and invalidates
 * the boxes; OnDrawItem then paints from that same array. Hit test and drawing both take their
 * columns from ColumnCentre. Records change at the click, so OnOK only stores the placement and
 * closes.
 */
#include "DlgToolBar.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <algorithm>

#include "ChartDlgPlacement.h"
#include "DialogTemplates.h"
#include "Dialog.h"
#include "IconStrip.h"
#include "PaletteMessages.h"
#include "Registry.h"
#include "SystemMetrics.h"
#include "VelDialogBase.h"
#include "ui_11012_DlgToolBar.h"

AFX_DIALOG_TEMPLATE(11012, Dlg11012)

namespace {

constexpr UINT IDS_TOOLBAR_SECTION = 11287;
constexpr UINT IDS_TOOLBAR_VALUE = 11288;
constexpr int IDC_LIST = 1291;
constexpr int kHeadings[] = {1055, 1056};  // "shown", "text"
constexpr COLORREF kGrey = RGB(128, 128, 128);

}  // namespace

// --- CToolBarListBox

// The list's presses reach the rows' area (the viewport), not the list: watched there.
class CToolBarListBox::Presses final : public QObject {
public:
    // Being a child of the viewport, the filter is deleted along with it.
    Presses(CToolBarListBox* box, QAbstractScrollArea* list) : QObject(list->viewport()), m_box(box), m_list(list) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        // Qt reports the second press of a quick pair as a double click; without it, fast clicking
        // would lose every other toggle.
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return false;
        // Moves the point from viewport to list coordinates: with the viewport at (1, 1), a press
        // at (10, 5) becomes (11, 6).
        const QPoint p = m->position().toPoint() + m_list->viewport()->pos();
        // A hit on a box returns true and ends the event here, so the list does not handle that
        // press; a miss goes on to the list as usual.
        return m_box->OnLButtonDown(MK_LBUTTON, CPoint(p.x(), p.y()));
    }

private:
    CToolBarListBox* m_box;
    QAbstractScrollArea* m_list;
};

// Keeps pointers to the dialog and its record array without owning or copying them. The list must
// already have its widget, or no press is watched.
void CToolBarListBox::SetOwnerDialog(CDlgToolBar* owner, CArray<CChkToolBar, const CChkToolBar&>* records,
                                     int baseUnit)
{
    m_pOwner = owner;
    m_pRecords = records;
    m_nBaseUnit = baseUnit;
    auto* list = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (list && !list->viewport()->findChild<Presses*>(QString(), Qt::FindDirectChildrenOnly))
        list->viewport()->installEventFilter(new Presses(this, list));
}

// The hit area spans the full row height, though the drawn box is lower. With a base unit of 8,
// half is 32 / 5 = 6, so a column centred at 40 reacts from 34 up to, but not including, 46.
CRect CToolBarListBox::GetCheckBoxRect(int item, int column) const
{
    CRect rect;
    GetItemRect(item, &rect);
    const int centre = m_pOwner ? m_pOwner->ColumnCentre(column) : 0;
    const int half = m_nBaseUnit * 4 / 5;
    rect.left = centre - half;
    rect.right = centre + half;
    return rect;
}

bool CToolBarListBox::OnLButtonDown(UINT, CPoint point)
{
    m_ptPressed = point;
    m_bHit = false;
    BOOL outside = TRUE;
    const UINT item = ItemFromPoint(point, outside);
    if (!outside && m_pRecords && m_pOwner) {
        // The item data, not the row number, names the record.
        const int index = static_cast<int>(GetItemData(static_cast<int>(item)));
        if (index >= 0 && index < m_pRecords->GetSize()) {
            for (int column = 0; column < 2 && !m_bHit; ++column) {
                const CRect box = GetCheckBoxRect(static_cast<int>(item), column);
                if (!box.PtInRect(point)) continue;
                CChkToolBar record = m_pRecords->GetAt(index);
                // The text box reacts only while the tool bar is shown and has text. Hiding a tool
                // bar leaves m_nText alone, so its tick returns when the bar is shown again.
                if (column == 0)
                    record.m_nShow = record.m_nShow ? 0 : 1;
                else if (record.m_nShow && record.m_nTextAvailable)
                    record.m_nText = record.m_nText ? 0 : 1;
                m_pRecords->SetAt(index, record);
                // Also set when a greyed text box refused the change: the press still counts as
                // used.
                m_bHit = true;
                // Showing or hiding changes the greying of the text box too, so column 0 redraws
                // both boxes and column 1 only itself.
                for (int later = column; later < 2; ++later) {
                    CRect dirty = GetCheckBoxRect(static_cast<int>(item), later);
                    InvalidateRect(&dirty, FALSE);
                }
            }
        }
    }
    return m_bHit;
}

// --- CDlgToolBar

BEGIN_MESSAGE_MAP(CDlgToolBar, CVelDialog)
    ON_WM_DRAWITEM()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CDlgToolBar::CDlgToolBar(CWnd* parent) : CVelDialog(IDD, parent)
{
    // Room for 20 records in advance; m_nCount, not the array size, tells how many are filled.
    m_arrChk.SetSize(20);
    ChooseColours();
}

// The rows' colours: the dialogs' dark scheme has its own, otherwise the system colours in force now.
void CDlgToolBar::ChooseColours()
{
    if (CRegistry::Read("General", "ColorScheme", 0) == VEL_LOOK_DARK) {
        m_crText = RGB(51, 220, 51);
        m_crBackground = RGB(51, 51, 51);
        m_crHighlight = RGB(16, 16, 16);
        m_crHighlightText = RGB(51, 220, 51);
        m_crCheckFill = RGB(207, 207, 207);
    } else {
        m_crText = GetSysColor(COLOR_WINDOWTEXT);
        m_crBackground = GetSysColor(COLOR_WINDOW);
        m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
        m_crHighlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        m_crCheckFill = GetSysColor(COLOR_WINDOW);
    }
    // The focus frame uses these until a selection is drawn, so they must not keep the previous
    // scheme's colours.
    m_crCurrentText = m_crText;
    m_crCurrentBackground = m_crBackground;
}

// A night style switched while the dialog stands: the rows are drawn again in its colours.
void CDlgToolBar::OnSysColorChange()
{
    ChooseColours();
    if (m_lstToolBar.GetSafeHwnd()) m_lstToolBar.Invalidate(FALSE);
}

// Writes behind the last filled record; the array grows only from the 21st on. Rows are made in
// OnInitDialog, so records must be added before the dialog opens.
void CDlgToolBar::AddToolBar(const CChkToolBar& record)
{
    m_arrChk.SetAtGrow(m_nCount, record);
    ++m_nCount;
}

BOOL CDlgToolBar::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    ChartDlgRestorePlacement(this, IDS_TOOLBAR_SECTION, IDS_TOOLBAR_VALUE);
    AttachControls();
    // Order matters: SetOwnerDialog needs the attached list to reach its viewport, and the base
    // unit to size the hit areas.
    m_lstToolBar.SubclassDlgItem(IDC_LIST, this);
    m_nBaseUnit = LOWORD(GetDialogBaseUnits());
    m_lstToolBar.SetOwnerDialog(this, &m_arrChk, m_nBaseUnit);
    m_lstToolBar.ResetContent();
    for (int i = 0; i < m_nCount && i < m_arrChk.GetSize(); ++i) {
        const int item = m_lstToolBar.AddString(m_arrChk.GetAt(i).m_strName);
        // Ties the row to its record, wherever the list places the string.
        m_lstToolBar.SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    return TRUE;
}

void CDlgToolBar::OnOK()
{
    ChartDlgStorePlacement(this, IDS_TOOLBAR_SECTION, IDS_TOOLBAR_VALUE);
    EndDialog(IDOK);
}

// Takes the centre from the heading's place on screen, converted to list coordinates, so the boxes
// follow the dialog's layout. A heading from 20 to 60 gives 40; without heading or list the result
// is 0.
int CDlgToolBar::ColumnCentre(int column) const
{
    CWnd* heading = GetDlgItem(kHeadings[column == 0 ? 0 : 1]);
    if (!heading || !m_lstToolBar.GetSafeHwnd()) return 0;
    CRect rect;
    heading->GetWindowRect(&rect);
    m_lstToolBar.ScreenToClient(&rect);
    return (rect.left + rect.right) / 2;
}

// The names begin one base unit to the right of the second heading.
int CDlgToolBar::TextLeft() const
{
    CWnd* heading = GetDlgItem(kHeadings[1]);
    if (!heading || !m_lstToolBar.GetSafeHwnd()) return 0;
    CRect rect;
    heading->GetWindowRect(&rect);
    m_lstToolBar.ScreenToClient(&rect);
    return rect.right + m_nBaseUnit;
}

void CDlgToolBar::OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
{
    if (id != IDC_LIST || !dis) return;  // the themed buttons draw themselves
    // No row is meant, so there is no record to draw and only the focus frame remains.
    if (dis->itemID == static_cast<UINT>(-1)) {
        HandleFocusState(dis);
        return;
    }
    // The focus frame comes last, because the selection pass fills the row again and would cover
    // it.
    if (dis->itemAction & ODA_DRAWENTIRE) {
        DrawEntire(dis);
        if (dis->itemState & ODS_SELECTED) HandleSelectionState(dis);
        if (dis->itemState & ODS_FOCUS) HandleFocusState(dis);
    } else if (dis->itemAction & ODA_SELECT) {
        HandleSelectionState(dis);
    } else if (dis->itemAction & ODA_FOCUS) {
        HandleFocusState(dis);
    }
}

// Sets the row's colours in the device context and lets DrawEntire paint with them. The current
// colours stay in the members for HandleFocusState, while the context gets its old ones back.
void CDlgToolBar::HandleSelectionState(DRAWITEMSTRUCT* dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    m_crCurrentText = selected ? m_crHighlightText : m_crText;
    m_crCurrentBackground = selected ? m_crHighlight : m_crBackground;
    const COLORREF oldText = dc->SetTextColor(m_crCurrentText);
    const COLORREF oldBack = dc->SetBkColor(m_crCurrentBackground);
    DrawEntire(dis);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

void CDlgToolBar::HandleFocusState(DRAWITEMSTRUCT* dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    const COLORREF oldText = dc->SetTextColor(m_crCurrentText);
    const COLORREF oldBack = dc->SetBkColor(m_crCurrentBackground);
    dc->DrawFocusRect(&dis->rcItem);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

// A selected row is filled with the background its caller has set, one pixel smaller on each side;
// other rows set their own colours.
void CDlgToolBar::DrawEntire(DRAWITEMSTRUCT* dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect rect(dis->rcItem);
    if (dis->itemState & ODS_SELECTED) rect.DeflateRect(1, 1);
    // Outside the selection colours, the dialog's own text and background.
    if (!(dis->itemState & ODS_SELECTED)) {
        dc->SetTextColor(m_crText);
        dc->SetBkColor(m_crBackground);
    }
    dc->FillSolidRect(&rect, dc->GetBkColor());
    const int index = static_cast<int>(dis->itemData);
    // The background is already painted, so a row without a valid record stays blank.
    if (index < 0 || index >= m_arrChk.GetSize()) return;
    const CChkToolBar& record = m_arrChk.GetAt(index);
    DrawCheckBoxItem(*dc, 0, dis, record.m_nShow, 0);
    // Without available text the second box is drawn empty and grey; with it, the box keeps its
    // tick but turns grey while the tool bar is hidden.
    if (record.m_nTextAvailable)
        DrawCheckBoxItem(*dc, 1, dis, record.m_nText, record.m_nShow ? 0 : 1);
    else
        DrawCheckBoxItem(*dc, 1, dis, 0, 1);
    CRect text(TextLeft(), dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // DT_NOPREFIX prints an ampersand in a name as it is instead of underlining the next letter.
    dc->DrawText(record.m_strName, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
}

// Example with base unit 8, centre 40 and a row from 0 to 20: the box starts as 33 to 45 by 1 to
// 19, so 12 wide and 18 high, and loses 3 at top and bottom to become 12 by 12, from 4 to 16.
void CDlgToolBar::DrawCheckBoxItem(CDC& dc, int column, DRAWITEMSTRUCT* dis, int ticked, int greyed)
{
    const int centre = ColumnCentre(column);
    const int half = m_nBaseUnit * 4 / 5;
    CRect box(centre - half - 1, dis->rcItem.top + m_nBaseUnit / 5, centre + half - 1,
              dis->rcItem.bottom - m_nBaseUnit / 5);
    // Square: the longer side shrinks equally at both ends.
    const int w = box.Width(), h = box.Height();
    // An odd difference is split unevenly: 5 takes 2 from one side and 3 from the other.
    if (w > h) box.DeflateRect((w - h) / 2, 0, (w - h) - (w - h) / 2, 0);
    if (h > w) box.DeflateRect(0, (h - w) / 2, 0, (h - w) - (h - w) / 2);

    // Black for a button that can be shown, grey for a greyed one; under a night style both must still read on
    // the box's fill, and where the style has one colour for both the greyed box is told by its pen.
    const AfxGraphInk graphInk = AfxGraphInks({RGB(0, 0, 0), kGrey}, m_crCheckFill)[greyed ? 1 : 0];
    const COLORREF ink = graphInk.colour;
    CBrush fill(m_crCheckFill);
    CPen outline(graphInk.penStyle, 1, ink);
    CBrush* oldBrush = dc.SelectObject(&fill);
    CPen* oldPen = dc.SelectObject(&outline);
    dc.Rectangle(&box);
    // Brush and pen are local objects and must be out of the context before they are destroyed.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    if (!ticked) return;

    // Confines the clipping to this tick; the two-pixel inset keeps the thick pen off the outline.
    const int saved = dc.SaveDC();
    CRect clip = box;
    clip.DeflateRect(2, 2);
    dc.IntersectClipRect(&clip);
    CPen tick(PS_SOLID, 2, ink);
    CPen* old = dc.SelectObject(&tick);
    const int bw = box.Width(), bh = box.Height();
    // In the 12 by 12 box above, the stroke runs from (34, 9) down to (38, 13) and up to (44, 5);
    // the clip cuts off its outer ends.
    dc.MoveTo(box.left + 1, box.top + bh / 2 - 1);
    dc.LineTo(box.left + bw * 5 / 12, box.top + bh * 5 / 6 - 1);
    dc.LineTo(box.right - 1, box.top + bh / 6 - 1);
    dc.SelectObject(old);
    dc.RestoreDC(saved);
}
