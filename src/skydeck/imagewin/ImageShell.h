// What the image documents and views use of the main frame and the application: the drawing and margin
// colours, the palettes and the display gamma, the new-image title counter, the close-all state of the
// program's exit, the current mouse tool, the windows that watch documents (photometry, pixel
// information, graphs, measurement), the level bar and the application's read parameters.
//
// The main frame implements it and installs itself with SetImageShell; until then (and in tests that do
// not install their own) a plain shell answers from the registry's settings and leaves the windows out.
#pragma once

#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CCat;
class CDlgGraph2D;
class CDlgGraph3D;
class CDlgMeasure;
class CDocument;
class CGamma;
class CPhotometryManager;
class CPixelInfoManager;
class CReadParam;
class CVelImage;
class CView;

class CImageShell {
public:
    virtual ~CImageShell() = default;

    // ---- colours (Windows colour values, red in the low byte)
    // Around the image: mid grey, black during full-screen display.
    virtual COLORREF GetMarginColor();
    // "Color"/"Position" (0x00FF80), "Color"/"PSF" (0x00FF00), "Color"/"Foreground" (white) and
    // "Color"/"Background" (black).
    virtual COLORREF GetPositionColor();
    virtual COLORREF GetPsfColor();
    virtual COLORREF GetForegroundColor();
    virtual COLORREF GetBackgroundColor();
    // The views' colour commands and colour picks change them (the plain shell stores them in "Color").
    virtual void SetPositionColor(COLORREF colour);
    virtual void SetPsfColor(COLORREF colour);
    virtual void SetForegroundColor(COLORREF colour);
    virtual void SetBackgroundColor(COLORREF colour);
    // 256 greys, or 256 colours with index = red level + 8 x green level + 64 x blue level.
    virtual const COLORREF* GetGrayPalette();
    virtual const COLORREF* GetColorPalette();
    // The display gamma applied to deep screens; null draws the levels as they are.
    virtual CGamma* GetGamma() { return nullptr; }

    // ---- settings of "General"
    virtual int GetAutoWindowSize();
    // "NewImageWhenRGB" (default 1): colour composites offer a new window.
    virtual int GetNewImageWhenRgb();
    // The current mouse tool (0 select ... 13), set by the views' tool commands.
    virtual int GetCurrentTool() { return m_tool; }
    virtual void SetCurrentTool(int tool) { m_tool = tool; }

    // ---- the status bar: tool hints in pane 0, pixel positions and values in pane 3
    virtual void SetStatusText(int pane, const CString& text) { (void)pane, (void)text; }

    // ---- new documents
    // The next title "New%d.fts" no open document has; the counter advances once per number tried.
    virtual CString GetNewTitle();
    // One step back after the new-image dialog was cancelled.
    virtual void StepBackNewTitle();
    // The new-image dialog (CDlgCreateNew) with the title, size and colour kind proposed; FALSE when cancelled.
    virtual BOOL AskNewImage(CString& title, int& width, int& height, int& colour);

    // ---- the program's exit: SaveModified asks with Yes, No, No to all and Cancel while it runs
    virtual BOOL IsCloseAll() { return m_closeAll; }
    virtual void SetCloseAll(BOOL closeAll) { m_closeAll = closeAll; }
    // 6 Yes, 7 No, 2 Cancel, 23015 No to all.
    virtual int GetLastAnswer() { return m_lastAnswer; }
    virtual void SetLastAnswer(int answer) { m_lastAnswer = answer; }
    // The question with No to all enabled or not; the button's id.
    virtual int AskYesNoAll(const CString& text, BOOL noToAll);

    // ---- windows that follow documents
    // FALSE while the photometry window holds results of doc.
    virtual BOOL CanCloseDocument(CDocument* doc) { (void)doc; return TRUE; }
    // Before the frames go: graphs hide, measurement and pixel information forget doc.
    virtual void DocumentClosing(CDocument* doc) { (void)doc; }
    // After the document was deleted (its address only an identity).
    virtual void DocumentClosed(CDocument* doc) { (void)doc; }
    // The document's image was replaced by another image object (undo, redo, revert, a new image): windows
    // that hold its image or values computed from it take the new one from the document or close.
    virtual void DocumentImageReplaced(CDocument* doc) { (void)doc; }
    // The set of open images changed (a document was opened or made).
    virtual void ImageListsChanged() {}
    // Leaves full-screen display when one of doc's views lies in the full-screen window.
    virtual void ExitFullScreenFor(CDocument* doc) { (void)doc; }
    // The selection (image pixels, empty for none) for the exposure dialogs.
    virtual void ReportSelection(const CRect& rect) { (void)rect; }
    // The child frame's title after a zoom change.
    virtual void RefreshFrameTitle(CView* view) { (void)view; }
    // One step of the level bar's thumbs (1 lower up, 2 lower down, 4 upper up, 8 upper down).
    virtual void LevelBarStep(int step) { (void)step; }
    // The active image's display levels for the level bar: data range and lower and upper level of doc.
    virtual void ShowLevels(CDocument* doc, double dataMin, double dataMax, double lower, double upper)
    {
        (void)doc, (void)dataMin, (void)dataMax, (void)lower, (void)upper;
    }

    // ---- the frame's measuring windows that the mouse tools reach (null while the frame has none)
    virtual CPixelInfoManager* GetPixelInfoManager() { return nullptr; }
    virtual CPhotometryManager* GetPhotometryManager() { return nullptr; }
    virtual CDlgMeasure* GetMeasureWindow() { return nullptr; }
    virtual CDlgGraph2D* GetGraph2DWindow() { return nullptr; }
    virtual CDlgGraph3D* GetGraph3DWindow() { return nullptr; }
    // The 2-D graph window shows image's profile from p1 to p2; the 3-D graph window the surface of the
    // rectangle from topLeft to bottomRight. Both follow doc until it closes.
    virtual void ShowGraph2D(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2)
    {
        (void)doc, (void)image, (void)p1, (void)p2;
    }
    virtual void ShowGraph3D(CDocument* doc, CVelImage* image, CPoint topLeft, CPoint bottomRight)
    {
        (void)doc, (void)image, (void)topLeft, (void)bottomRight;
    }
    // The measurement window reads its settings again (the composite dialog shares them).
    virtual void ReloadMeasureSettings() {}

    // ---- the observation controller the frame holds (null without one): the view's plate-matching test
    virtual CCat* GetCat() { return nullptr; }

    // ---- the application
    // The read parameters that the open paths fill before they open a path through the template.
    virtual CReadParam* GetReadParam();
    // The documents of the image template.
    virtual int GetDocumentCount();

    static constexpr int kNoToAll = 23015;

private:
    int m_tool = 0;
    BOOL m_closeAll = FALSE;
    int m_lastAnswer = 0;
    int m_newCounter = 0;
};

// The shell in use (the plain one until the main frame installs itself); null restores the plain one.
CImageShell& GetImageShell();
void SetImageShell(CImageShell* shell);
