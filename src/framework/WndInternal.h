// Pieces shared by the framework's window, key and busy code; not for the program.
#pragma once

#include <map>
#include <memory>
#include <thread>

#include <QBasicTimer>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QtCore/qnamespace.h>

#include "Font.h"
#include "FwString.h"
#include "Wnd.h"
#include "WinTypes.h"

class CWnd;
class QEvent;
class QObject;
class QWidget;

namespace fw {

struct TimerEntry {
    std::unique_ptr<QBasicTimer> timer;
    TIMERPROC fn = nullptr;
};

struct WndState {
    QPointer<QWidget> widget;
    std::uint64_t serial = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CString text;  // text of a framework widget that is not a top-level window
    std::map<UINT_PTR, TimerEntry> timers;
    bool cursorSet = false;
    bool adopted = false;                  // the widget belongs to someone else (a template control)
    bool control = false;                  // a control: its notifications go to its parent window
    std::unique_ptr<QObject> filter;       // the event filter of an adopted control
    QMetaObject::Connection destroyedConn;
    CFont* font = nullptr;                 // set by SetFont
    std::unique_ptr<CFont> currentFont;    // what GetFont hands out when nothing was set
};

// A wrapper object is going away: it can no longer take back a control it lent.
void ForgetLender(CWnd* wnd);

// Calls the window procedure with the bookkeeping Default() and the sender-thread query rely on.
LRESULT CallWnd(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam,
                std::thread::id sender = std::this_thread::get_id());

// The same; *defaulted tells whether the handler asked for the default handling (Default()).
LRESULT CallWndEx(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, bool* defaulted,
                  std::thread::id sender = std::this_thread::get_id());

// A child window was created under parent (a toolbar places it among its buttons).
void ChildWindowCreated(QWidget* parent, QWidget* child);

// Whether a control class of that name is registered (AfxRegisterControlClass).
bool HasControlClass(const char* className);

// Turns a Qt event of a window's widget into the window's message. passThrough: the widget is a Qt control
// or dialog that does its own work, so only events the window's map handles are kept from it.
bool TranslateEvent(CWnd* w, QWidget* widget, QEvent* e, bool passThrough);

// The widget of the window was deleted from outside: the window ends with it (WM_DESTROY, release,
// PostNcDestroy).
void WidgetGone(CWnd* wnd);

// The window a control's notifications go to: the nearest window above it that is not a control itself.
CWnd* NotifyTarget(QWidget* control);

// True while a Qt event of a pass-through widget is being delivered as a message: the widget itself will
// act on it, so the wrappers' default handling must not act again.
bool InTranslatedEvent();

// An edit's text was set to what it already held: notifies the change as Windows does.
void NotifyTextRewritten(QWidget* edit);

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
