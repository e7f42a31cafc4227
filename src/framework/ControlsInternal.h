// How controls tell their parent window: shared by the control wrappers, the up-down widget and the
// dialog code. Not for the program.
#pragma once

#include "Wnd.h"

#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QLineEdit;
class QAbstractItemView;
class QListView;
class QListWidget;
class QTreeWidget;
class QWidget;

namespace fw {

// WM_COMMAND(MAKEWPARAM(id, code), control) to the control's parent window. Nothing when the control has
// no window (not part of a template) or no parent window.
void SendCommandNotify(QWidget* control, UINT code);
// WM_NOTIFY with the record (hwndFrom and idFrom are filled in); returns the parent's *pResult.
LRESULT SendNotify(QWidget* control, NMHDR* hdr);
// WM_HSCROLL or WM_VSCROLL(MAKEWPARAM(code, pos), control) to the parent window.
void SendScroll(QWidget* control, bool horizontal, UINT code, int pos);

// Connects a template control's Qt signals and events to the notifications of its kind.
void WireNotifications(QWidget* control);
// The notifications of a tree (TVN_SELCHANGED, NM_CLICK, NM_DBLCLK) or report list (LVN_ITEMCHANGED ...).
void WireTreeOrList(QTreeWidget* tree, bool listCtrl);
// Keeps the list showing whole rows: what is left of its height below the last whole row stays blank.
void KeepWholeRows(QAbstractItemView* list);
// Makes the wrapper of the control's kind (CEdit for a QLineEdit ...), adopting the widget.
std::unique_ptr<CWnd> MakeControlWrapper(QWidget* control, UINT id);

// Wraps every control with an id below root (depth first, not into other windows; a control that already
// has a window keeps it) and wires its notifications; the wrappers go to out.
void WrapTemplateControls(QWidget* root, std::vector<std::unique_ptr<CWnd>>& out);

// The control id in an object name "id<decimal>", 0 when the name is not of that form.
UINT IdFromObjectName(const QString& name);

}  // namespace fw

// What the control families share (ControlsNotify.cpp, ControlsEdit.cpp ...).
namespace fw::ctl {

inline constexpr char kWired[] = "fwNotify";  // property: the control's notifications are connected
inline constexpr char kSort[] = "sort";        // property: a list or combo box that keeps its items sorted

inline QString Q(LPCSTR text) { return QString::fromUtf8(text ? text : ""); }
inline CString C(const QString& text) { return CString(text.toUtf8().toStdString()); }

// UTF-8 byte offset <-> QString index
int ByteOffset(const QString& s, int index);
int CharIndex(const QString& s, int byteOffset);
// Windows' FindString: from the item after start, wrapping round, case-insensitive.
int FindIn(const QStringList& items, int start, LPCSTR text, bool exact);
int SortedPosition(const QStringList& items, const QString& text);
QStringList ComboItems(const QComboBox* c);
QStringList ListItems(const QListWidget* w);
// Copies the UTF-8 text with its terminator when buffer is set; the byte count either way.
int CopyOut(const QString& text, LPSTR buffer);
bool IsIpEdit(const QLineEdit* e);
bool IsListCtrl(const QTreeWidget* t);
// The four fields of an IP address text, -1 for a blank one.
std::vector<int> IpFields(const QString& text);
// Limits an edit to maxBytes code page 932 bytes (0: no limit).
void ApplyLimit(QLineEdit* edit, int maxBytes);

}  // namespace fw::ctl
