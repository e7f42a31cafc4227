// The image view: renders the part of the document's float image that its window shows, at the zoom it
// shows it, into a picture of the screen's depth, and on every paint draws that picture pixel for pixel,
// then the reference points, trackers, PSF marks and lines on top. Each picture pixel shows the image pixel
// that a stretch of the whole rendered image would show there (StretchSamples); a picture of the whole
// image is rendered only when asked for (printing).
// Dialogs, the level bar and the main frame talk to it through the image-view messages (VelMessages.h):
// redraws of rectangles, a progressive pass in row bands, zoom and scroll steps, level dragging and the
// blink pictures.
#pragma once

#include <cstdint>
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
// The mouse-tool commands, in tool order (0 select ... 13 PSF star).
constexpr UINT ID_TOOL_SELECT = 22969;
constexpr UINT ID_TOOL_ZOOM = 22949;
constexpr UINT ID_TOOL_TEXT = 22970;
constexpr UINT ID_TOOL_LINE = 22971;
constexpr UINT ID_TOOL_CIRCLE = 22972;
constexpr UINT ID_TOOL_RECTANGLE = 22973;
constexpr UINT ID_TOOL_GRAPH2D = 22962;
constexpr UINT ID_TOOL_GRAPH3D = 22963;
constexpr UINT ID_TOOL_REFPOINT = 22952;
constexpr UINT ID_TOOL_PIXELINFO = 22968;
constexpr UINT ID_TOOL_MEASURE = 22961;
constexpr UINT ID_TOOL_PHOTOMETRY = 23000;
constexpr UINT ID_TOOL_PEN = 22960;
constexpr UINT ID_TOOL_PSF = 22951;
// The document's graph commands that the graph tools run when a drag ends.
constexpr UINT ID_SHOW_GRAPH2D = 22847;
constexpr UINT ID_SHOW_GRAPH3D = 22848;
// Commands of the tools' context menus that the view carries out.
constexpr UINT ID_REFPOINT_CLEAR = 22953;
constexpr UINT ID_REFPOINT_COLOR = 22944;
constexpr UINT ID_REFPOINT_EDIT = 22954;
constexpr UINT ID_PSF_CLEARALL = 22950;
constexpr UINT ID_PSF_CLEARONE = 22937;
constexpr UINT ID_PSF_COLOR = 22945;
constexpr UINT ID_SHAPE_FILL = 22921;
constexpr UINT ID_MARK_FIRST = 22850;          // 22850 .. 22854: histogram marks 1 to 5 by the mean
constexpr UINT ID_MARK_CLEAR = 22855;
constexpr UINT ID_MARK_CHOSEN_FIRST = 22901;   // 22901 .. 22905: by the pixel windows' statistic
constexpr UINT ID_PICK_FOREGROUND = 22924;     // 22924, 22925: picked by the mean
constexpr UINT ID_PICK_BACKGROUND = 22925;
constexpr UINT ID_PICK_CHOSEN_FOREGROUND = 22926;  // 22926, 22927: by the chosen statistic
constexpr UINT ID_PICK_CHOSEN_BACKGROUND = 22927;
constexpr UINT ID_PIXEL_SQUARE1 = 22890;       // 22890 .. 22892: squares of 1, 3 and 5 pixels
constexpr UINT ID_PIXEL_SQUARE5 = 22892;
constexpr UINT ID_PIXEL_SETTINGS = 22996;
constexpr UINT ID_PIXEL_CLOSEALL = 23008;
constexpr UINT ID_PEN_FOREGROUND = 22916;      // 22916 .. 22919: the pen's type 0 to 3
constexpr UINT ID_PEN_MEDIAN = 22919;
constexpr UINT ID_PEN_SETTINGS = 22920;
// The plate-matching test of the image (on no menu, toolbar or key).
constexpr UINT ID_MATCHING_TEST = 23081;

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
    // A bitmap of the screen's depth, of the image's size or of width x height.
    BOOL CreateDisplayBitmap(CMemoryDIB& dib);
    BOOL CreateDisplayBitmap(CMemoryDIB& dib, int width, int height);
    void RebuildPaletteBitmap(CMemoryDIB& dib);
    // rect null: the whole image.
    void Render(CMemoryDIB& dib, const CRect* rect, BOOL showProgress);
    // The image pixels in rect (null: all) are rendered again before the picture is next shown.
    void RenderPicture(const CRect* rect);
    BOOL IsDisplayBitmapValid() const { return m_bDibValid; }
    // The whole image rendered pixel for pixel as the last renders asked (made when first asked for).
    CMemoryDIB& GetDisplayBitmap();
    // The picture the window shows at its zoom and scroll, brought up to date; null when there is none.
    CMemoryDIB* GetPicture();
    // The geometry is laid out again at the next update (the image's size or kind changed).
    void RequestRelayout();

    void DrawReferencePoints(CDC* dc);
    void InvalidateReferencePoint(int index);
    void ReportSelection(BOOL activate);

    // The progressive pass, for tests and the print code.
    int GetBandRows() const { return m_nBandRows; }
    BOOL IsPassActive() const { return m_bPassActive; }
    int GetBlinkFrameCount() const { return static_cast<int>(m_BlinkFrames.size()); }
    // Bytes the view's display bitmaps hold now (whole-image bitmaps, the picture, blink frames).
    std::int64_t GetDisplayMemory() const;

    // ---- mouse tools, cursors and context menus (VelimgViewTools.cpp, VelimgViewMenus.cpp)
    static constexpr int kTools = 14;
    // The tool a tool command chooses, -1 for another command; the command, hint, cursor and context
    // menu of a tool (0 for a value outside 0 .. 13).
    static int ToolOfCommand(UINT id);
    static UINT ToolCommand(int tool);
    static UINT ToolHint(int tool);
    static UINT ToolMenu(int tool);
    // The cursor resource the current tool shows now (0 for none).
    UINT CurrentToolCursor(BOOL shift) const;
    // Pane 3's text for the pixel under a client point: empty off the picture.
    CString PixelStatusText(CPoint point) const;
    // The image cell under a client point and its centre; FALSE when the cell misses the image.
    BOOL CellAt(CPoint point, CRect* cell, CPoint* centre) const;
    BOOL IsMovingSelection() const { return m_pDragTarget != nullptr; }

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    template <int Tool>
    void OnTool()
    {
        ChooseTool(Tool);
    }
    afx_msg void OnUpdateTool(CCmdUI* cmdUI);
    afx_msg void OnRefPointClear();
    afx_msg void OnUpdateRefPointClear(CCmdUI* cmdUI);
    afx_msg void OnRefPointColor();
    afx_msg void OnRefPointEdit();
    afx_msg void OnPsfClearAll();
    afx_msg void OnPsfClearOne();
    afx_msg void OnUpdatePsfClear(CCmdUI* cmdUI);
    afx_msg void OnPsfColor();
    afx_msg void OnShapeFill();
    afx_msg void OnUpdateShapeFill(CCmdUI* cmdUI);
    afx_msg void OnMark(UINT id);
    afx_msg void OnMarkChosen(UINT id);
    afx_msg void OnUpdateMark(CCmdUI* cmdUI);
    afx_msg void OnMarkClear();
    afx_msg void OnUpdateMarkClear(CCmdUI* cmdUI);
    afx_msg void OnPickColor(UINT id);
    afx_msg void OnPixelSquare(UINT id);
    afx_msg void OnUpdatePixelSquare(CCmdUI* cmdUI);
    afx_msg void OnPixelSettings();
    afx_msg void OnPixelCloseAll();
    afx_msg void OnUpdatePixelCloseAll(CCmdUI* cmdUI);
    afx_msg void OnPenType(UINT id);
    afx_msg void OnUpdatePenType(CCmdUI* cmdUI);
    afx_msg void OnPenSettings();
    afx_msg void OnMatchingTest();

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
    // Zoom in or out keeping the image pixel under a client point, the frame keeping its size.
    void ZoomAt(BOOL in, CPoint point);

    // ---- mouse tools
    void ChooseTool(int tool);
    void ToolDown(int tool, UINT flags, CPoint point);
    void ToolMove(int tool, UINT flags, CPoint point);
    void ToolUp(int tool, UINT flags, CPoint point);
    void ToolRightUp(int tool, UINT flags, CPoint point);
    // The selection's edge, corner or inside under a client point while no drag holds the mouse.
    BOOL HitSelection(CPoint point, int* code, int* bottomRight);
    void OpenContextMenu(UINT menu, CPoint point);
    // Sets a cursor resource while the mouse is over this view.
    void ShowToolCursor(UINT cursor);
    // Histogram mark or picked colour index (0 .. 4 marks, 5 foreground, 6 background) from the
    // document's last pixel-information selection.
    void PickMark(int index, int statistic);

    CViewGeometry m_Geometry;
    CMemoryDIB* m_pDib;      // the whole image, for printing; current while m_bDibCurrent
    CMemoryDIB* m_pDib2;
    CMemoryDIB* m_pPicture;  // the destination rectangle's pixels at the zoom
    std::vector<int> m_PictureColumns, m_PictureRows;  // the image column and row each picture pixel shows
    CRect m_rcPictureVisible{0, 0, 0, 0};  // the visible rectangle the samples were made for
    CRect m_rcPending{0, 0, 0, 0};         // image pixels to render before the picture is shown again
    BOOL m_bPictureCurrent = FALSE;        // the picture shows m_rcPictureVisible but for m_rcPending
    BOOL m_bDibCurrent = FALSE;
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
