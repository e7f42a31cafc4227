// The image view: renders the document's float image once into a display bitmap of the image's size and
// the screen's depth, and on every paint stretches the visible part into the window with the zoom and
// scroll of its geometry, then draws the reference points, trackers, PSF marks and lines on top.
// Dialogs, the level bar and the main frame talk to it through the image-view messages (VelMessages.h):
// redraws of rectangles, a progressive pass in row bands, zoom and scroll steps, level dragging and the
// blink pictures.
#pragma once

#include <vector>

#include "ImageViewSite.h"
#include "View.h"
#include "ViewGeometry.h"

class CMemoryDIB;
class CVelImage;
class CVelimgDoc;
class CCmdUI;

// Zoom and scroll commands of the image windows.
constexpr UINT ID_VIEW_ZOOMIN = 22772;
constexpr UINT ID_VIEW_ZOOMOUT = 22773;
constexpr UINT ID_VIEW_ZOOM100 = 22938;
constexpr UINT ID_VIEW_ZOOM200 = 22939;
constexpr UINT ID_VIEW_ZOOM300 = 22940;
constexpr UINT ID_VIEW_ZOOM400 = 23214;
constexpr UINT ID_VIEW_ZOOM67 = 22941;
constexpr UINT ID_VIEW_ZOOM50 = 22942;
constexpr UINT ID_VIEW_ZOOM33 = 23215;
constexpr UINT ID_VIEW_ZOOM25 = 23216;
constexpr UINT ID_VIEW_CENTER = 23009;
constexpr UINT ID_VIEW_SCROLLUP = 22964;
constexpr UINT ID_VIEW_SCROLLDOWN = 22965;
constexpr UINT ID_VIEW_SCROLLLEFT = 22966;
constexpr UINT ID_VIEW_SCROLLRIGHT = 22967;
// Editing commands of the image windows.
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_SELECTALL = 22839;
constexpr UINT ID_EDIT_SELECTNONE = 22840;

class CVelimgView : public CView, public CImageViewSite {
    DECLARE_DYNCREATE(CVelimgView)
public:
    CVelimgView();
    ~CVelimgView() override;

    CVelimgDoc* GetDocument() const;
    CVelImage* GetImage() const;

    // ---- CView
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    // ---- CImageViewSite
    CWnd* GetViewWnd() override { return this; }
    CViewGeometry& GetGeometry() override { return m_Geometry; }
    std::vector<CImageViewSite*> GetDocumentViews() override;
    void RenderImageRect(const CRect& rect) override;

    // ---- display bitmaps
    BOOL CreateDisplayBitmap(CMemoryDIB& dib);
    void RebuildPaletteBitmap(CMemoryDIB& dib);
    // rect null: the whole image.
    void Render(CMemoryDIB& dib, const CRect* rect, BOOL showProgress);
    BOOL IsDisplayBitmapValid() const { return m_bDibValid; }
    const CMemoryDIB& GetDisplayBitmap() const { return *m_pDib; }
    // The geometry is laid out again at the next update (the image's size or kind changed).
    void RequestRelayout();

    void DrawReferencePoints(CDC* dc);
    void InvalidateReferencePoint(int index);
    void ReportSelection(BOOL activate);

    // The progressive pass, for tests and the print code.
    int GetBandRows() const { return m_nBandRows; }
    BOOL IsPassActive() const { return m_bPassActive; }
    int GetBlinkFrameCount() const { return static_cast<int>(m_BlinkFrames.size()); }

    // ---- printing (VelimgPrint.cpp): the whole image on one page, centred, at the print scale
    // (hundredths of a percent; at 100 % one image pixel is one printer dot), dark tones brightened by
    // the print brightness (0 to 70, "Print"/"LowLevelAdjust").
    int m_nPrintScale = 10000;
    int m_nPrintBright = 0;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    // The image as printed (levels with the print brightness) into dest of a printer DC; FALSE when the
    // bitmap could not be made (reported).
    BOOL PrintImage(CDC* dc, const CRect& dest);
    afx_msg void OnFilePrintPreview();
    afx_msg void OnFilePageSetup();

    // ---- message handlers
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnDestroy();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnZoomLevel(UINT id);
    afx_msg void OnUpdateZoomLevel(CCmdUI* cmdUI);
    afx_msg void OnCenter();
    afx_msg void OnUpdateCenter(CCmdUI* cmdUI);
    afx_msg void OnScrollStep(UINT id);
    // Copy puts the finished selection on the clipboard as an image; Select All and Select None set and
    // drop the selection.
    afx_msg void OnEditCopy();
    afx_msg void OnUpdateEditCopy(CCmdUI* cmdUI);
    afx_msg void OnEditSelectAll();
    afx_msg void OnEditSelectNone();
    afx_msg void OnUpdateEditSelectNone(CCmdUI* cmdUI);

    afx_msg LRESULT OnImgPaletteChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgRedraw(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgPreviewStart(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgNextBand(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgGetImage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgPrepareUndo(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgGetSelection(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgZoom(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgScroll(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgSetLevelPercent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgRedrawStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgBlinkBuffer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgBlinkShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgGetReadParam(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgSetImage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgSetReadParam(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImgLevelStep(WPARAM wParam, LPARAM lParam);

    // The geometry takes the client size now (every paint does too); the scroll bars' extent counts.
    void LayoutClient();

protected:
    // Zoom change keeping the centre (or the client point given); TRUE when the zoom changed.
    BOOL ApplyZoom(int result);
    void StartPass(int factor);
    BOOL NextBand(CRect* band);
    // A pending band-wise redraw starts again over what is visible now.
    void RestartPendingRedraw();
    // Line, page, thumb and end positions of a scroll bar (bar 0 horizontal, 1 vertical).
    void ScrollBar(int bar, UINT code, UINT pos);
    void ScrollBy(int bar, int newPosition);
    int LineStep(int bar) const;
    void PostPaint();
    void FreeBlinkFrames();

    CViewGeometry m_Geometry;
    CMemoryDIB* m_pDib;
    CMemoryDIB* m_pDib2;
    std::vector<CMemoryDIB*> m_BlinkFrames;
    CMemoryDIB* m_pLatestBlink = nullptr;
    COLORREF m_Palette[256] = {};
    int m_nBandNext = 0;
    int m_nBandRows = 5;
    BOOL m_bRedrawStepBusy = FALSE;
    BOOL m_bPassActive = FALSE;
    BOOL m_bDibValid = FALSE;
    BOOL m_bRelayout = FALSE;
    int m_nBlinkShow = -1;  // the blink frame the next paint shows, -1 for the picture
    void* m_pDragTarget = nullptr;
    int m_nDragHit = 1;
    int m_nDragPoint = 0;

    DECLARE_MESSAGE_MAP()
};

// The main frame's idle pass: posts WM_IMG_REDRAWSTEP to every view of each image document whose
// band-wise redraw is pending.
void PostPendingRedrawSteps();
