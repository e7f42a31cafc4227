// Frame windows: CFrameWnd (a window holding views, with command routing through its active view),
// CMDIFrameWnd (the main window holding the MDI area) and CMDIChildWnd (a document window inside it,
// a QMdiSubWindow). The framework tracks MDI activation itself: when the active child closes, the most
// recently active visible child is activated, as Windows does.
//
// Command routing: child frame -> its active view -> the view's document -> the document's template ->
// the child frame -> the main frame -> the application.
#pragma once

#include <QIcon>
#include <map>
#include <memory>
#include <vector>

#include "ControlBar.h"
#include "FrameMessages.h"
#include "Menu.h"
#include "RuntimeClass.h"
#include "View.h"
#include "Wnd.h"

class CDocTemplate;
class CDocument;
class CMDIChildWnd;
class CStatusBar;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00040000;

struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame with its title from the string resourceId (the part before the first "\n"), then
    // its view from the context.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

    virtual CFrameWnd* GetActiveFrame() { return this; }
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();

    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void ActivateFrame(int cmdShow = -1);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void UpdateFrameTitleForDocument(LPCSTR documentName);
    void SetTitle(LPCSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }
    BOOL IsZoomed() const;
    BOOL IsIconic() const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Frames delete themselves when their window is gone.
    void PostNcDestroy() override;

    // The widget panes (views) are laid out in. In a top-level frame: the central widget of its bar host.
    virtual QWidget* GetClientHost();

    // --- menu bar, accelerators, control bars (top-level frames)
    // The QMainWindow inside a top-level frame that lays out its menu bar, bars and client; null for a
    // child frame.
    QMainWindow* GetBarHost();
    // The menu bar's menu (loaded by LoadFrame from the menu resource of its id); null when none.
    CMenu* GetMenu();
    // Rebuilds the menu bar after the code changed the menu's top level.
    void DrawMenuBar();
    // Accelerators from accel.txt ("ACCEL id" ... "END", lines "Ctrl+Alt+D 22827"). The frame offers every
    // key pressed inside its window to them (PreTranslateMessage).
    BOOL LoadAccelTable(UINT resourceId);
    // A key message offered to the frame's accelerators: TRUE when one matched (and ran, when enabled).
    BOOL TranslateAccelerator(const MSG* msg);
    // The command of the accelerator a key-down message matches, 0 when none does.
    UINT AcceleratorCommand(const MSG* msg) const;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Menu items show the image of the toolbar button with the same command id.
    BOOL LoadMenuImages(UINT toolbarResourceId);
    const QIcon* GetMenuImage(UINT id) const;

    // The sides bars may dock on (CBRS_ALIGN_...).
    void EnableDocking(DWORD dockStyle);
    // Docks the bar on the side (AFX_IDW_DOCKBAR_..., 0 the first side the bar allows, in the order top,
    // bottom, left, right) in a new row; with rect (screen coordinates) in the row of the docked bar whose
    // rectangle holds rect's top-left corner moved 1 pixel left, right after that bar.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    // Floats the bar with its top-left corner at the screen point.
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);
    // Shows or hides the bar at once (delay has the same effect: Qt lays out on its next pass).
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // The bar of that id, a dock side's object for AFX_IDW_DOCKBAR_..., or null.
    CControlBar* GetControlBar(UINT id) const;
    void RecalcLayout(BOOL notify = TRUE);
    // Stores the bar layout (positions, rows, floating and shown bars) in the profile section profileName.
    void SaveBarState(LPCSTR profileName) const;
    // Restores it after every bar exists. A missing or damaged layout, one of another version or one that
    // names a bar this frame does not have changes nothing and returns FALSE.
    BOOL LoadBarState(LPCSTR profileName);

    // Status line (pane 0 of the status bar): a text, or the part before "\n" of a string id.
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    CStatusBar* GetMessageBar() const;

    // Files dropped on the frame arrive as WM_DROPFILES; the default opens each as a document.
    void DragAcceptFiles(BOOL accept = TRUE);

    // Updates every bar's items through the routing (the idle pass, and after each command).
    virtual void OnIdleUpdateCmdUI();

    // Framework internals: bars register themselves.
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    const std::vector<CControlBar*>& GetControlBars() const { return m_listControlBars; }

    int m_nWindow = 0;  // the number shown after the title when a document has several frames (0: none)
    BOOL m_bAutoMenuEnable = TRUE;
    CString m_strTitle;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnDropFiles(HDROP drop);
    // ID_VIEW_STATUS_BAR, ID_VIEW_TOOLBAR: show or hide the bar of that id, ticked while it shows.
    afx_msg void OnBarCheck(UINT id);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* ui);

protected:
    CView* m_pViewActive = nullptr;
    DWORD m_frameStyle = 0;
    DECLARE_MESSAGE_MAP()

private:
    friend class CFrameBarsAccess;
    void BuildMenuBar();
    void DockInRow(CControlBar* bar, UINT side, CControlBar* after);
    void RelayoutSide(UINT side);
    struct Accel {
        UINT vk;
        bool ctrl, alt, shift;
        UINT id;
    };
    QMainWindow* m_barHost = nullptr;
    std::unique_ptr<CMenu> m_menu;
    std::vector<Accel> m_accels;
    std::map<UINT, QIcon> m_menuImages;
    std::vector<CControlBar*> m_listControlBars;
    std::map<UINT, std::unique_ptr<CDockBar>> m_dockBars;
    // rows of bars per dock side, top to bottom (left to right for vertical sides)
    std::map<UINT, std::vector<std::vector<CControlBar*>>> m_rows;
    DWORD m_dwDockStyle = 0;
    int m_menuLoopDepth = 0;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;

    void MDIActivate(CWnd* child);
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    // Activates the child behind the active one; the active one goes to the back.
    void MDINext();
    void MDIPrev();
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);
    void MDITile();
    void MDICascade();
    // "application - document" while a child with a document is active.
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    QMdiArea* GetMdiArea() const { return m_area; }
    // The MDI client rectangle (client coordinates of the area), as the code sizing children needs.
    CRect GetMDIClientRect() const;
    // Where a child made without a size of its own goes: the next step of the cascade, inside the area.
    CRect GetDefaultChildRect() const;

    // Framework internals: a child arrived, was activated by Qt, or is going.
    void ChildCreated(CMDIChildWnd* child);
    void ChildGone(CMDIChildWnd* child);

private:
    void Activate(CMDIChildWnd* child);
    QMdiArea* m_area = nullptr;
    std::vector<CMDIChildWnd*> m_order;  // most recently active first
    CMDIChildWnd* m_pActive = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // parent: the MDI frame (null: the application's main window).
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    void MDIMaximize();
    void MDIRestore();
    void ActivateFrame(int cmdShow = -1) override;
    // "title" or "title:n"; then the main frame's caption.
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    virtual void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);

    QWidget* GetClientHost() override;
    QMdiSubWindow* GetSubWindow() const;
    // The sizes the sub-window adds around its client: left, top (caption and frame), right, bottom.
    CRect GetDecorationInsets() const;

    afx_msg void OnDestroy();

protected:
    DECLARE_MESSAGE_MAP()

private:
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    QWidget* m_host = nullptr;
};

// The frame a window lies in (the nearest CFrameWnd above it), or null.
CFrameWnd* AfxGetParentFrame(const CWnd* wnd);
