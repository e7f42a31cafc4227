// Combo boxes, list boxes and check lists.
#include "Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>
#include <algorithm>
#include <cstring>

#include "ControlsInternal.h"
#include "Cp932.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "UpDownWidget.h"
#include "WndInternal.h"

// Carries out combo box, list box and check list calls on a QComboBox or QListWidget, which holds
// the rows, the selection, the check marks and the data of each row. A call finds its widget by a
// cast and returns an error value or does nothing when there is none or the index is out of range.
// Searches copy the texts into a string list for FindIn, and SelectString passes the row found to
// SetCurSel. List box calls that change rows or selection block the widget's signals, so the
// parent hears only of the user's changes; a combo box needs no blocking for its selection, as its
// notification hangs on a signal that only the user's choice raises.
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

using namespace fw::ctl;

namespace {

// A row that names a file by its path: the whole path is its tooltip (the row itself elides the middle).
bool IsPathText(const QString& text) { return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')); }

}  // namespace

// --- CComboBox

QComboBox* CComboBox::Combo() const { return qobject_cast<QComboBox*>(GetWidget()); }

int CComboBox::AddString(LPCSTR text)
{
    QComboBox* c = Combo();
    if (!c) return CB_ERR;
    const QString t = Q(text);
    // In a sorted box the new row can land before others and shift their indexes, so a caller that
    // goes on to set item data must use the returned index.
    const int at = c->property(kSort).toBool() ? SortedPosition(ComboItems(c), t) : c->count();
    c->insertItem(at, t);
    if (IsPathText(t)) c->setItemData(at, t, Qt::ToolTipRole);
    return at;
}

int CComboBox::InsertString(int index, LPCSTR text)
{
    QComboBox* c = Combo();
    if (!c || index > c->count()) return CB_ERR;
    // The sort property is not consulted here: the row goes where the caller says, and a negative
    // index appends.
    const int at = index < 0 ? c->count() : index;
    c->insertItem(at, Q(text));
    if (IsPathText(Q(text))) c->setItemData(at, Q(text), Qt::ToolTipRole);
    return at;
}

int CComboBox::DeleteString(UINT index)
{
    QComboBox* c = Combo();
    if (!c || static_cast<int>(index) >= c->count()) return CB_ERR;
    c->removeItem(static_cast<int>(index));
    // The result is the number of rows left, not the index removed.
    return c->count();
}

void CComboBox::ResetContent()
{
    if (QComboBox* c = Combo()) c->clear();
}

int CComboBox::GetCount() const
{
    QComboBox* c = Combo();
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    QComboBox* c = Combo();
    return c ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    FW_UI_ONLY("CComboBox::SetCurSel");
    QComboBox* c = Combo();
    if (!c) return CB_ERR;
    // Any index out of range clears the selection, and so does -1; the result is CB_ERR even when
    // clearing was what the caller wanted.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    text = C(c->itemText(index));
    return text.GetLength();
}

int CComboBox::GetLBText(int index, LPSTR buffer) const
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // CopyOut is given no size, so the buffer must hold GetLBTextLen bytes and one more for the
    // terminator.
    return CopyOut(c->itemText(index), buffer);
}

// With a null buffer CopyOut only measures, so this is the UTF-8 byte count without the
// terminator.
int CComboBox::GetLBTextLen(int index) const { return GetLBText(index, static_cast<LPSTR>(nullptr)); }

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // The value has a role of its own beside the text and the tooltip; qulonglong is wide enough
    // for a pointer.
    c->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
    return CB_OKAY;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
    // A row that was never given data reads as 0, because an invalid QVariant converts to 0.
    return static_cast<DWORD_PTR>(c->itemData(index, Qt::UserRole).toULongLong());
}

int CComboBox::FindString(int start, LPCSTR text) const
{
    QComboBox* c = Combo();
    // Matches the beginning of a row's text; FindStringExact compares the whole of it. Both ignore
    // case.
    return c ? FindIn(ComboItems(c), start, text, false) : CB_ERR;
}

int CComboBox::FindStringExact(int start, LPCSTR text) const
{
    QComboBox* c = Combo();
    return c ? FindIn(ComboItems(c), start, text, true) : CB_ERR;
}

int CComboBox::SelectString(int start, LPCSTR text)
{
    const int i = FindString(start, text);
    // Without a match the present selection stays as it is.
    if (i < 0) return CB_ERR;
    return SetCurSel(i);
}

int CComboBox::SetDroppedWidth(UINT width)
{
    QComboBox* c = Combo();
    if (!c) return CB_ERR;
    c->view()->setMinimumWidth(static_cast<int>(width));
    return static_cast<int>(width);
}

int CComboBox::GetDroppedWidth() const
{
    QComboBox* c = Combo();
    // A box 120 wide reports 200 after a dropped width of 200, but 120 after one of 80.
    return c ? std::max(c->width(), c->view()->minimumWidth()) : CB_ERR;
}

BOOL CComboBox::GetDroppedState() const
{
    QComboBox* c = Combo();
    return c && c->view()->isVisible();
}

void CComboBox::ShowDropDown(BOOL show)
{
    if (QComboBox* c = Combo()) show ? c->showPopup() : c->hidePopup();
}

void CComboBox::SetHorizontalExtent(UINT) {}  // the list scrolls by itself

BOOL CComboBox::LimitText(int maxBytes)
{
    QComboBox* c = Combo();
    // Only an editable combo box has a line edit; a plain drop-down list gets FALSE.
    if (!c || !c->lineEdit()) return FALSE;
    ApplyLimit(c->lineEdit(), maxBytes);
    return TRUE;
}

DWORD CComboBox::GetEditSel() const
{
    QComboBox* c = Combo();
    QLineEdit* e = c ? c->lineEdit() : nullptr;
    if (!e) return static_cast<DWORD>(CB_ERR);
    const QString t = e->text();
    // Without a selection both halves of the result are the cursor position.
    const int s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    const int x = e->hasSelectedText() ? e->selectionEnd() : s;
    return MAKELONG(static_cast<WORD>(ByteOffset(t, s)), static_cast<WORD>(ByteOffset(t, x)));
}

BOOL CComboBox::SetEditSel(int start, int end)
{
    QComboBox* c = Combo();
    QLineEdit* e = c ? c->lineEdit() : nullptr;
    if (!e) return FALSE;
    const QString t = e->text();
    if (start < 0) {
        e->deselect();
        return TRUE;
    }
    // Offsets arrive as UTF-8 bytes, and setSelection wants a character index and a length. A
    // negative end selects up to the end of the text.
    const int s = CharIndex(t, start);
    const int x = end < 0 ? static_cast<int>(t.size()) : CharIndex(t, end);
    e->setSelection(s, x - s);
    return TRUE;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_GETCOUNT: return GetCount();
    case CB_GETCURSEL: return GetCurSel();
    case CB_SETCURSEL: return SetCurSel(static_cast<int>(static_cast<INT_PTR>(wParam)));
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- CListBox

QListWidget* CListBox::List() const { return qobject_cast<QListWidget*>(GetWidget()); }

int CListBox::AddString(LPCSTR text)
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    const QString t = Q(text);
    const int at = l->property(kSort).toBool() ? SortedPosition(ListItems(l), t) : l->count();
    // Inserting a row and setting its check state can emit itemChanged, which a wired check list
    // would pass on as CLBN_CHKCHANGE.
    const QSignalBlocker block(l);
    l->insertItem(at, t);
    // Qt draws a check box only on a row that has a check state, so each new row of a check list
    // is given one.
    if (l->property("checkList").toBool()) l->item(at)->setCheckState(Qt::Unchecked);
    if (IsPathText(t)) l->item(at)->setToolTip(t);
    return at;
}

int CListBox::InsertString(int index, LPCSTR text)
{
    QListWidget* l = List();
    if (!l || index > l->count()) return LB_ERR;
    // A negative index appends, and an index equal to the count does the same. A sorted list is
    // not put in order here.
    const int at = index < 0 ? l->count() : index;
    const QSignalBlocker block(l);
    l->insertItem(at, Q(text));
    if (l->property("checkList").toBool()) l->item(at)->setCheckState(Qt::Unchecked);
    if (IsPathText(Q(text))) l->item(at)->setToolTip(Q(text));
    return at;
}

int CListBox::DeleteString(UINT index)
{
    QListWidget* l = List();
    if (!l || static_cast<int>(index) >= l->count()) return LB_ERR;
    // Removing a selected row changes the selection, which would otherwise reach the parent as
    // LBN_SELCHANGE.
    const QSignalBlocker block(l);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent()
{
    if (QListWidget* l = List()) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

int CListBox::GetCount() const
{
    QListWidget* l = List();
    return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    const int row = l->currentRow();
    // Qt keeps the current row apart from the selected ones, and a row can be current without
    // being selected. With single selection only a selected row counts; in the other modes the
    // current row is the answer, selected or not.
    if (l->selectionMode() == QAbstractItemView::SingleSelection)
        return row >= 0 && l->item(row)->isSelected() ? row : LB_ERR;
    return row;
}

int CListBox::SetCurSel(int index)
{
    FW_UI_ONLY("CListBox::SetCurSel");
    QListWidget* l = List();
    if (!l) return LB_ERR;
    const QSignalBlocker block(l);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        // clearSelection leaves the current row alone, so it is reset separately.
        l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        // Only -1 is a proper request to clear and gives 0; other indexes out of range clear the
        // selection too, but report LB_ERR.
        return index == -1 ? 0 : LB_ERR;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

int CListBox::GetSel(int index) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select)
{
    FW_UI_ONLY("CListBox::SetSel");
    QListWidget* l = List();
    // A negative index is let through on purpose: below it stands for all rows.
    if (!l || index >= l->count()) return LB_ERR;
    const QSignalBlocker block(l);
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select != FALSE);
        return LB_OKAY;
    }
    l->item(index)->setSelected(select != FALSE);
    // Selecting a row also makes it the current one; NoUpdate keeps the other selected rows.
    // Deselecting leaves the current row where it was.
    if (select) l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    return LB_OKAY;
}

int CListBox::GetSelCount() const
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    return static_cast<int>(l->selectedItems().size());
}

int CListBox::GetSelItems(int maxItems, LPINT items) const
{
    QListWidget* l = List();
    if (!l || !items) return LB_ERR;
    int n = 0;
    // Rows come out in ascending order, up to maxItems: with rows 1, 4 and 6 selected and room for
    // 2, items gets 1 and 4 and the result is 2.
    for (int i = 0; i < l->count() && n < maxItems; ++i)
        if (l->item(i)->isSelected()) items[n++] = i;
    return n;
}

int CListBox::GetCaretIndex() const
{
    QListWidget* l = List();
    // With no current row Qt gives -1, which is reported as row 0.
    return l ? std::max(l->currentRow(), 0) : LB_ERR;
}

int CListBox::SetCaretIndex(int index, BOOL)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    const QSignalBlocker block(l);
    // Moves the current row only; NoUpdate leaves the selection untouched.
    l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    return LB_OKAY;
}

int CListBox::GetTopIndex() const
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    // The top row is the one under a point just inside the upper left corner of the viewport; an
    // empty list gives 0.
    const QModelIndex top = l->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int index)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // Near the end of the list the scroll range can stop before the row reaches the top, so
    // GetTopIndex may then return a smaller index.
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return LB_OKAY;
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    QListWidget* l = List();
    if (!l || !rect || index < 0 || index >= l->count()) return LB_ERR;
    // visualItemRect counts from the viewport, the caller from the list itself; adding the
    // viewport's position accounts for the frame.
    const QRect r = l->visualItemRect(l->item(index)).translated(l->viewport()->pos());
    *rect = AfxFromQRect(r);
    return LB_OKAY;
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    // Set first, so that a missing or empty list also reports the point as outside.
    outside = TRUE;
    QListWidget* l = List();
    if (!l || l->count() == 0) return 0;
    // The reverse of the shift in GetItemRect, since indexAt expects viewport coordinates.
    const QPoint vp = QPoint(point.x, point.y) - l->viewport()->pos();
    const QModelIndex i = l->indexAt(vp);
    if (i.isValid()) {
        outside = FALSE;
        return static_cast<UINT>(i.row());
    }
    // A point on no row gives the last row, with outside still TRUE, so callers must look at
    // outside before they use the index.
    return static_cast<UINT>(l->count() - 1);
}

int CListBox::GetText(int index, CString& text) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = C(l->item(index)->text());
    return text.GetLength();
}

int CListBox::GetText(int index, LPSTR buffer) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // As with the combo box, the buffer must have room for GetTextLen bytes and the terminator.
    return CopyOut(l->item(index)->text(), buffer);
}

int CListBox::GetTextLen(int index) const { return GetText(index, static_cast<LPSTR>(nullptr)); }

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // setData emits itemChanged for any role, so without the block storing data in a wired check
    // list would look like a changed check mark.
    const QSignalBlocker block(l);
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return LB_OKAY;
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::FindString(int start, LPCSTR text) const
{
    QListWidget* l = List();
    return l ? FindIn(ListItems(l), start, text, false) : LB_ERR;
}

int CListBox::FindStringExact(int start, LPCSTR text) const
{
    QListWidget* l = List();
    return l ? FindIn(ListItems(l), start, text, true) : LB_ERR;
}

int CListBox::SelectString(int start, LPCSTR text)
{
    const int i = FindString(start, text);
    // A text that isn't found leaves the selection unchanged.
    if (i < 0) return LB_ERR;
    return SetCurSel(i);
}

void CListBox::SetHorizontalExtent(int) {}  // the list scrolls by itself

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_GETCOUNT: return GetCount();
    case LB_GETCURSEL: return GetCurSel();
    // The cast through INT_PTR keeps the sign, so a -1 in wParam still clears the selection.
    case LB_SETCURSEL: return SetCurSel(static_cast<int>(static_cast<INT_PTR>(wParam)));
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int CCheckListBox::GetCheck(int index) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    switch (l->item(index)->checkState()) {
    case Qt::Checked: return BST_CHECKED;
    case Qt::PartiallyChecked: return BST_INDETERMINATE;
    default: return BST_UNCHECKED;
    }
}

void CCheckListBox::SetCheck(int index, int check)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return;
    const QSignalBlocker block(l);
    // Any value other than BST_CHECKED and BST_INDETERMINATE clears the mark.
    l->item(index)->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CCheckListBox::Enable(int index, BOOL enable)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return;
    // Changing the flags emits itemChanged as well, although no check mark has moved.
    const QSignalBlocker block(l);
    QListWidgetItem* item = l->item(index);
    // Only the enabled bit changes; the row's other flags are kept.
    item->setFlags(enable ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

BOOL CCheckListBox::IsEnabled(int index) const
{
    QListWidget* l = List();
    return l && index >= 0 && index < l->count() && (l->item(index)->flags() & Qt::ItemIsEnabled);
}
