// Control bars of a frame: toolbars, the status bar, dialog bars and resizable docking bars. A bar is a
// window of its frame over a Qt widget that the frame's QMainWindow lays out (QToolBar, QStatusBar,
// QDockWidget). Bars whose items carry command ids update them through the frame's command routing in the
// idle pass and after each command (OnUpdateCmdUI). Every bar's Qt object name is its decimal id, so a
// stored layout finds it again; the ids must be unique within a frame.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "Collections.h"
#include "Wnd.h"

class CFrameWnd;

// bar styles
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_NOALIGN = 0;

// ids of the framework's bars and of the four dock sides
constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;             // 59392
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;          // 59393
constexpr UINT AFX_IDW_DIALOGBAR = 0xE805;
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
constexpr UINT ID_VIEW_TOOLBAR = 0xE800;             // 59392: shows and hides the bar of that id
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;          // 59393
constexpr UINT ID_SEPARATOR = 0;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    // The sides the bar may dock on (CBRS_ALIGN_...), 0 none. The frame must allow them too.
    void EnableDocking(DWORD dockStyle);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style);
    BOOL IsFloating() const;
    // Shown (docked or floating) on a frame.
    BOOL IsVisible() const;
    // The floating caption and the Qt window title of the bar.
    void SetWindowText(LPCSTR text);
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }

    // Updates the bar's items through target's routing. disableIfNoHndler: an item whose id has no
    // command handler anywhere on the route is disabled.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler);

    // The widget the frame lays out: the QToolBar, QStatusBar or QDockWidget.
    QWidget* GetBarWidget() const;

    CFrameWnd* m_pDockSite = nullptr;
    DWORD m_dwDockStyle = 0;

    afx_msg void OnDestroy();

protected:
    // Registers the bar with the frame that parent belongs to and names barWidget by id. barWidget is what
    // the frame lays out; window, when given, becomes the bar's window (the same widget for a toolbar; null
    // when the bar makes its own window).
    BOOL AttachToFrame(CWnd* parent, QWidget* barWidget, QWidget* window, UINT id, DWORD style);
    // The same for a bar that lives inside another window (a toolbar in a docking bar): its commands go to
    // that window's frame, but the frame neither lays it out nor updates it; its host window does.
    BOOL AttachInside(CWnd* parent, QWidget* barWidget, UINT id, DWORD style);
    DWORD m_dwStyle = 0;
    DECLARE_MESSAGE_MAP()

private:
    QPointer<QWidget> m_barWidget;
};

// One dock side of a frame, as the stored dock state names it (ids AFX_IDW_DOCKBAR_...). It has no window.
class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(UINT sideId) : m_nSideId(sideId) {}
    UINT m_nSideId;
};

// One bar as a stored layout describes it. For a dock side (m_nBarID AFX_IDW_DOCKBAR_...), m_arrBarID lists
// the ids of the bars docked on it, 0 between rows.
struct CControlBarInfo {
    UINT m_nBarID = 0;
    BOOL m_bVisible = FALSE;
    BOOL m_bFloating = FALSE;
    BOOL m_bDocking = FALSE;
    CPoint m_pointPos;
    CPtrArray m_arrBarID;
};

// A stored layout read without applying it, so the program can check it first.
class CDockState {
public:
    CDockState() = default;
    ~CDockState() { Clear(); }
    CDockState(const CDockState&) = delete;
    CDockState& operator=(const CDockState&) = delete;

    // Reads the layout stored under the profile name; an empty state when there is none or it is damaged.
    void LoadState(LPCSTR profileName);
    void Clear();
    // CControlBarInfo*, owned by the state
    CPtrArray m_arrBarInfo;
};
