/*
 * Puts the handle-based tree control and the row-index list control on top of the same Qt widget,
 * QTreeWidget. A tree handle is the address of its item, checked by a walk through the tree before
 * it is used; a list row is the index of a top-level item. Both keep the program's data value
 * under Qt::UserRole in column 0, where the notifications pick it up for lParam. Qt's signals are
 * turned into notification structures and passed to fw::SendNotify, so selection changes made by
 * code are reported as well as those made by the user.
 */
#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "Controls.h"
#include "Dc.h"
#include "ControlsInternal.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// The cast checks nothing: a handle is good just as long as its item lives, so handles from the
// program go through Owns first.
QTreeWidgetItem* ItemOf(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM HandleOf(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }
// These handles are marker constants, not addresses, and must be sorted out before ItemOf is
// dereferenced.
bool IsPseudo(HTREEITEM h) { return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST || h == TVI_SORT; }
CString C(const QString& t) { return CString(t.toUtf8().toStdString()); }
QString Q(LPCSTR t) { return QString::fromUtf8(t ? t : ""); }

// A handle the program holds must name an item of this tree.
bool Owns(QTreeWidget* tree, HTREEITEM h)
{
    // Accepts a null tree, so callers can pass Tree() unchecked.
    if (!tree || !h || IsPseudo(h)) return false;
    // The handle is compared as an address and not dereferenced, so one whose item is gone can be
    // asked about. The price is a walk over the items on each call.
    QTreeWidgetItem* want = ItemOf(h);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (*it == want) return true;
    return false;
}

void FillTvItem(TVITEM& tv, QTreeWidgetItem* item)
{
    // A null item gives a null handle and 0 as data, as happens for the old item when nothing was
    // current before.
    tv.hItem = HandleOf(item);
    tv.lParam = item ? static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

}  // namespace

// Call it once per widget: the lambdas are new connections each time, so a second call would send
// every notification twice. With t as context object, the connections end when the widget is
// destroyed.
void fw::WireTreeOrList(QTreeWidget* t, bool listCtrl)
{
    if (!listCtrl) {
        QObject::connect(t, &QTreeWidget::currentItemChanged, t, [t](QTreeWidgetItem* now, QTreeWidgetItem* before) {
            NMTREEVIEW nm{};
            nm.hdr.code = TVN_SELCHANGED;
            // Qt does not say what caused the change, so a mouse button held down at this moment
            // counts as the mouse; keyboard and program changes normally come out as TVC_UNKNOWN.
            nm.action = QApplication::mouseButtons() ? TVC_BYMOUSE : TVC_UNKNOWN;
            FillTvItem(nm.itemOld, before);
            FillTvItem(nm.itemNew, now);
            fw::SendNotify(t, &nm.hdr);
        });
        QObject::connect(t, &QTreeWidget::itemClicked, t, [t]() {
            NMHDR hdr{};
            hdr.code = NM_CLICK;
            fw::SendNotify(t, &hdr);
        });
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [t]() {
            NMHDR hdr{};
            hdr.code = NM_DBLCLK;
            fw::SendNotify(t, &hdr);
        });
        // The rest is for lists, which report rows by index and not by handle.
        return;
    }
    // The rows selected at the last signal. itemSelectionChanged carries no details, so the
    // changes are found by comparison with this set, which lives as long as the connection that
    // holds it.
    auto selected = std::make_shared<std::set<int>>();
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [t, selected]() {
        std::set<int> now;
        for (QTreeWidgetItem* i : t->selectedItems()) now.insert(t->indexOfTopLevelItem(i));
        std::set<int> changed;
        // Rows in just one of the two sets have changed: with 1 and 2 selected before and 2 and 5
        // now, rows 1 and 5 are reported and row 2 is not.
        std::set_symmetric_difference(now.begin(), now.end(), selected->begin(), selected->end(),
                                      std::inserter(changed, changed.end()));
        *selected = now;
        // The stored set is already the new one, so if a handler changes the selection, the nested
        // signal compares with the current state and does not report these rows again.
        for (int row : changed) {
            NMLISTVIEW nm{};
            nm.hdr.code = LVN_ITEMCHANGED;
            nm.iItem = row;
            nm.uChanged = LVIF_STATE;
            nm.uNewState = now.count(row) ? LVIS_SELECTED : 0;
            nm.uOldState = now.count(row) ? 0 : LVIS_SELECTED;
            // A handler for an earlier row may have deleted rows; lParam then stays 0.
            if (QTreeWidgetItem* item = t->topLevelItem(row)) nm.lParam = static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong());
            fw::SendNotify(t, &nm.hdr);
        }
    });
    auto activate = [t](UINT code, QTreeWidgetItem* item, int column) {
        NMITEMACTIVATE nm{};
        nm.hdr.code = code;
        // -1 tells the receiver that no row was hit.
        nm.iItem = item ? t->indexOfTopLevelItem(item) : -1;
        nm.iSubItem = column;
        fw::SendNotify(t, &nm.hdr);
    };
    QObject::connect(t, &QTreeWidget::itemClicked, t, [activate](QTreeWidgetItem* i, int c) { activate(NM_CLICK, i, c); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t,
                     [activate](QTreeWidgetItem* i, int c) { activate(NM_DBLCLK, i, c); });
}

// --- CTreeCtrl

QTreeWidget* CTreeCtrl::Tree() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

// A null parent means the top level, like TVI_ROOT. A parent handle that is not in this tree
// inserts nothing and returns null.
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    QTreeWidget* t = Tree();
    if (!t) return nullptr;
    if (parent != TVI_ROOT && parent && !Owns(t, parent)) return nullptr;
    // The invisible root holds the top-level items as its children, so one insertion path serves
    // all levels.
    QTreeWidgetItem* p = (parent == TVI_ROOT || !parent) ? t->invisibleRootItem() : ItemOf(parent);
    auto* item = new QTreeWidgetItem(QStringList{Q(text)});
    // The end is the default, and it stays in force when the after handle is not a child of this
    // parent.
    int at = p->childCount();
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // Goes past the siblings that sort before or equal to the text, ignoring case: "b" among
        // "A", "B", "c" lands at 2, after its equal. The scan stops at the first greater sibling,
        // so it relies on the siblings being in order already.
        at = 0;
        while (at < p->childCount() && p->child(at)->text(0).compare(Q(text), Qt::CaseInsensitive) <= 0) ++at;
    } else if (after != TVI_LAST && after) {
        const int i = p->indexOfChild(ItemOf(after));
        if (i >= 0) at = i + 1;
    }
    // The parent owns the item from here on.
    p->insertChild(at, item);
    return HandleOf(item);
}

// The two image indexes are ignored.
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int, int, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(text, parent, after);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    QTreeWidget* t = Tree();
    if (item == TVI_ROOT) return DeleteAllItems();
    if (!Owns(t, item)) return FALSE;
    // The item's destructor takes it out of the tree and deletes its descendants, so their handles
    // end with it.
    delete ItemOf(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    QTreeWidget* t = Tree();
    if (!t) return FALSE;
    t->clear();
    return TRUE;
}

// Counts items of all levels, collapsed branches included.
UINT CTreeCtrl::GetCount() const
{
    QTreeWidget* t = Tree();
    UINT n = 0;
    if (t)
        for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
    return n;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    QTreeWidget* t = Tree();
    return t && t->topLevelItemCount() ? HandleOf(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    QTreeWidget* t = Tree();
    // Null and TVI_ROOT both ask for the first top-level item.
    if (item == TVI_ROOT || !item) return GetRootItem();
    if (!Owns(t, item)) return nullptr;
    QTreeWidgetItem* i = ItemOf(item);
    return i->childCount() ? HandleOf(i->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    QTreeWidget* t = Tree();
    if (!Owns(t, item)) return nullptr;
    QTreeWidgetItem* i = ItemOf(item);
    // parent() is null for a top-level item, whose siblings are the children of the invisible
    // root.
    QTreeWidgetItem* p = i->parent() ? i->parent() : t->invisibleRootItem();
    const int at = p->indexOfChild(i) + 1;
    return at < p->childCount() ? HandleOf(p->child(at)) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    QTreeWidget* t = Tree();
    if (!Owns(t, item)) return nullptr;
    QTreeWidgetItem* i = ItemOf(item);
    QTreeWidgetItem* p = i->parent() ? i->parent() : t->invisibleRootItem();
    const int at = p->indexOfChild(i) - 1;
    return at >= 0 ? HandleOf(p->child(at)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    QTreeWidget* t = Tree();
    if (!Owns(t, item)) return nullptr;
    // A top-level item answers null, not TVI_ROOT.
    return HandleOf(ItemOf(item)->parent());
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    QTreeWidget* t = Tree();
    // The current item stands for the selection, matching SelectItem, which sets it.
    return t ? HandleOf(t->currentItem()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_CARET: return GetSelectedItem();
    default: return nullptr;
    }
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    QTreeWidget* t = Tree();
    if (!t) return FALSE;
    if (!item) {
        // Null clears the current item. Like any other change of it, this raises
        // currentItemChanged and so TVN_SELCHANGED on a wired tree.
        t->setCurrentItem(nullptr);
        return TRUE;
    }
    if (!Owns(t, item)) return FALSE;
    t->setCurrentItem(ItemOf(item));
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return Owns(Tree(), item) ? C(ItemOf(item)->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text)
{
    if (!Owns(Tree(), item)) return FALSE;
    ItemOf(item)->setText(0, Q(text));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    // 0 can mean an unknown handle, an item without data or a stored 0.
    return Owns(Tree(), item) ? static_cast<DWORD_PTR>(ItemOf(item)->data(0, Qt::UserRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    if (!Owns(Tree(), item)) return FALSE;
    ItemOf(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (!Owns(Tree(), item)) return FALSE;
    QTreeWidgetItem* i = ItemOf(item);
    // Any code other than TVE_EXPAND and TVE_TOGGLE collapses the item; a toggle collapses it if
    // it is open.
    const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !i->isExpanded());
    i->setExpanded(expand);
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    return Owns(Tree(), item) && ItemOf(item)->childCount() > 0;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    QTreeWidget* t = Tree();
    if (!Owns(t, item)) return FALSE;
    t->scrollToItem(ItemOf(item));
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item)
{
    QTreeWidget* t = Tree();
    if (!t) return FALSE;
    // Null and TVI_ROOT sort from the top level; an unknown handle leaves p null and the call
    // fails.
    QTreeWidgetItem* p = (item == TVI_ROOT || !item) ? t->invisibleRootItem() : (Owns(t, item) ? ItemOf(item) : nullptr);
    if (!p) return FALSE;
    p->sortChildren(0, Qt::AscendingOrder);
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const
{
    return Owns(Tree(), item) && ItemOf(item)->checkState(0) == Qt::Checked;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check)
{
    if (!Owns(Tree(), item)) return FALSE;
    // Setting a state also gives the item a check box if it had none.
    ItemOf(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// --- CListCtrl

QTreeWidget* CListCtrl::Tree() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int)
{
    QTreeWidget* t = Tree();
    if (!t || column < 0) return -1;
    QTreeWidgetItem* header = t->headerItem();
    // A new tree has one untitled column; the first InsertColumn names it.
    const bool fresh = t->property("fwColumns").toInt() == 0;
    // The untitled column is not counted, so the first heading replaces it.
    const int count = fresh ? 0 : t->columnCount();
    // A column past the end is appended: with two columns, a request for 5 gives 2, and that is
    // returned.
    const int at = std::min(column, count);
    QStringList labels;
    // setHeaderLabels writes the headings from column 0 on, so the present ones are collected and
    // the new one put between them.
    for (int c = 0; c < count; ++c) labels << header->text(c);
    labels.insert(at, Q(heading));
    t->setColumnCount(static_cast<int>(labels.size()));
    t->setHeaderLabels(labels);
    // Must be kept in step with the headings: InsertColumn and DeleteColumn count by this
    // property, since columnCount() is 1 even before a column has been named.
    t->setProperty("fwColumns", static_cast<int>(labels.size()));
    const Qt::Alignment align = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    t->headerItem()->setTextAlignment(at, align | Qt::AlignVCenter);
    // A negative width leaves the width as Qt set it.
    if (width >= 0) t->setColumnWidth(at, width);
    return at;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    QTreeWidget* t = Tree();
    const int count = t ? t->property("fwColumns").toInt() : 0;
    if (!t || column < 0 || column >= count) return FALSE;
    QStringList labels;
    for (int c = 0; c < count; ++c)
        if (c != column) labels << t->headerItem()->text(c);
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = t->topLevelItem(r);
        // Moves the texts right of the deleted column one place left: deleting column 1 of 3
        // copies the text of column 2 into 1.
        for (int c = column; c + 1 < count; ++c) item->setText(c, item->text(c + 1));
    }
    // One column stays in the widget even after the last is deleted, while the property goes to 0,
    // so the next InsertColumn names that column as in a new list.
    t->setColumnCount(std::max(1, static_cast<int>(labels.size())));
    t->setHeaderLabels(labels);
    t->setProperty("fwColumns", static_cast<int>(labels.size()));
    return TRUE;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    QTreeWidget* t = Tree();
    if (!t || column < 0 || column >= t->columnCount()) return FALSE;
    // A negative width fits the column to its contents.
    if (width < 0)
        t->resizeColumnToContents(column);
    else
        t->setColumnWidth(column, width);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeWidget* t = Tree();
    return t ? t->columnWidth(column) : 0;
}

int CListCtrl::InsertItem(int item, LPCSTR text)
{
    QTreeWidget* t = Tree();
    if (!t) return -1;
    // A row outside the range is pulled in: with 3 rows, -5 inserts at 0 and 100 at 3. Callers
    // should go on with the returned index.
    const int at = std::clamp(item, 0, t->topLevelItemCount());
    auto* row = new QTreeWidgetItem(QStringList{Q(text)});
    // Rows that exist when the style is switched on get their boxes in SetExtendedStyle.
    if (m_exStyle & LVS_EX_CHECKBOXES) row->setCheckState(0, Qt::Unchecked);
    t->insertTopLevelItem(at, row);
    return at;
}

int CListCtrl::InsertItem(int item, LPCSTR text, int) { return InsertItem(item, text); }

BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text)
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    if (!row || subItem < 0 || subItem >= std::max(1, t->columnCount())) return FALSE;
    row->setText(subItem, Q(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    return row ? C(row->text(subItem)) : CString();
}

int CListCtrl::GetItemText(int item, int subItem, LPSTR buffer, int maxCount) const
{
    if (!buffer || maxCount <= 0) return 0;
    const CString text = GetItemText(item, subItem);
    // Leaves one byte for the terminator, then steps back while the first byte cut off is a UTF-8
    // continuation byte, so no character is split. "aé" is 61 C3 A9: with maxCount 3, n starts at
    // 2, A9 is a continuation, and just "a" is copied.
    int n = std::min(text.GetLength(), maxCount - 1);
    while (n > 0 && n < text.GetLength() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int CListCtrl::GetItemCount() const
{
    QTreeWidget* t = Tree();
    return t ? t->topLevelItemCount() : 0;
}

BOOL CListCtrl::DeleteItem(int item)
{
    QTreeWidget* t = Tree();
    if (!t || item < 0 || item >= t->topLevelItemCount()) return FALSE;
    // takeTopLevelItem hands the row over to the caller, who has to delete it.
    delete t->takeTopLevelItem(item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget* t = Tree();
    if (!t) return FALSE;
    while (t->topLevelItemCount()) delete t->takeTopLevelItem(t->topLevelItemCount() - 1);
    return TRUE;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    if (!row) return FALSE;
    // The list's LVN_ITEMCHANGED reads this role for lParam.
    row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    return row ? static_cast<DWORD_PTR>(row->data(0, Qt::UserRole).toULongLong()) : 0;
}

int CListCtrl::GetNextItem(int start, int flags) const
{
    QTreeWidget* t = Tree();
    if (!t) return -1;
    // The search begins after start, so -1 begins at row 0.
    for (int r = std::max(start + 1, 0); r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = t->topLevelItem(r);
        // A row must meet both conditions if both flags are given; with neither flag the next row
        // is the answer.
        if ((flags & LVNI_SELECTED) && !row->isSelected()) continue;
        if ((flags & LVNI_FOCUSED) && t->currentItem() != row) continue;
        return r;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    QTreeWidget* t = Tree();
    return t ? static_cast<UINT>(t->selectedItems().size()) : 0;
}

// A position is the selected row + 1, so that null ends the iteration.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    // Undoes the + 1. With rows 2 and 5 selected, pos 3 returns 2 and becomes 6; the next call
    // returns 5 and sets pos to null. pos must not be null on entry.
    const int current = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    // The following row is looked up before the caller handles this one, so deselecting the
    // returned row does not disturb the iteration.
    const int next = GetNextItem(current, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
    return current;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    QTreeWidget* t = Tree();
    if (!t) return FALSE;
    // A negative item means all rows; on an empty list the loop then does nothing and the call
    // still succeeds.
    const int first = item < 0 ? 0 : item;
    const int last = item < 0 ? t->topLevelItemCount() - 1 : item;
    if (item >= t->topLevelItemCount()) return FALSE;
    for (int r = first; r <= last; ++r) {
        QTreeWidgetItem* row = t->topLevelItem(r);
        if (mask & LVIS_SELECTED) row->setSelected((state & LVIS_SELECTED) != 0);
        // Focus can be given but not taken away here. NoUpdate moves the current row without
        // touching the selection, which has its own mask bit.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            t->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    if (!row) return 0;
    UINT s = 0;
    if (row->isSelected()) s |= LVIS_SELECTED;
    if (t->currentItem() == row) s |= LVIS_FOCUSED;
    return s & mask;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    if (!row) return FALSE;
    t->scrollToItem(row);
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    const DWORD previous = m_exStyle;
    // Remembered even without a widget, because InsertItem consults it for new rows.
    m_exStyle = style;
    if (QTreeWidget* t = Tree()) {
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Just the rows without a check state get one; an invalid value tells them from unchecked
        // rows, so existing ticks survive a repeated call.
        if (style & LVS_EX_CHECKBOXES)
            for (int r = 0; r < t->topLevelItemCount(); ++r)
                if (!t->topLevelItem(r)->data(0, Qt::CheckStateRole).isValid()) t->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
    }
    return previous;
}

BOOL CListCtrl::GetCheck(int item) const
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    // A row without a check box counts as unchecked.
    return row && row->checkState(0) == Qt::Checked;
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    QTreeWidget* t = Tree();
    QTreeWidgetItem* row = t ? t->topLevelItem(item) : nullptr;
    if (!row) return FALSE;
    row->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// Role 0 is the background, 1 the text, and any other value the alternate row background. Returns
// the colour before the change, or CLR_INVALID when the view has no tree widget.
COLORREF fw::SetViewColour(CWnd* view, int role, COLORREF colour)
{
    auto* tree = view ? qobject_cast<QTreeWidget*>(view->GetWidget()) : nullptr;
    if (!tree) return CLR_INVALID;
    QPalette pal = tree->palette();
    const QPalette::ColorRole qtRole = role == 0 ? QPalette::Base : role == 1 ? QPalette::Text : QPalette::AlternateBase;
    const COLORREF before = AfxFromQColor(pal.color(qtRole));
    // The disabled group keeps its colours.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, qtRole, AfxToQColor(colour));
        if (role == 0) pal.setColor(g, QPalette::Window, AfxToQColor(colour));
    }
    // pal is a copy, so nothing shows until it is set back.
    tree->setPalette(pal);
    return before;
}
