// CWnd: a window of the program. Its handle (HWND) is the object itself while the window exists (m_hWnd is
// this, null otherwise); the C++ object outlives its window. The widget underneath is a framework QWidget
// that forwards Qt events to the window as WM_ messages through its message map.
//
// Thread rule: every member that touches the widget runs on the user-interface (UI) thread and checks it.
// Other threads use only ::SendMessage, ::PostMessage, ::IsWindow and the message boxes.
#pragma once

#include <memory>
#include <thread>
#include <utility>

#include "CmdTarget.h"
#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class QWidget;
class CFont;

using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// window styles (only the bits the code tests or sets)
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

// ShowWindow commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// RedrawWindow flags
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;

// WM_SIZE kinds
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// WM_SETCURSOR hit code of the client area
constexpr UINT HTCLIENT = 1;

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    void* hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// The header of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// A key or mouse message as PreTranslateMessage sees it.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;  // screen
};
using LPMSG = MSG*;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

namespace fw {
struct WndState;
class WndWidget;
void WidgetGone(CWnd* wnd);
}

class CScrollBar;
class CDataExchange;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND h) { return h; }
    static CWnd* FromHandlePermanent(HWND h) { return h; }
    // The widget of the window (null when it has none), for code that works with Qt directly.
    QWidget* GetWidget() const;
    // The window whose widget is w, or null. UI thread.
    static CWnd* FromWidget(const QWidget* w);

    // life cycle; className is a key of the widget factories, null for a plain framework window
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Sends WM_DESTROY, destroys the child windows, kills the timers, deletes the widget and clears m_hWnd.
    virtual BOOL DestroyWindow();
    // Called last when the window is gone; a window that owns itself deletes itself here.
    virtual void PostNcDestroy();

    // messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Sees key and mouse messages before they are delivered, first for the target window and then for
    // each parent up to the top-level window; TRUE consumes the message.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The default handling of the message being handled now.
    LRESULT Default();

    // timers: the same id restarts; ticks arrive as WM_TIMER (or call fn); they die with the window
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC fn = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // state
    BOOL ShowWindow(int cmd);  // nonzero when the window was visible before
    BOOL IsWindowVisible() const;
    // Whether the window is or was on screen at some time (a placement is worth keeping only then).
    BOOL HasBeenShown() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // nonzero when the window was disabled before
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowText(LPSTR buffer, int maxCount) const;
    int GetWindowTextLength() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);

    // geometry: client rectangles start at (0, 0); window rectangles are in screen coordinates
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    // x, y are parent client coordinates for a child window, screen coordinates for a top-level one.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // Clamps the normal rectangle to the available screen before applying it.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // relations
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    CWnd* GetTopLevelParent() const;
    int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
    int SetDlgCtrlID(int id);
    // The window of the control with this id among the descendants (not inside other top-level windows),
    // or null. Controls of a dialog template answer with the wrapper made for them.
    CWnd* GetDlgItem(int id) const;

    // dialog items by id; every one does nothing (or answers 0) when the id does not exist
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;
    int GetDlgItemText(int id, LPSTR buffer, int maxCount) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    // *translated is FALSE when the text is not a number in range (leading and trailing blanks allowed).
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    // Checks check and clears every other radio button with an id in [first, last].
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The id of the checked button in [first, last], 0 when none.
    int GetCheckedRadioButton(int firstId, int lastId);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Adopting a control: from now on this object receives the control's events (paint, mouse, keys, focus,
    // enable, timers) through an event filter, and the messages it does not handle reach the control as
    // before. The control keeps its id and its notifications to the parent.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL SubclassWindow(HWND hwnd);
    BOOL Attach(HWND hwnd) { return SubclassWindow(hwnd); }
    // Gives the control back to the window made for it by its template (returned), or leaves it without one.
    HWND UnsubclassWindow();
    HWND Detach() { return UnsubclassWindow(); }

    // Data exchange: FALSE writes the members into the controls, TRUE reads and validates them. A failed
    // exchange (a field that does not parse) has told the user, focused the field and returns FALSE.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // fonts: the window uses the font from now on; the object must outlive that use (as on Windows)
    void SetFont(CFont* font, BOOL redraw = TRUE);
    // The font set last, or a font object describing the window's current font (owned by the window).
    CFont* GetFont() const;

    // focus, capture and painting
    CWnd* SetFocus();  // the window that had the focus
    static CWnd* GetFocus();
    CWnd* SetCapture();  // the window that had the capture
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL redraw = TRUE);

    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);

    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Message handlers of the base: each does the default handling. Derived classes declare their own
    // and name them in their maps.
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT nChar, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT repeat, UINT flags);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnEnable(BOOL enable);

    // WM_NOTIFY: finds the ON_NOTIFY entry for the record's code and id.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Framework internals: the widget forwards its events here.
    fw::WndState* State() const { return m_state.get(); }
    // Makes an existing widget this window's (a dialog's widget, a template control). With filter set the
    // window sees the widget's events through an event filter and unhandled ones go on to the widget.
    BOOL AdoptWidget(QWidget* widget, UINT id, bool filter);
    // Lets go of an adopted widget without destroying it; returns it.
    QWidget* ReleaseWidget();

private:
    friend class fw::WndWidget;
    friend struct fw::WndState;
    friend void fw::WidgetGone(CWnd*);
    void ReleaseWindow(bool widgetGone);

    std::unique_ptr<fw::WndState> m_state;
    UINT m_nID = 0;
    CWnd* m_pOwner = nullptr;
};

// TRUE while the window exists. Safe from any thread.
BOOL IsWindow(HWND hwnd);

// On the UI thread: calls the window procedure and returns its result. From another thread: waits until
// the UI thread has handled it (the caller must hold no worker lock). 0 for a null or dead handle.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message; it is delivered in order from the UI thread's event loop and dropped when the
// window is gone by then. FALSE for a null or dead handle. Safe from any thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

namespace fw {
// Posts with a heap payload passed as lParam: the receiver takes it over; when the message is dropped
// (dead window, or never delivered) freePayload(payload) is called instead.
BOOL PostOwnedPayload(HWND hwnd, UINT message, WPARAM wParam, void* payload, void (*freePayload)(void*));
// Posts with lParam a copy of text (value when text is null) that lives while the message is handled:
// the way a text travels to a window from any thread. Dropped, copy and all, when the window is gone by
// the time it arrives; FALSE at once for a dead handle.
BOOL PostText(HWND hwnd, UINT message, WPARAM wParam, const char* text, LPARAM value = 0);
// The thread that sent or posted the message being handled now (this thread for a direct call).
std::thread::id CurrentMessageSenderThread();
}  // namespace fw

// Posts a message whose lParam is payload.release(); when the message is dropped the payload is freed.
template <typename T>
BOOL AfxPostOwned(HWND hwnd, UINT message, WPARAM wParam, std::unique_ptr<T> payload)
{
    return fw::PostOwnedPayload(hwnd, message, wParam, payload.release(),
                                [](void* p) { delete static_cast<T*>(p); });
}

// Delivers one tick of the window's timer now; FALSE when the window has no such timer.
BOOL AfxTestFireTimer(CWnd* wnd, UINT_PTR id);

#include "WndMsgMap.h"
