// Message-map entries for window messages: ON_MESSAGE and the cracked ON_WM_ entries. Included by Wnd.h.
// Each thunk unpacks wParam/lParam the way the message carries them and checks the handler's signature.
#pragma once

#include "CmdTarget.h"
#include "Geometry.h"
#include "WinTypes.h"

// mouse key flags of mouse messages
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
// The flags are single bits and combine in one value: 0x0009 is the left button with Ctrl held.
// Test them with &, not ==.
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// The cast to short restores the sign that LOWORD drops; without it a point left of or above the
// origin would become a large positive number. For 0x0014FFF6, x is 0xFFF6, that is -10, and y is
// 0x0014, that is 20.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))); }

// The thunks only pass pointers to these types on, so declarations are enough.
class CDC;
class CScrollBar;
class CWnd;
struct NMHDR;

namespace fw {

// The handler is a template argument, so each one gets its own plain function, and all of them
// share one signature that fits a map entry. TargetOf supplies the object to call the member on,
// and a handler with the wrong parameters stops the build instead of receiving misread arguments.
// The other thunks follow the same pattern; this one passes both parameters and the result through
// unchanged.
template <auto F>
LRESULT ThunkMessage(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, LRESULT(WPARAM, LPARAM)>, "ON_MESSAGE handler must be LRESULT (WPARAM, LPARAM)");
    return (TargetOf<F>(t)->*F)(w, l);
}

// For messages whose parameters the handler does not need, such as WM_DESTROY, WM_CLOSE and
// WM_PAINT. The sender gets 0.
template <auto F>
LRESULT ThunkVoid(CCmdTarget* t, UINT, WPARAM, LPARAM)
{
    static_assert(HasSignature<F, void()>, "handler must be void ()");
    (TargetOf<F>(t)->*F)();
    return 0;
}

template <auto F>
LRESULT ThunkCreate(CCmdTarget* t, UINT, WPARAM, LPARAM l)
{
    // LPCREATESTRUCT is declared in Wnd.h ahead of the point where it includes this header, so
    // this header relies on that order.
    static_assert(HasSignature<F, int(LPCREATESTRUCT)>, "OnCreate must be int (LPCREATESTRUCT)");
    // The handler's int is widened with its sign, so -1, the Windows answer that refuses the
    // window, arrives as -1.
    return (TargetOf<F>(t)->*F)(reinterpret_cast<LPCREATESTRUCT>(l));
}

// The width is the low word and the height the high word, both unsigned, unlike mouse coordinates:
// 0x01E00280 is 640 by 480. A side over 65535 does not fit in its word.
template <auto F>
LRESULT ThunkSize(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(UINT, int, int)>, "OnSize must be void (UINT, int, int)");
    (TargetOf<F>(t)->*F)(static_cast<UINT>(w), LOWORD(static_cast<DWORD_PTR>(l)), HIWORD(static_cast<DWORD_PTR>(l)));
    return 0;
}

// The id is passed at full pointer width, so an id made from an address survives.
template <auto F>
LRESULT ThunkTimer(CCmdTarget* t, UINT, WPARAM w, LPARAM)
{
    static_assert(HasSignature<F, void(UINT_PTR)>, "OnTimer must be void (UINT_PTR)");
    (TargetOf<F>(t)->*F)(static_cast<UINT_PTR>(w));
    return 0;
}

template <auto F>
LRESULT ThunkMouse(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(UINT, CPoint)>, "mouse handler must be void (UINT, CPoint)");
    (TargetOf<F>(t)->*F)(static_cast<UINT>(w), CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
    return 0;
}

// wParam carries two values: the key flags in the low word and the signed rotation in the high
// word. 0xFF880008 means MK_CONTROL with a delta of -120; the cast to short keeps the direction.
// The handler's BOOL becomes the message result.
template <auto F>
LRESULT ThunkWheel(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, BOOL(UINT, short, CPoint)>, "OnMouseWheel must be BOOL (UINT, short, CPoint)");
    return (TargetOf<F>(t)->*F)(LOWORD(w), static_cast<short>(HIWORD(w)), CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
}

// wParam is the key; the low word of lParam is the repeat count and the high word the flags.
// 0x40000001 gives repeat 1 and flags 0x4000, so flag bits are tested 16 places lower than in
// lParam.
template <auto F>
LRESULT ThunkKey(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(UINT, UINT, UINT)>, "key handler must be void (UINT, UINT, UINT)");
    (TargetOf<F>(t)->*F)(static_cast<UINT>(w), LOWORD(static_cast<DWORD_PTR>(l)), HIWORD(static_cast<DWORD_PTR>(l)));
    return 0;
}

template <auto F>
LRESULT ThunkSetCursor(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, BOOL(CWnd*, UINT, UINT)>, "OnSetCursor must be BOOL (CWnd*, UINT, UINT)");
    // A window handle is the CWnd itself, so wParam needs no lookup. The low word of lParam is the
    // hit code and the high word the mouse message: 0x02000001 is HTCLIENT with WM_MOUSEMOVE
    // (0x0200).
    return (TargetOf<F>(t)->*F)(reinterpret_cast<CWnd*>(w), LOWORD(static_cast<DWORD_PTR>(l)),
                                HIWORD(static_cast<DWORD_PTR>(l)));
}

template <auto F>
LRESULT ThunkShowWindow(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(BOOL, UINT)>, "OnShowWindow must be void (BOOL, UINT)");
    (TargetOf<F>(t)->*F)(static_cast<BOOL>(w), static_cast<UINT>(l));
    return 0;
}

// lParam is the control that scrolled (null for a window's own scroll bar).
template <auto F>
LRESULT ThunkScroll(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    // The position travels in the high word of wParam, so the handler sees only 0 to 65535. The
    // cast through void* adjusts no address, so lParam must hold the address of the CScrollBar
    // object itself.
    static_assert(HasSignature<F, void(UINT, UINT, CScrollBar*)>, "scroll handler must be void (UINT, UINT, CScrollBar*)");
    (TargetOf<F>(t)->*F)(LOWORD(w), HIWORD(w), static_cast<CScrollBar*>(reinterpret_cast<void*>(l)));
    return 0;
}

template <auto F>
LRESULT ThunkEraseBkgnd(CCmdTarget* t, UINT, WPARAM w, LPARAM)
{
    static_assert(HasSignature<F, BOOL(CDC*)>, "OnEraseBkgnd must be BOOL (CDC*)");
    // wParam is read as a CDC pointer, not a device context handle, so the sender must pass the
    // address of a CDC that lives through the call.
    return (TargetOf<F>(t)->*F)(reinterpret_cast<CDC*>(w));
}

template <auto F>
LRESULT ThunkFocus(CCmdTarget* t, UINT, WPARAM w, LPARAM)
{
    static_assert(HasSignature<F, void(CWnd*)>, "focus handler must be void (CWnd*)");
    (TargetOf<F>(t)->*F)(reinterpret_cast<CWnd*>(w));
    return 0;
}

template <auto F>
LRESULT ThunkEnable(CCmdTarget* t, UINT, WPARAM w, LPARAM)
{
    static_assert(HasSignature<F, void(BOOL)>, "OnEnable must be void (BOOL)");
    (TargetOf<F>(t)->*F)(static_cast<BOOL>(w));
    return 0;
}

// WM_NOTIFY entries get the result slot in wParam and the record in lParam.
template <auto F>
LRESULT ThunkNotify(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(NMHDR*, LRESULT*)>, "ON_NOTIFY handler must be void (NMHDR*, LRESULT*)");
    (TargetOf<F>(t)->*F)(reinterpret_cast<NMHDR*>(l), reinterpret_cast<LRESULT*>(w));
    // The handler answers through the result slot, so this 0 is not the notification's result.
    return 0;
}

}  // namespace fw

// The fields are message, notification code, first id, last id and thunk; window messages leave
// the middle three at 0. The trailing comma belongs to the macro, so map entries are written
// without separators.
#define FW_WM_ENTRY(msg, thunk) {msg, 0, 0, 0, &::fw::thunk},

// ThisClass must name the mapped class where the macro is used. The explicit cast is needed
// because a braced initializer rejects a narrowing conversion of the message number.
#define ON_MESSAGE(message, memberFxn) FW_WM_ENTRY(static_cast<UINT>(message), ThunkMessage<&ThisClass::memberFxn>)
// The ON_WM_ macros fix the handler's name. A class that lists an entry without declaring the
// handler itself gets the one inherited from CWnd, where there is one.
#define ON_WM_CREATE() FW_WM_ENTRY(WM_CREATE, ThunkCreate<&ThisClass::OnCreate>)
#define ON_WM_DESTROY() FW_WM_ENTRY(WM_DESTROY, ThunkVoid<&ThisClass::OnDestroy>)
#define ON_WM_CLOSE() FW_WM_ENTRY(WM_CLOSE, ThunkVoid<&ThisClass::OnClose>)
#define ON_WM_PAINT() FW_WM_ENTRY(WM_PAINT, ThunkVoid<&ThisClass::OnPaint>)
#define ON_WM_SIZE() FW_WM_ENTRY(WM_SIZE, ThunkSize<&ThisClass::OnSize>)
#define ON_WM_TIMER() FW_WM_ENTRY(WM_TIMER, ThunkTimer<&ThisClass::OnTimer>)
#define ON_WM_MOUSEMOVE() FW_WM_ENTRY(WM_MOUSEMOVE, ThunkMouse<&ThisClass::OnMouseMove>)
#define ON_WM_LBUTTONDOWN() FW_WM_ENTRY(WM_LBUTTONDOWN, ThunkMouse<&ThisClass::OnLButtonDown>)
#define ON_WM_LBUTTONUP() FW_WM_ENTRY(WM_LBUTTONUP, ThunkMouse<&ThisClass::OnLButtonUp>)
#define ON_WM_LBUTTONDBLCLK() FW_WM_ENTRY(WM_LBUTTONDBLCLK, ThunkMouse<&ThisClass::OnLButtonDblClk>)
#define ON_WM_RBUTTONDOWN() FW_WM_ENTRY(WM_RBUTTONDOWN, ThunkMouse<&ThisClass::OnRButtonDown>)
#define ON_WM_RBUTTONUP() FW_WM_ENTRY(WM_RBUTTONUP, ThunkMouse<&ThisClass::OnRButtonUp>)
#define ON_WM_RBUTTONDBLCLK() FW_WM_ENTRY(WM_RBUTTONDBLCLK, ThunkMouse<&ThisClass::OnRButtonDblClk>)
#define ON_WM_MBUTTONDOWN() FW_WM_ENTRY(WM_MBUTTONDOWN, ThunkMouse<&ThisClass::OnMButtonDown>)
#define ON_WM_MBUTTONUP() FW_WM_ENTRY(WM_MBUTTONUP, ThunkMouse<&ThisClass::OnMButtonUp>)
#define ON_WM_MOUSEWHEEL() FW_WM_ENTRY(WM_MOUSEWHEEL, ThunkWheel<&ThisClass::OnMouseWheel>)
#define ON_WM_KEYDOWN() FW_WM_ENTRY(WM_KEYDOWN, ThunkKey<&ThisClass::OnKeyDown>)
#define ON_WM_KEYUP() FW_WM_ENTRY(WM_KEYUP, ThunkKey<&ThisClass::OnKeyUp>)
// System keys use the same layout as plain keys but reach separate handlers.
#define ON_WM_SYSKEYDOWN() FW_WM_ENTRY(WM_SYSKEYDOWN, ThunkKey<&ThisClass::OnSysKeyDown>)
#define ON_WM_SYSKEYUP() FW_WM_ENTRY(WM_SYSKEYUP, ThunkKey<&ThisClass::OnSysKeyUp>)
#define ON_WM_SETCURSOR() FW_WM_ENTRY(WM_SETCURSOR, ThunkSetCursor<&ThisClass::OnSetCursor>)
#define ON_WM_SHOWWINDOW() FW_WM_ENTRY(WM_SHOWWINDOW, ThunkShowWindow<&ThisClass::OnShowWindow>)
// Both scroll directions share one thunk, so the handler learns the direction only from which
// method is called.
#define ON_WM_HSCROLL() FW_WM_ENTRY(WM_HSCROLL, ThunkScroll<&ThisClass::OnHScroll>)
#define ON_WM_VSCROLL() FW_WM_ENTRY(WM_VSCROLL, ThunkScroll<&ThisClass::OnVScroll>)
// CWnd declares no OnEraseBkgnd among its handlers, so a class using this entry must supply one.
#define ON_WM_ERASEBKGND() FW_WM_ENTRY(WM_ERASEBKGND, ThunkEraseBkgnd<&ThisClass::OnEraseBkgnd>)
// The window passed is the other party: the one losing the focus here, the one gaining it for
// WM_KILLFOCUS.
#define ON_WM_SETFOCUS() FW_WM_ENTRY(WM_SETFOCUS, ThunkFocus<&ThisClass::OnSetFocus>)
#define ON_WM_KILLFOCUS() FW_WM_ENTRY(WM_KILLFOCUS, ThunkFocus<&ThisClass::OnKillFocus>)
#define ON_WM_ENABLE() FW_WM_ENTRY(WM_ENABLE, ThunkEnable<&ThisClass::OnEnable>)

// One id is stored as a range that starts and ends with it, so the last id counts as inside.
// Negative codes wrap to match the UINT in NMHDR: -2 becomes 4294967294.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                              \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
     &::fw::ThunkNotify<&ThisClass::memberFxn>},
// One entry serves every id from id to idLast, both included: 100 to 103 covers four controls. The
// handler tells them apart by idFrom in the record.
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                    \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), \
     &::fw::ThunkNotify<&ThisClass::memberFxn>},

#include "CtrlNotify.h"
