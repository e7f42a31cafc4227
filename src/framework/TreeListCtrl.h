// Tree and report-list wrappers over QTreeWidget. A template's QTreeWidget becomes a CListCtrl when it has
// the dynamic property listCtrl = true or shows no root decoration, a CTreeCtrl otherwise. Items are
// handles (HTREEITEM) or row numbers as on Windows; selection changes notify the parent, also when the
// program makes them (as TVN_SELCHANGED and LVN_ITEMCHANGED do on Windows).
#pragma once

#include "Wnd.h"

class QTreeWidget;

// FwTreeItemTag is only declared here, which makes HTREEITEM an opaque pointer type: callers can
// store and compare handles, and the compiler keeps them apart from other pointers, but nobody can
// look inside one through this header.
struct FwTreeItemTag;
using HTREEITEM = FwTreeItemTag*;
// A marker rather than an item, like the three below, so it has to be compared for and never
// dereferenced. The cast goes through intptr_t so that the negative number keeps its sign at
// pointer width: with 64-bit pointers, -0x10000 becomes 0xFFFFFFFFFFFF0000. A reinterpret_cast is
// not a constant expression, hence inline const and not constexpr.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD));

// The TVGN codes are alternatives, not flags: TVGN_PARENT (0x3) is not TVGN_NEXT combined with
// TVGN_PREVIOUS, so compare them with ==.
constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
// Equals TVE_COLLAPSE | TVE_EXPAND, so a bit test for either of those would also match a toggle.
constexpr UINT TVE_TOGGLE = 0x3;
constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVC_BYKEYBOARD = 0x2;

struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

struct NMTREEVIEW {
    // Stays the first member: a notification travels as an NMHDR pointer, and the receiver casts
    // that pointer to LPNMTREEVIEW.
    NMHDR hdr;
    UINT action;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;

// Colours of a tree or report list (background, text, text background); each returns the previous one.
namespace fw {
// As the callers below show, role 0 is the background, 1 the text and 2 the text background.
COLORREF SetViewColour(CWnd* view, int role, COLORREF colour);
}

class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    COLORREF SetBkColor(COLORREF colour) { return fw::SetViewColour(this, 0, colour); }
    COLORREF SetTextColor(COLORREF colour) { return fw::SetViewColour(this, 1, colour); }
    // With both defaults the item goes to the end of the top level.
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    BOOL SelectItem(HTREEITEM item);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCSTR text);
    // A plain number wide enough for a pointer. Its type carries no ownership, so a caller that
    // stores a pointer here must keep track of the object's lifetime.
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL ItemHasChildren(HTREEITEM item) const;
    BOOL EnsureVisible(HTREEITEM item);
    BOOL SortChildren(HTREEITEM item);
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);

private:
    QTreeWidget* Tree() const;
};

constexpr int LVCFMT_LEFT = 0x0;
constexpr int LVCFMT_RIGHT = 0x1;
constexpr int LVCFMT_CENTER = 0x2;
constexpr int LVNI_ALL = 0x0;
// The search flags have the same values as LVIS_FOCUSED and LVIS_SELECTED below, so renumbering
// one pair would break code that relies on the match.
constexpr int LVNI_FOCUSED = 0x1;
constexpr int LVNI_SELECTED = 0x2;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVIF_STATE = 0x8;
// The extended styles are separate bits to be combined: grid lines with full-row selection give
// 0x1 | 0x20 = 0x21.
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // New and old state together show what changed: a row has just been selected when
    // LVIS_SELECTED is set in uNewState and clear in uOldState.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// Repeats the members of NMLISTVIEW in the same order and adds uKeyFlags at the end. Keep the
// common part in step when either changes.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    // The comma operator drops the previous colour and yields TRUE, so unlike CTreeCtrl's setters
    // these can't be used to save and restore a colour.
    BOOL SetBkColor(COLORREF colour) { return fw::SetViewColour(this, 0, colour), TRUE; }
    BOOL SetTextColor(COLORREF colour) { return fw::SetViewColour(this, 1, colour), TRUE; }
    BOOL SetTextBkColor(COLORREF colour) { return fw::SetViewColour(this, 2, colour), TRUE; }
    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    int InsertItem(int item, LPCSTR text);
    int InsertItem(int item, LPCSTR text, int image);
    BOOL SetItemText(int item, int subItem, LPCSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPSTR buffer, int maxCount) const;
    int GetItemCount() const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    // The next item after start (-1: from the top) with the state flags.
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    // Takes pos by reference so that it can move on: start with GetFirstSelectedItemPosition and
    // call this while pos is not null.
    int GetNextSelectedItem(POSITION& pos) const;
    // The mask names the bits to change and state gives their values: state 0 with mask
    // LVIS_SELECTED deselects a row and leaves its focus alone.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL EnsureVisible(int item, BOOL partialOk = FALSE);
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const { return m_exStyle; }
    BOOL GetCheck(int item) const;
    BOOL SetCheck(int item, BOOL check = TRUE);

private:
    QTreeWidget* Tree() const;
    // GetExtendedStyle answers from this copy and not from the widget, so a style applied to the
    // widget by another route would not show there.
    DWORD m_exStyle = 0;
};
