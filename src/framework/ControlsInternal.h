// How controls tell their parent window: shared by the control wrappers, the up-down widget and the
// dialog code. Not for the program.
#pragma once

#include "Wnd.h"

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
// Makes the wrapper of the control's kind (CEdit for a QLineEdit ...), adopting the widget.
std::unique_ptr<CWnd> MakeControlWrapper(QWidget* control, UINT id);

// The control id in an object name "id<decimal>", 0 when the name is not of that form.
UINT IdFromObjectName(const QString& name);

}  // namespace fw
