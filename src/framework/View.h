// CView: a window that shows a document. It paints through OnDraw (WM_PAINT makes a CPaintDC; a
// WM_ERASEBKGND handler that returns TRUE means the background is not erased first), and owns its two
// scroll bars: the view computes its own scrolling, the bars only report the user's actions as
// WM_HSCROLL / WM_VSCROLL with SB_ codes (pScrollBar null) and move when the view sets their position.
// A bar shows while its range is not empty, as a window's standard scroll bars do; GetClientRect
// excludes the bars that show.
#pragma once

#include "Controls.h"
#include "RuntimeClass.h"
#include "Wnd.h"

class CDC;
class CDocument;
class CFrameWnd;
class CPrintInfo;
class QScrollBar;

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

namespace fw {
struct ViewBars;
}

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Creates the view in its frame (parent) with its scroll bars; context is the frame's CCreateContext.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;

    virtual void OnDraw(CDC* dc) = 0;
    // Default: OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    // Default: invalidates the view.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    virtual void OnActivateFrame(UINT state, CFrameWnd* frame);
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);

    // printing (Print.h runs the job)
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    BOOL DoPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // Default: OnDraw.
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintDirect();
    afx_msg void OnFilePrintPreview();
    // Print preview over the main window's client area: the preview bar from the template barTemplateId
    // above a view of previewViewClass (a CPreviewView, PrintPreview.h) that shows printView's pages.
    // FALSE when the preview cannot be made (no main window, an unknown template or class, or
    // printView's OnPreparePrinting refused).
    BOOL DoPrintPreview(UINT barTemplateId, CView* printView, CRuntimeClass* previewViewClass);

    // the view's own scroll bars (SB_HORZ, SB_VERT, SB_BOTH)
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    void SetScrollRange(int bar, int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minimum, LPINT maximum) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);  // the previous position
    int GetScrollPos(int bar) const;
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollLimit(int bar) const;
    // The Qt bar, for tests and Qt-direct code.
    QScrollBar* GetScrollBarWidget(int bar) const;

    // Routes a command through the view, then its document (and the document's template).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Views delete themselves when their window is gone.
    void PostNcDestroy() override;

    afx_msg void OnPaint();
    afx_msg void OnDestroy();

    CDocument* m_pDocument = nullptr;  // set by CDocument::AddView

protected:
    DECLARE_MESSAGE_MAP()

private:
    void RunPrint(BOOL direct);
    friend struct fw::ViewBars;
    fw::ViewBars* m_bars = nullptr;
};
