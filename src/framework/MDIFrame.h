// Frame windows: CFrameWnd (a window holding views, with command routing through its active view),
// CMDIFrameWnd (the main window holding the MDI area) and CMDIChildWnd (a document window inside it,
// a QMdiSubWindow). The framework tracks MDI activation itself: when the active child closes, the most
// recently active visible child is activated, as Windows does.
//
// Command routing: child frame -> its active view -> the view's document -> the document's template ->
// the child frame -> the main frame -> the application.
#pragma once

#include <vector>

#include "RuntimeClass.h"
#include "View.h"
#include "Wnd.h"

class CDocTemplate;
class CDocument;
class CMDIChildWnd;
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

    // The widget panes (views) are laid out in.
    virtual QWidget* GetClientHost();

    int m_nWindow = 0;  // the number shown after the title when a document has several frames (0: none)
    BOOL m_bAutoMenuEnable = TRUE;
    CString m_strTitle;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();

protected:
    CView* m_pViewActive = nullptr;
    DWORD m_frameStyle = 0;
    DECLARE_MESSAGE_MAP()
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
