// Statics, scroll bars and drop-down lists made by code inside a window that has no dialog template (a docking bar's
// status fields): the same widgets and wrappers as template controls, with their notifications wired.
#pragma once

#include "Controls.h"

// Static styles the code creates with.
constexpr DWORD SS_CENTERIMAGE = 0x0200;  // text centred vertically
constexpr DWORD SS_SUNKEN = 0x1000;       // sunken frame
// Scroll-bar styles.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

// A label as child id of parent. FALSE when the wrapper already has a window or parent has none.
BOOL AfxCreateStatic(CStatic& wnd, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
// A scroll bar (SBS_HORZ or SBS_VERT) that sends WM_HSCROLL / WM_VSCROLL to parent.
BOOL AfxCreateScrollBar(CScrollBar& wnd, DWORD style, const RECT& rect, CWnd* parent, UINT id);
// A drop-down list (not editable) that sends its CBN_ notifications to parent; rect's height is that of the
// closed box.
BOOL AfxCreateComboBox(CComboBox& wnd, DWORD style, const RECT& rect, CWnd* parent, UINT id);
