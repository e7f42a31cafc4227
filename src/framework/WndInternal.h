// Pieces shared by the framework's window, key and busy code; not for the program.
#pragma once

#include <thread>

#include <QtCore/qnamespace.h>

#include "WinTypes.h"

class CWnd;
class QEvent;
class QObject;
class QWidget;

namespace fw {

// Calls the window procedure with the bookkeeping Default() and the sender-thread query rely on.
LRESULT CallWnd(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam,
                std::thread::id sender = std::this_thread::get_id());

// The window's identity for deliveries that happen later: 0 when the handle is dead.
std::uint64_t WindowSerial(HWND hwnd);
bool IsLiveWindow(HWND hwnd, std::uint64_t serial);

// Offers a key or mouse event arriving at a top-level window to PreTranslateMessage of its target and of the
// target's parents; true when one of them consumed it.
bool OfferPreTranslate(QObject* receiver, QEvent* event);

// The widget SetCursor changes: the one asked by WM_SETCURSOR now, else null.
QWidget* SetCursorTarget();

// Remembers that SetCursor changed the widget's cursor, so the window's default handling restores it.
void NoteCursorSet(QWidget* widget);

// Mouse-key flags (MK_) of a mouse message.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// Records a key press for GetAsyncKeyState's "pressed since the last query" bit.
void LatchKeyPress(int vk);

// Called when a window goes away, so the capture does not point at it.
void ForgetCaptureOf(CWnd* wnd);

}  // namespace fw

#define FW_UI_ONLY(what) FW_CHECK(::fw::IsUiThread(), what " must run on the UI thread")
