/*
 * Paints a document's image into a zoomed, scrolled view and answers the messages that redraw,
 * scroll, relevel and blink it. A change is first only recorded: RenderPicture marks the picture
 * stale and the window is invalidated; OnDraw then lays out the client area and has GetPicture
 * resample what is out of date. m_Geometry holds the zoom and scroll state behind this, so layout
 * has to come before the picture is fetched. Level changes are drawn in horizontal bands, one for
 * each WM_IMG_REDRAWSTEP that PostPendingRedrawSteps posts while the document's m_bRedrawPending
 * is set.
 */
#include "VelimgView.h"

#include "Gallery.h"

#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <memory>

#include "App.h"
#include "DisplayRender.h"
#include "Dc.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "DrawingTools.h"
#include "GdiObject.h"
#include "ImageShell.h"
#include "ImgUndoMessage.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "PhotometryManager.h"
#include "PixelInfoManager.h"
#include "Surface.h"
#include "SystemMetrics.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "VelimgDoc.h"

namespace {

constexpr UINT IDS_NO_DISPLAY_MEMORY = 1362;
// Band size for level changes, against the default of 100 in OnImgPreviewStart. On an image 1000
// pixels wide StartPass makes bands of 12 rows with this factor and 30 with the default, so a
// single step takes less time.
constexpr int kLevelPassFactor = 40;

struct ZoomCommand {
    UINT id;
    int index;
};
// The index is the number m_Geometry uses for a zoom step: 1 is 100%, larger values enlarge, and 0
// and below shrink. OnDraw and OnImgRedrawStep compare GetZoom() with 1 on that basis, so the
// numbering cannot be shifted here alone.
constexpr ZoomCommand kZoomCommands[] = {
    {ID_VIEW_ZOOM100, 1}, {ID_VIEW_ZOOM200, 2}, {ID_VIEW_ZOOM300, 3}, {ID_VIEW_ZOOM400, 4},
    {ID_VIEW_ZOOM67, 0},  {ID_VIEW_ZOOM50, -1}, {ID_VIEW_ZOOM33, -2}, {ID_VIEW_ZOOM25, -3},
};

// An id that is not in the table counts as 100%. Both the command and its check mark go through
// this function, so they agree on the index.
int ZoomIndexOf(UINT id)
{
    for (const ZoomCommand& c : kZoomCommands)
        if (c.id == id) return c.index;
    return 1;
}

}  // namespace

IMPLEMENT_DYNCREATE(CVelimgView, CView)

BEGIN_MESSAGE_MAP(CVelimgView, CView)
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_DESTROY()
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePageSetup)
    ON_COMMAND(ID_VIEW_ZOOMIN, OnZoomIn)
    ON_COMMAND(ID_VIEW_ZOOMOUT, OnZoomOut)
    ON_COMMAND_RANGE(ID_VIEW_ZOOM100, ID_VIEW_ZOOM50, OnZoomLevel)
    ON_COMMAND_RANGE(ID_VIEW_ZOOM400, ID_VIEW_ZOOM25, OnZoomLevel)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ZOOM100, ID_VIEW_ZOOM50, OnUpdateZoomLevel)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_ZOOM400, ID_VIEW_ZOOM25, OnUpdateZoomLevel)
    ON_COMMAND(ID_VIEW_CENTER, OnCenter)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CENTER, OnUpdateCenter)
    ON_COMMAND_RANGE(ID_VIEW_SCROLLUP, ID_VIEW_SCROLLRIGHT, OnScrollStep)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_COMMAND(ID_EDIT_SELECTALL, OnEditSelectAll)
    ON_COMMAND(ID_EDIT_SELECTNONE, OnEditSelectNone)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECTNONE, OnUpdateEditSelectNone)
    ON_MESSAGE(WM_IMG_PALETTECHANGED, OnImgPaletteChanged)
    ON_MESSAGE(WM_IMG_REDRAW, OnImgRedraw)
    ON_MESSAGE(WM_IMG_PREVIEWSTART, OnImgPreviewStart)
    ON_MESSAGE(WM_IMG_NEXTBAND, OnImgNextBand)
    ON_MESSAGE(WM_IMG_GETIMAGE, OnImgGetImage)
    ON_MESSAGE(WM_IMG_PREPAREUNDO, OnImgPrepareUndo)
    ON_MESSAGE(WM_IMG_GETSELECTION, OnImgGetSelection)
    ON_MESSAGE(WM_IMG_ZOOM, OnImgZoom)
    ON_MESSAGE(WM_IMG_SCROLL, OnImgScroll)
    ON_MESSAGE(WM_IMG_SETLEVELPERCENT, OnImgSetLevelPercent)
    ON_MESSAGE(WM_IMG_REDRAWSTEP, OnImgRedrawStep)
    ON_MESSAGE(WM_IMG_BLINKBUFFER, OnImgBlinkBuffer)
    ON_MESSAGE(WM_IMG_BLINKSHOW, OnImgBlinkShow)
    ON_MESSAGE(WM_IMG_GETREADPARAM, OnImgGetReadParam)
    ON_MESSAGE(WM_IMG_SETIMAGE, OnImgSetImage)
    ON_MESSAGE(WM_IMG_SETREADPARAM, OnImgSetReadParam)
    ON_MESSAGE(WM_IMG_LEVELSTEP, OnImgLevelStep)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_COMMAND(ID_TOOL_SELECT, OnTool<0>)
    ON_COMMAND(ID_TOOL_ZOOM, OnTool<1>)
    ON_COMMAND(ID_TOOL_TEXT, OnTool<2>)
    ON_COMMAND(ID_TOOL_LINE, OnTool<3>)
    ON_COMMAND(ID_TOOL_CIRCLE, OnTool<4>)
    ON_COMMAND(ID_TOOL_RECTANGLE, OnTool<5>)
    ON_COMMAND(ID_TOOL_GRAPH2D, OnTool<6>)
    ON_COMMAND(ID_TOOL_GRAPH3D, OnTool<7>)
    ON_COMMAND(ID_TOOL_REFPOINT, OnTool<8>)
    ON_COMMAND(ID_TOOL_PIXELINFO, OnTool<9>)
    ON_COMMAND(ID_TOOL_MEASURE, OnTool<10>)
    ON_COMMAND(ID_TOOL_PHOTOMETRY, OnTool<11>)
    ON_COMMAND(ID_TOOL_PEN, OnTool<12>)
    ON_COMMAND(ID_TOOL_PSF, OnTool<13>)
    ON_UPDATE_COMMAND_UI(ID_TOOL_SELECT, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_ZOOM, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_TEXT, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_LINE, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_CIRCLE, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_RECTANGLE, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_GRAPH2D, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_GRAPH3D, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_REFPOINT, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_PIXELINFO, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_MEASURE, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_PHOTOMETRY, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_PEN, OnUpdateTool)
    ON_UPDATE_COMMAND_UI(ID_TOOL_PSF, OnUpdateTool)
    ON_COMMAND(ID_REFPOINT_CLEAR, OnRefPointClear)
    ON_UPDATE_COMMAND_UI(ID_REFPOINT_CLEAR, OnUpdateRefPointClear)
    ON_COMMAND(ID_REFPOINT_COLOR, OnRefPointColor)
    ON_COMMAND(ID_REFPOINT_EDIT, OnRefPointEdit)
    ON_COMMAND(ID_PSF_CLEARALL, OnPsfClearAll)
    ON_COMMAND(ID_PSF_CLEARONE, OnPsfClearOne)
    ON_UPDATE_COMMAND_UI(ID_PSF_CLEARALL, OnUpdatePsfClear)
    ON_UPDATE_COMMAND_UI(ID_PSF_CLEARONE, OnUpdatePsfClear)
    ON_COMMAND(ID_PSF_COLOR, OnPsfColor)
    ON_COMMAND(ID_SHAPE_FILL, OnShapeFill)
    ON_UPDATE_COMMAND_UI(ID_SHAPE_FILL, OnUpdateShapeFill)
    ON_COMMAND_RANGE(ID_MARK_FIRST, ID_MARK_FIRST + 4, OnMark)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MARK_FIRST, ID_MARK_FIRST + 4, OnUpdateMark)
    ON_COMMAND_RANGE(ID_MARK_CHOSEN_FIRST, ID_MARK_CHOSEN_FIRST + 4, OnMarkChosen)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MARK_CHOSEN_FIRST, ID_MARK_CHOSEN_FIRST + 4, OnUpdateMark)
    ON_COMMAND(ID_MARK_CLEAR, OnMarkClear)
    ON_UPDATE_COMMAND_UI(ID_MARK_CLEAR, OnUpdateMarkClear)
    ON_COMMAND_RANGE(ID_PICK_FOREGROUND, ID_PICK_CHOSEN_BACKGROUND, OnPickColor)
    ON_COMMAND_RANGE(ID_PIXEL_SQUARE1, ID_PIXEL_SQUARE5, OnPixelSquare)
    ON_UPDATE_COMMAND_UI_RANGE(ID_PIXEL_SQUARE1, ID_PIXEL_SQUARE5, OnUpdatePixelSquare)
    ON_COMMAND(ID_PIXEL_SETTINGS, OnPixelSettings)
    ON_COMMAND(ID_PIXEL_CLOSEALL, OnPixelCloseAll)
    ON_UPDATE_COMMAND_UI(ID_PIXEL_CLOSEALL, OnUpdatePixelCloseAll)
    ON_COMMAND_RANGE(ID_PEN_FOREGROUND, ID_PEN_MEDIAN, OnPenType)
    ON_UPDATE_COMMAND_UI_RANGE(ID_PEN_FOREGROUND, ID_PEN_MEDIAN, OnUpdatePenType)
    ON_COMMAND(ID_PEN_SETTINGS, OnPenSettings)
    ON_COMMAND(ID_MATCHING_TEST, OnMatchingTest)
END_MESSAGE_MAP()

CVelimgView::CVelimgView() : m_pDib(new CMemoryDIB), m_pDib2(new CMemoryDIB), m_pPicture(new CMemoryDIB) {}

// OnDestroy has usually emptied the bitmaps by now, but the three CMemoryDIB objects themselves
// belong to the view and are deleted only here.
CVelimgView::~CVelimgView()
{
    FreeBlinkFrames();
    delete m_pDib;
    delete m_pDib2;
    delete m_pPicture;
}

// Adds up the pixel bytes of the bitmaps the view holds, plus the sampling tables of the picture.
// The sum is 64-bit because one bitmap can already pass the int range: a stride of 60000 bytes by
// 40000 rows is 2.4 billion.
std::int64_t CVelimgView::GetDisplayMemory() const
{
    const auto bytes = [](const CMemoryDIB* dib) -> std::int64_t {
        return dib && !dib->IsEmpty() ? static_cast<std::int64_t>(dib->GetStride()) * dib->GetHeight() : 0;
    };
    std::int64_t total = bytes(m_pDib) + bytes(m_pDib2) + bytes(m_pPicture);
    for (const CMemoryDIB* frame : m_BlinkFrames) total += bytes(frame);
    // The latest frame is normally one of the array's entries and was counted in the loop above,
    // so it is added only when it is not found there.
    if (m_pLatestBlink && std::find(m_BlinkFrames.begin(), m_BlinkFrames.end(), m_pLatestBlink) == m_BlinkFrames.end())
        total += bytes(m_pLatestBlink);
    total += static_cast<std::int64_t>((m_PictureColumns.size() + m_PictureRows.size()) * sizeof(int));
    return total;
}

// Runs from both OnDestroy and the destructor. The second run finds a null latest pointer and an
// empty array, so nothing is deleted twice.
void CVelimgView::FreeBlinkFrames()
{
    // The latest frame is one of the array's, or one that a later capture at its index replaced.
    if (m_pLatestBlink && std::find(m_BlinkFrames.begin(), m_BlinkFrames.end(), m_pLatestBlink) == m_BlinkFrames.end())
        delete m_pLatestBlink;
    m_pLatestBlink = nullptr;
    for (CMemoryDIB*& frame : m_BlinkFrames) {
        delete frame;
        frame = nullptr;
    }
    m_BlinkFrames.clear();
}

// Null when no document is attached or it is of another type; callers have to test the result.
CVelimgDoc* CVelimgView::GetDocument() const
{
    return dynamic_cast<CVelimgDoc*>(m_pDocument);
}

CVelImage* CVelimgView::GetImage() const
{
    CVelimgDoc* doc = GetDocument();
    return doc ? doc->GetImage() : nullptr;
}

// Collects the views of this type on the same document, this one included. Without a document the
// result is just this view, so it is not empty in that case either.
std::vector<CImageViewSite*> CVelimgView::GetDocumentViews()
{
    std::vector<CImageViewSite*> views;
    if (CDocument* doc = m_pDocument) {
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (auto* view = dynamic_cast<CVelimgView*>(doc->GetNextView(pos))) views.push_back(view);
    } else {
        views.push_back(this);
    }
    return views;
}

// ---- updating

void CVelimgView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // The user's image, and the marks drawn over it in the user's colours.
    AfxMarkContent(this);
    if (!GetImageShell().GetAutoWindowSize()) {
        // What the first paint would do: a new child frame has no client area to paint in before it is sized.
        m_Geometry.AutoResizeFrame(this);
        return;
    }
    // With a maximised or minimised child window active, the new frame's size is not fitted to the
    // image.
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) {
        BOOL maximised = FALSE;
        CMDIChildWnd* active = main->MDIGetActive(&maximised);
        if (active && (maximised || active->IsIconic())) return;
    }
    LayoutClient();
    m_Geometry.SetSizePending(1);
    // Fits the frame by trial: each time AutoResizeFrame reports failure the zoom goes down one
    // step and the size request is armed again for the next try. The loop ends when the frame fits
    // or when ZoomOut reports that it changed nothing.
    while (!m_Geometry.AutoResizeFrame(this)) {
        if (!m_Geometry.ZoomOut()) break;
        m_Geometry.SetSizePending(1);
    }
}

// Makes the next OnUpdate go through the full layout even if the image's width and height are
// unchanged, which its own size comparison would not notice.
void CVelimgView::RequestRelayout()
{
    m_bRelayout = TRUE;
}

namespace {
// The level bar shows the levels of the active image over the document's level base.
void ShowLevelsOnBar(CVelimgView* view)
{
    if (CVelimgDoc* doc = view->GetDocument()) doc->RefreshLevelBar();
}

// True only if the view sits in the active MDI child. With no MDI main window or no active child
// the answer is false.
bool IsActiveImageView(CView* view)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    return child && child->GetActiveView() == view;
}
}  // namespace

void CVelimgView::OnUpdate(CView*, LPARAM, CObject*)
{
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    if (!doc || !image) return;
    const int width = image->GetWidth(), height = image->GetHeight();
    const CRect& laidOut = m_Geometry.GetImageRect();
    // The costly branch runs only when something about the layout changed. An image without pixels
    // leaves m_bDibValid false, so the next update comes through here again and picks up the
    // pixels once they exist.
    if (m_bRelayout || !m_bDibValid || laidOut.Width() != width || laidOut.Height() != height) {
        m_bRelayout = FALSE;
        m_Geometry.SetImageSize(width, height);
        LayoutClient();
        // A rectangle dragged on the previous layout need not fit the new image, so both trackers
        // are dropped whatever their state.
        if (doc->m_Tracker.GetState() != CImageTracker::None) doc->m_Tracker.Cancel();
        if (doc->m_Graph3DTracker.GetState() != CImageTracker::None) doc->m_Graph3DTracker.Cancel();
        if (!image->IsEmpty() && !image->IsValidStdCtr()) image->SetDefaultCenter();
        // The pictures are made again for the new image (its size, and its palette on 8-bit screens).
        m_pDib->Empty();
        // An empty picture forces GetPicture to create and render a new one, as does any
        // difference from the destination size.
        m_pPicture->Empty();
        m_bDibValid = !image->IsEmpty();
        // An image without pixels has nothing to show; only a picture that could not be had is reported.
        const CRect& dest = m_Geometry.GetDestRect();
        if (m_bDibValid && !dest.IsRectEmpty() && !CreateDisplayBitmap(*m_pPicture, dest.Width(), dest.Height())) {
            m_bDibValid = FALSE;
            AfxMessageBox(ImageWinString(IDS_NO_DISPLAY_MEMORY));
        }
    }
    // Reached with or without a new layout: the pixel values or levels may have changed at the
    // same size, so the whole picture is marked stale.
    RenderPicture(nullptr);
    Invalidate(FALSE);
    // The level bar is shared by the views, so only the active one may write to it. An update of a
    // background document would otherwise replace the levels shown for the image in front.
    if (IsActiveImageView(this)) ShowLevelsOnBar(this);
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->IsWindowVisible()) frame->ActivateFrame();
}

BOOL CVelimgView::CreateDisplayBitmap(CMemoryDIB& dib)
{
    CVelImage* image = GetImage();
    return image && CreateDisplayBitmap(dib, image->GetWidth(), image->GetHeight());
}

// A colour table is needed only on 8-bit screens; other depths create the bitmap without one. The
// palette is copied into m_Palette first, the gray one for images of fewer than 3 dimensions and
// the colour one for the rest.
BOOL CVelimgView::CreateDisplayBitmap(CMemoryDIB& dib, int width, int height)
{
    CVelImage* image = GetImage();
    if (!image) return FALSE;
    if (AfxGetScreenDepth(this) != 8) return dib.Create(this, width, height);
    CImageShell& shell = GetImageShell();
    const COLORREF* palette = image->GetDimension() < 3 ? shell.GetGrayPalette() : shell.GetColorPalette();
    std::memcpy(m_Palette, palette, sizeof m_Palette);
    return dib.Create(this, width, height, m_Palette);
}

// Does nothing unless the screen is 8-bit, since only those bitmaps carry a palette. The picture
// is merely emptied because its size depends on the destination rectangle, while other bitmaps are
// recreated at once at image size, with their pixels still to be rendered.
void CVelimgView::RebuildPaletteBitmap(CMemoryDIB& dib)
{
    if (AfxGetScreenDepth(this) != 8) return;
    if (&dib == m_pPicture) {
        // Made again at the next paint, in the destination's size.
        m_pPicture->Empty();
        m_bPictureCurrent = FALSE;
        return;
    }
    // Made again with the image's palette; the whole image's bitmap is rendered again when next asked for.
    CreateDisplayBitmap(dib);
    if (&dib == m_pDib) m_bDibCurrent = FALSE;
}

// Renders the image into a bitmap of the image's own size, at once, unlike RenderPicture, which
// only takes note. A null rect stands for the whole image, and an empty image or bitmap is
// skipped.
void CVelimgView::Render(CMemoryDIB& dib, const CRect* rect, BOOL showProgress)
{
    CVelImage* image = GetImage();
    if (!image || image->IsEmpty() || dib.IsEmpty()) return;
    const CString caption = ImageWinString(IDS_IMAGEWIN_RENDERING);
    RenderOptions options;
    options.gamma = GetImageShell().GetGamma();
    options.showProgress = showProgress;
    options.caption = caption;
    RenderDisplay(*image, dib, rect, options);
}

// Draws nothing itself; it records what GetPicture must render at the next paint. A null rect
// makes the whole picture stale and discards the pending area, which is then covered anyway. The
// whole-image bitmap has no partial tracking, so any call makes it stale, even one with an empty
// rectangle.
void CVelimgView::RenderPicture(const CRect* rect)
{
    m_bDibCurrent = FALSE;
    if (!rect) {
        m_bPictureCurrent = FALSE;
        m_rcPending.SetRectEmpty();
        return;
    }
    CRect r = *rect;
    r.NormalizeRect();
    if (r.IsRectEmpty()) return;
    // Pending areas, in image coordinates, are merged into one bounding box. Areas (0,0,10,10) and
    // (50,50,60,60) become (0,0,60,60): some pixels are rendered needlessly, but none is missed
    // and one rectangle is enough.
    if (m_rcPending.IsRectEmpty())
        m_rcPending = r;
    else
        m_rcPending.UnionRect(&m_rcPending, &r);
}

// Brings the picture up to date and returns it, or null when there is nothing to show or no bitmap
// could be made; OnDraw then fills the client area with black. The picture has the size of the
// destination on screen, not of the image, so its cost follows the window size: 400 visible
// columns shown 800 pixels wide need an 800-pixel bitmap.
CMemoryDIB* CVelimgView::GetPicture()
{
    CVelImage* image = GetImage();
    const CRect& dest = m_Geometry.GetDestRect();
    const CRect& visible = m_Geometry.GetVisibleRect();
    if (!m_bDibValid || !image || image->IsEmpty() || dest.IsRectEmpty() || visible.IsRectEmpty()) return nullptr;
    if (m_pPicture->IsEmpty() || m_pPicture->GetWidth() != dest.Width() || m_pPicture->GetHeight() != dest.Height()) {
        if (!CreateDisplayBitmap(*m_pPicture, dest.Width(), dest.Height())) return nullptr;
        m_bPictureCurrent = FALSE;
    }
    RenderOptions options;
    options.gamma = GetImageShell().GetGamma();
    // Scrolling or zooming changes the visible rectangle, and with it the source column and row of
    // the picture's pixels, so the sampling tables are computed again and everything is rendered.
    // With the same view and a current picture the tables still hold, and only the pending
    // rectangle is rendered through them.
    if (!m_bPictureCurrent || visible != m_rcPictureVisible) {
        m_PictureColumns = StretchSamples(visible.left, visible.Width(), dest.Width());
        m_PictureRows = StretchSamples(visible.top, visible.Height(), dest.Height());
        m_rcPictureVisible = visible;
        RenderDisplaySampled(*image, *m_pPicture, m_PictureColumns, m_PictureRows, nullptr, options);
        m_bPictureCurrent = TRUE;
    } else if (!m_rcPending.IsRectEmpty()) {
        RenderDisplaySampled(*image, *m_pPicture, m_PictureColumns, m_PictureRows, &m_rcPending, options);
    }
    // Cleared after either branch, since a full render covers the pending area too. If it stayed
    // set, the same area would be rendered again at each paint.
    m_rcPending.SetRectEmpty();
    return m_pPicture;
}

// Gives the whole image at its own size, made and rendered on demand and kept until RenderPicture
// marks it stale. The result may be an empty bitmap, when there is no image or no memory, so
// callers have to check IsEmpty().
CMemoryDIB& CVelimgView::GetDisplayBitmap()
{
    CVelImage* image = GetImage();
    if (!m_bDibValid || !image || image->IsEmpty()) return *m_pDib;
    if (m_pDib->IsEmpty() || m_pDib->GetWidth() != image->GetWidth() || m_pDib->GetHeight() != image->GetHeight()) {
        // On failure m_bDibCurrent is left alone, so a later call tries again.
        if (!CreateDisplayBitmap(*m_pDib)) return *m_pDib;
        m_bDibCurrent = FALSE;
    }
    if (!m_bDibCurrent) Render(*m_pDib, nullptr, FALSE);
    m_bDibCurrent = TRUE;
    return *m_pDib;
}

// The message handler takes its rectangle as a pointer packed in a WPARAM. The local copy is
// enough because the handler is called directly and has copied what it needs before it returns.
void CVelimgView::RenderImageRect(const CRect& rect)
{
    CRect r = rect;
    OnImgRedraw(reinterpret_cast<WPARAM>(&r), 0);
}

// ---- painting

BOOL CVelimgView::OnEraseBkgnd(CDC*)
{
    // OnDraw paints the picture, or black, and then the margins, so erasing first would only cause
    // flicker. TRUE reports the background as dealt with.
    return TRUE;
}

// The client rectangle leaves out the scroll bars that are showing, so their widths are added
// back. m_Geometry thus gets the full area whether or not the bars are visible, and
// UpdateScrollBars does not decide from a size that its own last decision altered. The size must
// be set before the bars are updated.
void CVelimgView::LayoutClient()
{
    CRect rc;
    GetClientRect(&rc);
    if (QScrollBar* bar = GetScrollBarWidget(SB_VERT); bar && !bar->isHidden()) rc.right += GetSystemMetrics(SM_CXVSCROLL);
    if (QScrollBar* bar = GetScrollBarWidget(SB_HORZ); bar && !bar->isHidden()) rc.bottom += GetSystemMetrics(SM_CYHSCROLL);
    m_Geometry.SetClientSize(rc.right, rc.bottom);
    m_Geometry.UpdateScrollBars(this);
}

// The order matters: the frame is resized first, then the client area is laid out, and only then
// are the destination and visible rectangles right for GetPicture. Marks come last so that they
// lie over the picture.
void CVelimgView::OnDraw(CDC* dc)
{
    m_Geometry.AutoResizeFrame(this);
    dc->SetStretchBltMode(m_Geometry.GetZoom() >= 1 ? WHITEONBLACK : COLORONCOLOR);
    LayoutClient();

    const BOOL blink = m_nBlinkShow >= 0;
    CMemoryDIB* picture = blink ? nullptr : GetPicture();
    const CRect& client = m_Geometry.GetClientRect();
    const CRect& dest = m_Geometry.GetDestRect();
    if (blink) {
        // Blink frames are whole-image bitmaps, stretched into the destination.
        const CRect& visible = m_Geometry.GetVisibleRect();
        dc->StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), m_BlinkFrames[m_nBlinkShow]->GetDC(),
                       visible.left, visible.top, visible.Width(), visible.Height(), SRCCOPY);
    } else if (picture) {
        dc->BitBlt(dest.left, dest.top, dest.Width(), dest.Height(), picture->GetDC(), 0, 0, SRCCOPY);
    } else {
        dc->FillSolidRect(&client, RGB(0, 0, 0));
    }
    CImageShell& shell = GetImageShell();
    const COLORREF margin = shell.GetMarginColor();
    CRect r;
    // Each getter returns false when the picture leaves no margin on that side, so only the
    // uncovered strips are filled.
    if (m_Geometry.GetMarginLeft(&r)) dc->FillSolidRect(&r, margin);
    if (m_Geometry.GetMarginRight(&r)) dc->FillSolidRect(&r, margin);
    if (m_Geometry.GetMarginTop(&r)) dc->FillSolidRect(&r, margin);
    if (m_Geometry.GetMarginBottom(&r)) dc->FillSolidRect(&r, margin);
    // A blink frame is shown bare: reference points, selections and measurement marks are drawn
    // over the normal picture only.
    if (blink) return;

    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    DrawReferencePoints(dc);
    // Rubber bands being dragged are shown from their state, over the picture.
    const CImageTracker* trackers[] = {&doc->m_Tracker,      &doc->m_StdPtTracker,  &doc->m_Graph3DTracker,
                                       &doc->m_RectTracker,  &doc->m_CircleTracker, &doc->m_PsfList.GetTracker()};
    for (const CImageTracker* t : trackers) t->PaintDragging(this, dc);
    const CImageLine* lines[] = {&doc->m_Graph2DLine, &doc->m_MeasureLine, &doc->m_DrawLine};
    for (const CImageLine* l : lines) l->PaintDragging(this, dc);

    doc->m_Tracker.DrawFinished(this, dc);
    // The colour is handed over at each paint, so a changed setting shows as soon as the view is
    // redrawn.
    doc->m_PsfList.SetColor(shell.GetPsfColor());
    doc->m_PsfList.Draw(this, dc);
    doc->m_Graph2DLine.DrawFinished(this, dc);
    doc->m_Graph3DTracker.DrawFinished(this, dc);
    doc->m_MeasureLine.DrawFinished(this, dc);
    if (const CPixelInfoManager* pixelInfo = shell.GetPixelInfoManager()) pixelInfo->DrawMarks(this, dc);
    if (const CPhotometryManager* photometry = shell.GetPhotometryManager()) photometry->DrawAll(this, dc);
}

// Marks the image's two standard points, skipping those that are not valid or have no place in the
// client area. The null brush keeps the circle hollow, so the pixels under it stay visible.
void CVelimgView::DrawReferencePoints(CDC* dc)
{
    CVelImage* image = GetImage();
    if (!image) return;
    CPen pen(PS_SOLID, 1, GetImageShell().GetPositionColor());
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const CfPoint centre = image->GetStdCtr();
    for (int i = 0; i < 2; ++i) {
        if (!image->IsValidStdPt(i)) continue;
        const CfPoint pt = image->GetStdPt(i);
        CPoint p;
        if (!m_Geometry.ImageToClientPoint(pt, &p)) continue;
        // Coordinates are compared as whole pixels, so a point at (100.2, 50.7) matches a centre
        // at (100.9, 50.1). A match gets a circle with four diagonal strokes; any other point gets
        // an upright cross with a gap in the middle, which leaves the pixel itself free.
        if (static_cast<int>(pt.x) == static_cast<int>(centre.x) && static_cast<int>(pt.y) == static_cast<int>(centre.y)) {
            dc->Ellipse(p.x - 8, p.y - 8, p.x + 9, p.y + 9);
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    dc->MoveTo(p.x + 2 * sx, p.y + 2 * sy);
                    dc->LineTo(p.x + 6 * sx, p.y + 6 * sy);
                }
        } else {
            dc->MoveTo(p.x, p.y - 3);
            dc->LineTo(p.x, p.y - 8);
            dc->MoveTo(p.x, p.y + 3);
            dc->LineTo(p.x, p.y + 8);
            dc->MoveTo(p.x - 3, p.y);
            dc->LineTo(p.x - 8, p.y);
            dc->MoveTo(p.x + 3, p.y);
            dc->LineTo(p.x + 8, p.y);
        }
    }
    // The pen is a local object and must be out of the device context before it is destroyed at
    // the end of the function.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CVelimgView::InvalidateReferencePoint(int index)
{
    CVelImage* image = GetImage();
    if (!image || index < 0 || index > 1 || !image->IsValidStdPt(index)) return;
    CPoint p;
    if (!m_Geometry.ImageToClientPoint(image->GetStdPt(index), &p)) return;
    // Has to cover the marks of DrawReferencePoints, which reach 8 pixels from the point. Right
    // and bottom are exclusive, hence 9. If the marks grow, this must grow with them, or traces
    // stay behind when a point moves.
    CRect r(p.x - 8, p.y - 8, p.x + 9, p.y + 9);
    InvalidateRect(&r, FALSE);
}

// ---- activation

void CVelimgView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CVelimgDoc* doc = GetDocument();
    // When the view loses activation, an unfinished drag of the current tool is dropped. The
    // trackers are cancelled only while pressed or dragging, so a finished selection survives the
    // switch to another window.
    if (doc && !activate) {
        auto dragging = [](const CImageTracker& t) {
            return t.GetState() == CImageTracker::Pressed || t.GetState() == CImageTracker::Dragging;
        };
        switch (GetImageShell().GetCurrentTool()) {
        case 0:
            if (dragging(doc->m_Tracker)) doc->m_Tracker.Cancel();
            break;
        case 8:
            if (dragging(doc->m_StdPtTracker)) doc->m_StdPtTracker.Cancel();
            break;
        case 3: doc->m_DrawLine.EndLine(); break;
        case 6: doc->m_Graph2DLine.EndLine(); break;
        case 10: doc->m_MeasureLine.EndLine(); break;
        default: break;
        }
    }
    if (doc) ReportSelection(activate);
    if (doc && activate) ShowLevelsOnBar(this);
    CView::OnActivateView(activate, activateView, deactiveView);
}

// Reports the selection in the coordinates of the exposure rather than of the loaded image. With
// m_rcImage starting at (100, 200), a selection of (10,20,30,40) is reported as (110,220,130,240).
// With no selection, or on deactivation, an empty rectangle is sent, which clears the earlier
// report.
void CVelimgView::ReportSelection(BOOL activate)
{
    CRect rect(0, 0, 0, 0);
    CVelimgDoc* doc = GetDocument();
    if (activate && doc && doc->m_Tracker.GetRect(&rect))
        rect.OffsetRect(doc->m_Exposure.m_rcImage.left, doc->m_Exposure.m_rcImage.top);
    else
        rect.SetRectEmpty();
    GetImageShell().ReportSelection(rect);
}

// ---- zoom

BOOL CVelimgView::ApplyZoom(int changed)
{
    // Zero means the zoom did not move, for instance at the end of its range; title, frame size
    // and screen are then left alone. Otherwise the pending size request lets the next paint fit
    // the frame to the new zoom.
    if (!changed) return FALSE;
    GetImageShell().RefreshFrameTitle(this);
    m_Geometry.SetSizePending(1);
    Invalidate(FALSE);
    return TRUE;
}

void CVelimgView::OnZoomIn()
{
    ApplyZoom(m_Geometry.ZoomIn());
}

void CVelimgView::OnZoomOut()
{
    ApplyZoom(m_Geometry.ZoomOut());
    // Zooming out can bring into view parts that an earlier level pass did not cover, so the pass
    // is started again if one is still pending.
    RestartPendingRedraw();
}

void CVelimgView::OnZoomLevel(UINT id)
{
    ApplyZoom(m_Geometry.SetZoom(ZoomIndexOf(id)));
}

void CVelimgView::OnUpdateZoomLevel(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_Geometry.GetZoom() == ZoomIndexOf(cmdUI->m_nID) ? 1 : 0);
}

void CVelimgView::OnCenter()
{
    m_Geometry.Centre();
    Invalidate(FALSE);
}

void CVelimgView::OnUpdateCenter(CCmdUI* cmdUI)
{
    cmdUI->Enable(!m_Geometry.IsCentred());
}

void CVelimgView::OnScrollStep(UINT id)
{
    // Indexed by the distance of the command id from ID_VIEW_SCROLLUP, so the four ids must be
    // consecutive and in this order. The values are the direction codes that OnImgScroll takes.
    static constexpr WPARAM kDirections[] = {4, 8, 1, 2};  // up, down, left, right
    SendMessage(WM_IMG_SCROLL, kDirections[id - ID_VIEW_SCROLLUP]);
}

BOOL CVelimgView::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    if (flags & MK_CONTROL) {
        ScreenToClient(&point);
        ZoomAt(delta > 0, point);
    } else if (!(flags & MK_SHIFT)) {
        SendMessage(WM_IMG_SCROLL, delta > 0 ? 4 : 8);
    } else {
        SendMessage(WM_IMG_SCROLL, delta > 0 ? 2 : 1);
    }
    return TRUE;
}

// Zooms around a point in client coordinates, which is why OnMouseWheel converts the screen
// position first. Unlike ApplyZoom it withdraws the size request, so the window does not change
// shape under the mouse.
void CVelimgView::ZoomAt(BOOL in, CPoint point)
{
    const int changed = in ? m_Geometry.ZoomIn(point.x, point.y) : m_Geometry.ZoomOut(point.x, point.y);
    if (changed) {
        m_Geometry.SetSizePending(0);  // the frame keeps its size
        GetImageShell().RefreshFrameTitle(this);
        Invalidate(FALSE);
    }
    if (!in) RestartPendingRedraw();
}

// ---- scrolling

int CVelimgView::LineStep(int bar) const
{
    const CRect& client = m_Geometry.GetClientRect();
    // One step is a tenth of what the window shows, in image pixels, and at least 1. A client 800
    // pixels wide shows 400 image pixels at factor 2, giving a step of 40; at factor 0.5 it shows
    // 1600, giving 160.
    const int across = static_cast<int>((bar == 0 ? client.Width() : client.Height()) / m_Geometry.GetFactor());
    return std::max(across / 10, 1);
}

void CVelimgView::ScrollBy(int bar, int newPosition)
{
    const int sb = bar == 0 ? SB_HORZ : SB_VERT;
    int lo = 0, hi = 0;
    GetScrollRange(sb, &lo, &hi);
    // A hidden bar reaches nowhere.
    if (QScrollBar* w = GetScrollBarWidget(sb); !w || w->isHidden()) lo = hi = 0;
    const int old = GetScrollPos(sb);
    // std::clamp requires the lower limit not to exceed the upper one, so an inverted range is
    // treated as the single value lo. The test below then sees no room to scroll.
    newPosition = std::clamp(newPosition, lo, std::max(lo, hi));
    if (newPosition != old && hi > lo) {
        // The geometry and the scroll bar each keep a position; both are set together, so the
        // picture and the thumb do not drift apart.
        m_Geometry.ScrollTo(bar, newPosition);
        SetScrollPos(sb, newPosition);
        Invalidate(FALSE);
    }
}

void CVelimgView::ScrollBar(int bar, UINT code, UINT pos)
{
    const int sb = bar == 0 ? SB_HORZ : SB_VERT;
    int lo = 0, hi = 0;
    GetScrollRange(sb, &lo, &hi);
    const int old = GetScrollPos(sb);
    const CRect& client = m_Geometry.GetClientRect();
    // A page is the part of the image that fits in the window, in image pixels, the same unit as
    // the scroll positions.
    const int page = static_cast<int>((bar == 0 ? client.Width() : client.Height()) / m_Geometry.GetFactor());
    int next = old;
    switch (code) {
    case SB_LINEUP: next = old - LineStep(bar); break;
    case SB_LINEDOWN: next = old + LineStep(bar); break;
    case SB_PAGEUP: next = old - page; break;
    case SB_PAGEDOWN: next = old + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = static_cast<int>(pos); break;
    case SB_TOP: next = lo; break;
    case SB_BOTTOM: next = hi; break;
    default: break;
    }
    ScrollBy(bar, next);
    RestartPendingRedraw();
}

void CVelimgView::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    ScrollBar(0, code, pos);
}

void CVelimgView::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    ScrollBar(1, code, pos);
}

// Releases the pixel memory as soon as the window goes, while the emptied objects stay until the
// destructor. With m_bDibValid false, GetPicture and GetDisplayBitmap no longer try to create or
// render anything.
void CVelimgView::OnDestroy()
{
    FreeBlinkFrames();
    m_pDib->Empty();
    m_pDib2->Empty();
    m_pPicture->Empty();
    m_bDibValid = FALSE;
    CView::OnDestroy();
}

// ---- the image-view messages

LRESULT CVelimgView::OnImgPaletteChanged(WPARAM wParam, LPARAM)
{
    // Only 8-bit screens show the picture through a palette, so at greater depths a palette change
    // alters nothing on screen.
    if (AfxGetScreenDepth(this) > 8) return 0;
    // Our 8-bit bitmaps carry their own colour table: either way the picture is painted again.
    (void)wParam;
    Invalidate(FALSE);
    return 0;
}

// Marks an area of the image stale and invalidates the matching part of the window. The rectangle
// is in image coordinates; a null pointer means the whole image.
LRESULT CVelimgView::OnImgRedraw(WPARAM wParam, LPARAM)
{
    const CRect* rect = reinterpret_cast<const CRect*>(wParam);
    RenderPicture(rect);
    CRect first, last;
    // Right and bottom are exclusive, so the last pixel is at right - 1. For columns 10 to 20 the
    // cells of pixels 10 and 19 are looked up, and the area runs from the left edge of the first
    // to the right edge of the last. If either lookup fails, the whole window is invalidated
    // instead.
    if (rect && m_Geometry.ImageToClientCell(rect->left, rect->top, &first) &&
        m_Geometry.ImageToClientCell(rect->right - 1, rect->bottom - 1, &last)) {
        CRect area(first.left, first.top, last.right, last.bottom);
        InvalidateRect(&area, FALSE);
    } else {
        Invalidate(FALSE);
    }
    PostPaint();
    return 0;
}

void CVelimgView::PostPaint()
{
    // The invalidated area is painted on the next pass of the event loop, as a posted paint would be.
    if (QWidget* w = GetWidget()) w->update(QRect());
}

// Starts, or starts over, a pass of bands from the top of the visible part. The band height falls
// as the image gets wider, to keep the pixels per band about equal, but is at least 5 rows: factor
// 40 gives 10 rows at width 1200, and at width 4000 it would give 3, so 5 is used.
void CVelimgView::StartPass(int factor)
{
    CVelImage* image = GetImage();
    const int width = image ? image->GetWidth() : 0;
    m_nBandRows = width > 0 ? std::max(static_cast<int>(factor * 300.0 / width), 5) : 5;
    m_nBandNext = m_Geometry.GetVisibleRect().top;
    m_bPassActive = TRUE;
}

// Hands out the next band and returns whether more follow. With visible rows 0 to 25 and 10 rows
// per band the results are 0-10, 10-20 and 20-25, and the third call returns FALSE and ends the
// pass.
BOOL CVelimgView::NextBand(CRect* band)
{
    const CRect& visible = m_Geometry.GetVisibleRect();
    CRect b(visible.left, m_nBandNext, visible.right, std::min(m_nBandNext + m_nBandRows, static_cast<int>(visible.bottom)));
    b.NormalizeRect();
    *band = b;
    m_nBandNext += m_nBandRows;
    const BOOL more = b.bottom < visible.bottom;
    if (!more) m_bPassActive = FALSE;
    return more;
}

LRESULT CVelimgView::OnImgPreviewStart(WPARAM wParam, LPARAM)
{
    // Zero asks for the default band size; any other value is used as the factor.
    StartPass(wParam == 0 ? 100 : static_cast<int>(wParam));
    return 0;
}

LRESULT CVelimgView::OnImgNextBand(WPARAM wParam, LPARAM)
{
    CRect band;
    const BOOL more = NextBand(&band);
    if (auto* out = reinterpret_cast<CRect*>(wParam)) *out = band;
    return more;
}

LRESULT CVelimgView::OnImgGetImage(WPARAM wParam, LPARAM)
{
    if (auto* out = reinterpret_cast<CVelImage**>(wParam)) *out = GetImage();
    return 0;
}

LRESULT CVelimgView::OnImgPrepareUndo(WPARAM wParam, LPARAM)
{
    CVelimgDoc* doc = GetDocument();
    return doc ? doc->PrepareUndoBuf(static_cast<int>(wParam)) : 0;
}

LRESULT CVelimgView::OnImgGetSelection(WPARAM wParam, LPARAM)
{
    auto* out = reinterpret_cast<CRect*>(wParam);
    if (!out) return 0;
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    CRect rect;
    // Without a selection the whole image counts as selected, and without an image the rectangle
    // is empty. OnImgRedrawStep depends on this to redraw everything when nothing is selected.
    if (!doc || !doc->m_Tracker.GetRect(&rect))
        rect.SetRect(0, 0, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
    rect.NormalizeRect();
    *out = rect;
    return 0;
}

LRESULT CVelimgView::OnImgZoom(WPARAM wParam, LPARAM)
{
    if (wParam == 1) ApplyZoom(m_Geometry.ZoomIn());
    else if (wParam == 2) ApplyZoom(m_Geometry.ZoomOut());
    return 0;
}

LRESULT CVelimgView::OnImgScroll(WPARAM wParam, LPARAM)
{
    // The codes are 1 left, 2 right, 4 up and 8 down. Other values do not scroll, though the
    // repaint and the pending pass below are still asked for.
    if (wParam == 1 || wParam == 2 || wParam == 4 || wParam == 8) {
        const int bar = wParam <= 2 ? 0 : 1;
        const int sign = (wParam == 1 || wParam == 4) ? -1 : 1;
        ScrollBy(bar, GetScrollPos(bar == 0 ? SB_HORZ : SB_VERT) + sign * LineStep(bar));
    }
    PostPaint();
    RestartPendingRedraw();
    return 0;
}

LRESULT CVelimgView::OnImgSetLevelPercent(WPARAM wParam, LPARAM lParam)
{
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    if (!doc || !image) return 0;
    // Takes the present levels as the base once, when a refresh was requested. Later percentages
    // refer to this fixed base; measured against the levels they had just set, successive moves
    // would compound.
    if (doc->m_nRefreshRequest) {
        doc->m_dBaseLevelLow = image->GetLevelMin(0);
        doc->m_dBaseLevelHigh = image->GetLevelMax(0);
        doc->m_nRefreshRequest = 0;
    }
    const double base = doc->m_dBaseLevelLow;
    // The percentage spans the base range: with a base of 100 to 1100, 25 gives 350. The cast to
    // int keeps the sign, so values below 0 or above 100 reach past the base; -10 gives 0.
    const double level = base + static_cast<double>(static_cast<int>(lParam)) * (doc->m_dBaseLevelHigh - base) * 0.01;
    double lower = image->GetLevelMin(0), upper = image->GetLevelMax(0);
    if (wParam == 1) lower = level;
    else upper = level;
    image->SetLevel(image->GetDimension() >= 3 ? -1 : 0, lower, upper);
    // The new levels are not rendered here. The flag makes the idle pass post redraw steps, and
    // StartPass restarts at the top, so a quick series of level changes abandons unfinished passes
    // instead of queueing them.
    doc->m_bRedrawPending = 1;
    StartPass(kLevelPassFactor);
    return 0;
}

LRESULT CVelimgView::OnImgRedrawStep(WPARAM, LPARAM)
{
    // A step does nothing when this view has no pass running, which happens because steps are
    // posted to every view of a pending document. The busy flag stops a second step from starting
    // inside the first.
    if (!m_bPassActive || m_bRedrawStepBusy) return 0;
    m_bRedrawStepBusy = TRUE;
    CRect band;
    const BOOL more = NextBand(&band);
    CRect selection;
    OnImgGetSelection(reinterpret_cast<WPARAM>(&selection), 0);
    CRect area;
    // Only the part of the band inside the selection is redrawn, so a level change can be judged
    // on the selection alone. A band that misses the selection costs nothing but still counts as a
    // step.
    if (area.IntersectRect(&band, &selection)) OnImgRedraw(reinterpret_cast<WPARAM>(&area), 0);
    if (!more) {
        m_bPassActive = FALSE;
        CVelimgDoc* doc = GetDocument();
        CVelImage* image = GetImage();
        // For a 1000 by 800 image at 200% with (0,0,500,400) visible, the flag stays set after the
        // pass, and RestartPendingRedraw starts a new one after a scroll. At 100% or below, the
        // flag is cleared.
        const BOOL partial = image && m_Geometry.GetVisibleRect() != CRect(0, 0, image->GetWidth(), image->GetHeight());
        // Zoomed in, only the visible part was drawn: the rest follows when it comes into view.
        if (doc) doc->m_bRedrawPending = (m_Geometry.GetZoom() > 1 && partial) ? 1 : 0;
    }
    m_bRedrawStepBusy = FALSE;
    return 1;
}

// Called after scrolling or zooming out, when other parts of the image may be visible. The pass
// starts again only if the document still has a level change waiting to be drawn.
void CVelimgView::RestartPendingRedraw()
{
    CVelimgDoc* doc = GetDocument();
    if (doc && doc->m_bRedrawPending) StartPass(kLevelPassFactor);
}

LRESULT CVelimgView::OnImgBlinkBuffer(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case 0:
        RenderPicture(nullptr);
        break;
    case 1:
        // The second buffer is a separate rendering of the whole image at its own size; it stays
        // as it is while the picture changes, until code 2 empties it.
        if (CreateDisplayBitmap(*m_pDib2)) Render(*m_pDib2, nullptr, FALSE);
        break;
    case 2:
        m_pDib2->Empty();
        break;
    case 3: {
        const int index = static_cast<int>(lParam);
        if (index < 0) break;
        auto frame = std::make_unique<CMemoryDIB>();
        // On failure the unique_ptr frees the new frame, and the frame already stored at this
        // index stays usable, because it is replaced only after the new one is complete.
        if (!CreateDisplayBitmap(*frame)) break;
        Render(*frame, nullptr, FALSE);
        // Indexes may arrive in any order: capturing index 3 into an empty array makes four slots,
        // with 0 to 2 null. OnImgBlinkShow refuses those.
        if (index >= static_cast<int>(m_BlinkFrames.size())) m_BlinkFrames.resize(index + 1, nullptr);
        // The latest pointer is cleared before the frame in the slot is deleted below, so it does
        // not point at freed memory in the meantime.
        if (m_pLatestBlink && m_pLatestBlink == m_BlinkFrames[index]) m_pLatestBlink = nullptr;
        if (m_pLatestBlink && std::find(m_BlinkFrames.begin(), m_BlinkFrames.end(), m_pLatestBlink) == m_BlinkFrames.end())
            delete m_pLatestBlink;
        delete m_BlinkFrames[index];
        m_BlinkFrames[index] = frame.release();
        m_pLatestBlink = m_BlinkFrames[index];
        break;
    }
    case 4:
        // Frees the pixels but keeps the slots and their objects, so indexes stay valid and a new
        // capture can fill them again.
        for (CMemoryDIB* frame : m_BlinkFrames)
            if (frame) frame->Empty();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CVelimgView::OnImgBlinkShow(WPARAM, LPARAM lParam)
{
    const int index = static_cast<int>(lParam);
    // A frame that was never captured (or was released) is refused instead of read.
    if (index < 0 || index >= static_cast<int>(m_BlinkFrames.size()) || !m_BlinkFrames[index] ||
        m_BlinkFrames[index]->IsEmpty())
        return 0;
    // The index is set only for the length of one paint. repaint() runs OnDraw before it returns,
    // whereas update() would defer the paint until after the reset to -1 and show the normal
    // picture.
    m_nBlinkShow = index;
    if (QWidget* w = GetWidget()) w->repaint();
    m_nBlinkShow = -1;
    return 1;
}

LRESULT CVelimgView::OnImgGetReadParam(WPARAM wParam, LPARAM)
{
    CVelimgDoc* doc = GetDocument();
    if (auto* out = reinterpret_cast<CReadParam**>(wParam)) *out = doc ? &doc->GetReadParam() : nullptr;
    return 0;
}

LRESULT CVelimgView::OnImgSetImage(WPARAM wParam, LPARAM)
{
    CVelimgDoc* doc = GetDocument();
    if (doc && wParam) doc->SetImage(reinterpret_cast<CVelImage*>(wParam));
    return 0;
}

LRESULT CVelimgView::OnImgSetReadParam(WPARAM wParam, LPARAM)
{
    CVelimgDoc* doc = GetDocument();
    if (doc && wParam) doc->SetReadParam(*reinterpret_cast<const CReadParam*>(wParam));
    return 0;
}

LRESULT CVelimgView::OnImgLevelStep(WPARAM wParam, LPARAM)
{
    // Takes the same four codes as OnImgScroll and rejects anything else before it reaches the
    // level bar.
    if (wParam != 1 && wParam != 2 && wParam != 4 && wParam != 8) return 0;
    GetImageShell().LevelBarStep(static_cast<int>(wParam));
    RenderPicture(nullptr);
    Invalidate(FALSE);
    return 0;
}

// ---- the main frame's idle pass

void PostPendingRedrawSteps()
{
    // Walks every open document of every template and asks the views of those with a pending
    // redraw for one more band.
    CDocManager& manager = AfxGetDocManager();
    for (POSITION tpos = manager.GetFirstDocTemplatePosition(); tpos;) {
        CDocTemplate* tmpl = manager.GetNextDocTemplate(tpos);
        for (POSITION dpos = tmpl->GetFirstDocPosition(); dpos;) {
            auto* doc = dynamic_cast<CVelimgDoc*>(tmpl->GetNextDoc(dpos));
            // The flag belongs to the document, so finished documents cost only this test.
            if (!doc || !doc->m_bRedrawPending) continue;
            // Steps are posted, not sent, so this function returns without waiting for any
            // rendering and input can be handled between bands.
            for (POSITION vpos = doc->GetFirstViewPosition(); vpos;)
                if (CView* view = doc->GetNextView(vpos)) view->PostMessage(WM_IMG_REDRAWSTEP);
        }
    }
}
