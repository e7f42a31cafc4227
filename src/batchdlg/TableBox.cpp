/*
 * Keeps a grid of texts in m_Cells and shows it through a list box whose items are mere
 * placeholders: they give the list its rows, while DrawItem paints the cells from m_Cells. Keys,
 * mouse presses and resizes arrive through an event filter on the list and its viewport, drops
 * through a CTextDropTarget. All of them act on the cursor m_nRow and m_nColumn or on a cell, and
 * user actions end in SelChange, which tells the parent. SubclassDlgItem or Initialize must run
 * first to connect these.
 */
#include "TableBox.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <algorithm>

#include "CtrlNotify.h"
#include "Dc.h"
#include "GdiObject.h"
#include "Keys.h"
#include "MsgBox.h"
#include "OwnerDraw.h"
#include "SysColors.h"

namespace {

constexpr const char* kBlank = " ";

// The file name and extension of a path ("/" or "\" separated).
CString FileNamePart(const CString& path)
{
    // The later separator wins: in "C:/a\b.fit" they stand at 2 and 4, so the name starts at 5.
    // Without one both searches give -1 and the whole text is the name.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

}  // namespace

// Keys on the list and mouse presses on its rows; unhandled events go on to the list.
class CTableBox::Events final : public QObject {
public:
    Events(CTableBox* box, QWidget* list) : QObject(list), m_box(box) {}
    void Forget() { m_box = nullptr; }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!m_box) return false;
        if (e->type() == QEvent::KeyPress && watched == m_box->GetWidget()) {
            auto* k = static_cast<QKeyEvent*>(e);
            const UINT vk = AfxVkFromQtKey(k->key(), k->modifiers());
            // Only a handled key (-2) is swallowed; unmapped keys and those answered with -1 still
            // reach the list.
            return vk && m_box->HandleKey(vk, k->modifiers().testFlag(Qt::ControlModifier)) == -2;
        }
        if (e->type() == QEvent::Resize && watched == AfxContentWidget(m_box)) {
            // A taller view needs more blank rows (the dialog is laid out only when it shows).
            m_box->FillBlankData(std::max(m_box->GetRowCount() - 1, 0));
            return false;
        }
        if (e->type() == QEvent::MouseButtonPress && watched == AfxContentWidget(m_box)) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) return false;
            const QPoint p = m->position().toPoint();
            m_box->OnLButtonDown(CPoint(p.x(), p.y()));
            // Swallowed, so the list does not process the press as well; OnLButtonDown has already
            // set the selection.
            return true;
        }
        return false;
    }

private:
    CTableBox* m_box;
};

class CTableBox::DropTarget final : public CTextDropTarget {
public:
    explicit DropTarget(CTableBox* box) : m_box(box) {}
    BOOL OnDrop(CWnd*, const QMimeData* data, DWORD, CPoint point) override
    {
        const int pasted = m_box->DoPasteText(point, data);
        m_box->SelChange();
        return pasted;
    }

private:
    CTableBox* m_box;
};

CTableBox::CTableBox() : m_pDropTarget(std::make_unique<DropTarget>(this)) {}

// Defined here because the unique_ptr needs the complete DropTarget to delete it. The event filter
// belongs to the list widget and may live on, so it has to forget this box.
CTableBox::~CTableBox()
{
    if (auto* events = static_cast<Events*>(m_pEvents.data())) events->Forget();
}

// May run more than once: Register replaces its earlier registration, while the event filter is
// installed only if none is alive. A failed registration is reported, and keys and mouse are still
// connected.
void CTableBox::Install()
{
    QWidget* list = GetWidget();
    if (!list) return;
    if (!m_pDropTarget->Register(this)) AfxMessageBox("Ole Register Drop Target Failed");
    if (m_pEvents) return;
    auto* events = new Events(this, list);
    list->installEventFilter(events);
    AfxContentWidget(this)->installEventFilter(events);
    m_pEvents = events;
}

BOOL CTableBox::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!CListBox::SubclassDlgItem(id, parent)) return FALSE;
    Install();
    return TRUE;
}

void CTableBox::Initialize()
{
    Install();
    FillBlankData(0);
}

// Gives the cell for reading or writing, growing the table to reach it; negative indexes count as
// 0. On an empty table Cell(5, 3) makes six rows, the first five without cells, and GetRowCount
// then gives 6. GetString reads through here too, so even painting a blank row adds it. Use the
// reference at once: it ends when its row grows or the table is cleared.
CString& CTableBox::Cell(int row, int column)
{
    row = std::max(row, 0);
    column = std::max(column, 0);
    if (static_cast<int>(m_Cells.size()) <= row) m_Cells.resize(static_cast<size_t>(row) + 1);
    std::vector<CString>& cells = m_Cells[static_cast<size_t>(row)];
    if (static_cast<int>(cells.size()) <= column) cells.resize(static_cast<size_t>(column) + 1);
    return cells[static_cast<size_t>(column)];
}

void CTableBox::SetCurSel(int row, int column)
{
    m_nRow = row;
    m_nColumn = column;
    CListBox::SetCurSel(row);
}

int CTableBox::InsertString(int row, int column, const CString& text, BOOL select)
{
    Cell(row, column) = text;
    m_nRow = row;
    m_nColumn = column;
    // The blank items come before the selection, since the list must already have an item at this
    // row to select it.
    FillBlankData(row);
    if (select) CListBox::SetCurSel(row);
    if (column == 0 && Cell(row, 3).IsEmpty()) Cell(row, 3) = text;
    Invalidate();
    return 0;
}

int CTableBox::GetString(int row, int column, CString& text)
{
    text = (row < 0 || column < 0) ? CString() : Cell(row, column);
    return 1;
}

int CTableBox::GetString(CString& text) { return GetString(m_nRow, m_nColumn, text); }

void CTableBox::SetString(const CString& text)
{
    InsertString(m_nRow, m_nColumn, text, TRUE);
    Invalidate();
}

void CTableBox::SelChange()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(this));
    SetFocus();
}

int CTableBox::GetColumnWidth() const
{
    const QWidget* content = AfxContentWidget(const_cast<CTableBox*>(this));
    return content ? content->width() / kColumns : 0;
}

// The result divides pixel positions, so it is at least 1. A list without items has no row to
// measure and falls back on the font height, without the 4 pixels that MeasureItem adds.
int CTableBox::ItemHeight() const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (!list) return 1;
    const int h = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    return std::max(h, 1);
}

// Relies on rows of equal height and on the column width DrawItem uses. With top row 5, height 20
// and y 45 the row is 5 + 2 = 7. A content width of 403 gives columns of 100 pixels; x 402 would
// be column 4, and the limit puts it in column 3.
int CTableBox::GetRowColumn(CPoint point, int& row, int& column) const
{
    row = GetTopIndex() + point.y / ItemHeight();
    const int width = std::max(GetColumnWidth(), 1);
    column = std::min(point.x / width, kColumns - 1);
    return 1;
}

int CTableBox::FillBlankData(int row)
{
    const QWidget* content = AfxContentWidget(this);
    const int visible = content ? content->height() / ItemHeight() : 0;
    // With row 2, room for 10 rows and 5 items, 8 are added and the last index becomes 12, which
    // is row + visible. If the list is long enough, n is 0 or less and nothing is added.
    const int n = row + visible - GetCount() + 1;
    for (int i = 0; i < n; ++i) AddString(kBlank);
    return n;
}

BOOL CTableBox::SaveText(int row, int column, CString& text)
{
    CString cell;
    GetString(row, column, cell);
    if (cell.IsEmpty()) return FALSE;
    text = cell;
    return TRUE;
}

BOOL CTableBox::SaveText(CString& text) { return SaveText(m_nRow, m_nColumn, text); }

int CTableBox::DoPasteText(int row, int column, const QMimeData* data)
{
    CString text;
    if (!AfxDataText(data, text)) return 0;
    InsertString(row, column, text, TRUE);
    return 1;
}

int CTableBox::DoPasteText(const QMimeData* data) { return DoPasteText(m_nRow, m_nColumn, data); }

int CTableBox::DoPasteText(CPoint point, const QMimeData* data)
{
    int row = 0;
    int column = 0;
    GetRowColumn(point, row, column);
    return DoPasteText(row, column, data);
}

void CTableBox::ResetContent()
{
    m_Cells.clear();
    CListBox::ResetContent();
    m_nRow = 0;
    m_nColumn = 0;
    FillBlankData(0);
}

void CTableBox::OnCopy()
{
    CString text;
    if (!SaveText(text)) return;
    QApplication::clipboard()->setText(QString::fromUtf8(text.GetString()));
}

void CTableBox::OnPaste() { DoPasteText(QApplication::clipboard()->mimeData()); }

int CTableBox::VKeyToItem(UINT key, UINT) { return HandleKey(key, GetKeyState(VK_CONTROL) < 0); }

// Handled keys leave the switch by break and share the repaint and the notice to the parent, even
// if the cursor was already at the edge. The letters need Ctrl; without it they return -1 before
// anything changes.
int CTableBox::HandleKey(UINT key, bool control)
{
    switch (key) {
    case VK_LEFT:
        m_nColumn = std::max(m_nColumn - 1, 0);
        break;
    case VK_RIGHT:
        m_nColumn = std::min(m_nColumn + 1, kColumns - 1);
        break;
    case VK_UP:
        m_nRow = std::max(m_nRow - 1, 0);
        CListBox::SetCurSel(m_nRow);
        break;
    case VK_DOWN:
        m_nRow = m_nRow + 1 < GetCount() ? m_nRow + 1 : GetCount();
        CListBox::SetCurSel(m_nRow);
        break;
    case VK_DELETE:
        Cell(m_nRow, m_nColumn) = CString();
        break;
    case 'C':
        if (!control) return -1;
        OnCopy();
        break;
    case 'V':
        if (!control) return -1;
        OnPaste();
        break;
    case 'X':
        if (!control) return -1;
        Cell(m_nRow, m_nColumn) = CString();
        break;
    default:
        return -1;
    }
    Invalidate();
    SelChange();
    return -2;
}

void CTableBox::OnLButtonDown(CPoint point)
{
    int row = 0;
    int column = 0;
    GetRowColumn(point, row, column);
    m_nRow = row;
    m_nColumn = column;
    CListBox::SetCurSel(row);
    Invalidate();
    CString text;
    // The cursor has moved already, so this is the pressed cell's text. AfxDragText returns when
    // the drag is over, and only then does the parent hear of the selection.
    if (SaveText(text)) AfxDragText(this, text);
    SelChange();
}

void CTableBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    CListBox::MeasureItem(mis);
    mis->itemHeight += 4;  // DrawItem keeps two pixels of frame and margin on each side of the text
}

void CTableBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // An itemID of -1 means there is no item to draw.
    if (static_cast<int>(dis->itemID) < 0) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect item(dis->rcItem);
    const int width = GetColumnWidth();
    const int row = static_cast<int>(dis->itemID);

    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(GetSysColorBrush(COLOR_WINDOW));
    dc->Rectangle(item.left, item.top, item.right, item.bottom - 1);
    dc->MoveTo(item.left, item.bottom - 1);
    dc->LineTo(item.right, item.bottom - 1);
    for (int i = 1; i < kColumns; ++i) {
        dc->MoveTo(width * i, item.top);
        dc->LineTo(width * i, item.bottom);
    }
    // The local pen must leave the device context before it is destroyed.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);

    const int oldMode = dc->SetBkMode(TRANSPARENT);
    for (int j = 0; j < kColumns; ++j) {
        // Stays between the grid lines: with width 100, column 1 spans 102 to 199 while its lines
        // stand at 100 and 200.
        CRect cell(width * j + 2, item.top + 1, width * (j + 1) - 1, item.bottom - 1);
        const bool cursor = row == m_nRow && j == m_nColumn;
        dc->FillSolidRect(&cell, GetSysColor(cursor ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        const COLORREF oldText = dc->SetTextColor(GetSysColor(cursor ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        cell.DeflateRect(1, 1);
        CString text;
        GetString(row, j, text);
        dc->DrawText(FileNamePart(text), &cell, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        dc->SetTextColor(oldText);
    }
    dc->SetBkMode(oldMode);
}
