// Print preview: a window over the main window's client area with the preview bar (a dialog template:
// print 58116, zoom in 58117, zoom out 58118, close 58112, page buttons 58113 to 58115) above a Qt preview
// widget whose pages the print view draws through OnPrint with m_bPreview set. The bar's buttons are
// commands of the preview view, so a program's preview view adds its own buttons to its map.
#pragma once

#include <memory>

#include "Print.h"
#include "View.h"

class QPrintPreviewWidget;
class QPrinter;

constexpr UINT AFX_ID_PREVIEW_CLOSE = 0xE300;    // 58112
constexpr UINT AFX_ID_PREVIEW_NUMPAGE = 0xE301;  // 58113
constexpr UINT AFX_ID_PREVIEW_NEXT = 0xE302;     // 58114
constexpr UINT AFX_ID_PREVIEW_PREV = 0xE303;     // 58115
constexpr UINT AFX_ID_PREVIEW_PRINT = 0xE304;    // 58116
constexpr UINT AFX_ID_PREVIEW_ZOOMIN = 0xE305;   // 58117
constexpr UINT AFX_ID_PREVIEW_ZOOMOUT = 0xE306;  // 58118
constexpr UINT AFX_IDD_PREVIEW_TOOLBAR = 30721;  // the framework's preview bar

namespace fw {
struct PreviewParts;
}

class CPreviewView : public CView {
    DECLARE_DYNCREATE(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    // Builds the preview over frame's client area (a top-level window when frame is null).
    BOOL CreatePreview(CWnd* frame, UINT barTemplateId, CView* printView);
    CView* GetPrintView() const { return m_pPrintView; }
    QPrintPreviewWidget* GetPreviewWidget() const;
    CPrintInfo& GetPrintInfo() { return m_printInfo; }
    // The pages drawn so far (each paint of the preview draws them all again).
    int GetPagesDrawn() const { return m_nPagesDrawn; }

    void OnDraw(CDC*) override {}
    void PostNcDestroy() override;

    // Ends the preview: the window goes once the current command is done, the main window's client shows.
    afx_msg void OnPreviewClose();
    afx_msg void OnPreviewPrint();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnNextPage();
    afx_msg void OnPrevPage();
    afx_msg void OnUpdateNextPage(CCmdUI* cmdUI);
    afx_msg void OnUpdatePrevPage(CCmdUI* cmdUI);
    afx_msg void OnSysColorChange();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void PaintPages(QPrinter* printer);
    CView* m_pPrintView = nullptr;
    CPrintInfo m_printInfo;
    int m_nPagesDrawn = 0;
    fw::PreviewParts* m_parts = nullptr;
};

// The preview shown now, null when none.
CPreviewView* AfxGetActivePreview();
