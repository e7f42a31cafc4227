// The image document: one image of the workbench with its undo image, the read parameters it was read
// with and the per-document state of the mouse tools (trackers, lines, PSF stars, pen, picker, shapes).
// Opened from files and the pseudo files "CLIPBOARD:" and "TWAIN:", made blank by File New, saved,
// reverted and closed with the usual questions. Its views (CVelimgView) draw the image and the marks.
#pragma once

#include "CcdRecords.h"
#include "Document.h"
#include "DrawingTools.h"
#include "ImageDocSite.h"
#include "ImageLine.h"
#include "ImageTracker.h"
#include "PsfPointList.h"
#include "ReadParam.h"

class CCmdUI;
class CPicDialog;
class CPicPreviewDialog;
class CPicProc;
class CVelimgView;

constexpr UINT ID_FILE_REVERT = 22867;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_IMAGE_CROP = 22999;

class CVelimgDoc : public CDocument, public CImageDocSite {
    DECLARE_DYNCREATE(CVelimgDoc)
public:
    CVelimgDoc();
    ~CVelimgDoc() override;

    // ---- framework
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    // A pseudo file keeps the title and no path; a real path is the framework's.
    void SetPathName(LPCSTR path, BOOL addToMRU = TRUE) override;
    // An empty path saves with the image save dialog.
    BOOL DoSave(LPCSTR path, BOOL replace = TRUE) override;
    BOOL IsModified() override { return CDocument::IsModified(); }
    void SetModifiedFlag(BOOL modified = TRUE) override { CDocument::SetModifiedFlag(modified); }

    // ---- the image (never null while the document exists)
    CVelImage* GetImage() override { return m_pImage; }
    CVelImage* GetUndoImage() override { return m_pUndoImage; }
    // Takes ownership of image and deletes the current one; the current image itself is kept. The shell
    // hears DocumentImageReplaced, as it does when Undo exchanges image and undo image.
    void SetImage(CVelImage* image);
    CReadParam& GetReadParam() { return m_ReadParam; }
    void SetReadParam(const CReadParam& params) { m_ReadParam = params; }

    // ---- undo preparation of an edit (UndoKind); 0 when the undo image cannot be had
    int PrepareUndoBuf(int mode) override;
    void CancelUndoBuf() override;
    int GetUndoMode() const { return m_nUndoMode; }
    // Takes back the last edit: the pen's pixels, the display levels, or the image (keepRedo: the edited
    // image becomes the undo image, so a second Undo redoes; otherwise it is dropped).
    void Undo(BOOL keepRedo);
    BOOL IsUndone() const { return m_bUndone; }

    // ---- result documents of image commands (1 when there is a target, 0 when cancelled or failed)
    // A new window of a size the user chooses (CDlgNewImageWithSize) in the source's format.
    int NewDocumentWithSize(CString suffix, CVelImage* source, CVelImage** outImage, CDocument** outDoc,
                            CString text);
    // This document's image turned colour (with undo), or a new colour window when the user wants one.
    int ChooseColorTarget(CString suffix, CVelImage* reference, CVelImage** target, CVelImage** undo,
                          CDocument** doc, CString text, BOOL convert);

    // ---- views
    CDocument* GetDocument() override { return this; }
    CVelimgView* GetFirstImageView() const;
    void RenderViews(const CRect& rect) override;
    using CDocument::UpdateAllViews;
    void UpdateAllViews() override { CDocument::UpdateAllViews(nullptr); }
    // Every view lays its geometry out again (the image's size or kind changed).
    void RequestRelayout();
    // The level base is taken again at the next level drag.
    void RequestRefresh() { m_nRefreshRequest = 1; }
    COLORREF GetForeground() override;
    COLORREF GetBackground() override;

    // ---- pseudo file names: a path that is exactly "CLIPBOARD:" or "TWAIN:" (letter case as written)
    static BOOL IsClipboardName(const CString& path);
    static BOOL IsTwainName(const CString& path);

    // ---- commands
    afx_msg void OnFileSave();
    afx_msg void OnUpdateFileSave(CCmdUI* cmdUI);
    afx_msg void OnFileSaveAs();
    afx_msg void OnUpdateFileSaveAs(CCmdUI* cmdUI);
    afx_msg void OnFileClose();
    afx_msg void OnUpdateFileClose(CCmdUI* cmdUI);
    afx_msg void OnFileRevert();
    afx_msg void OnUpdateFileRevert(CCmdUI* cmdUI);
    afx_msg void OnEditUndo();
    afx_msg void OnUpdateEditUndo(CCmdUI* cmdUI);
    afx_msg void OnImageCrop();
    afx_msg void OnUpdateImageCrop(CCmdUI* cmdUI);

    // ---- image-processing commands (VelimgDocCommands.cpp): each opens its dialog on this image, with
    // undo prepared before and the change kept or taken back after
    afx_msg void OnLevel();
    afx_msg void OnDigitalDvlp();
    afx_msg void OnBkgSmooth();
    afx_msg void OnBright();
    afx_msg void OnColorBalance();
    afx_msg void OnFalseColor();
    afx_msg void OnToneCurve();
    afx_msg void OnLabColorEnhance();
    afx_msg void OnFlat();
    afx_msg void OnReduceTone();
    afx_msg void OnNoiseCut();
    afx_msg void OnLaplacian();
    afx_msg void OnMinMaxFilter();
    afx_msg void OnStarSharp();
    afx_msg void OnContour();
    afx_msg void OnBlur();
    afx_msg void OnSharp();
    afx_msg void OnStarEnhance();
    afx_msg void OnNebularSmooth();
    afx_msg void OnCustom();
    afx_msg void OnRotationalGradation();
    afx_msg void OnComposit();
    afx_msg void OnMosaic();
    afx_msg void OnBlink();
    afx_msg void OnAutoLevelSettings();
    afx_msg void OnDeconv();
    afx_msg void OnDarkFlat();
    afx_msg void OnCalculate();
    afx_msg void OnResolution();
    afx_msg void OnResize();
    afx_msg void OnRotate();
    afx_msg void OnSoftBinning();
    afx_msg void OnScroll();
    afx_msg void OnRgbComposit();
    afx_msg void OnCmyComposit();
    afx_msg void OnLrgbComposit();
    afx_msg void OnExpansion();
    afx_msg void OnHistEql();
    afx_msg void OnRgbSeparation();
    afx_msg void OnCmySeparation();
    afx_msg void OnImageInfo();
    afx_msg void OnBatchNoiseCut();
    afx_msg void OnBatchPosition();
    afx_msg void OnBatchComposit();
    afx_msg void OnBatchDarkFlat1();
    afx_msg void OnBatchDarkFlat2();
    // The batch commands without an image window (the main frame's twins): doc is null there.
    static void RunBatchComposit(CVelimgDoc* doc);
    static void RunBatchDarkFlat1();
    static void RunBatchDarkFlat2();

    // ---- one-step commands, levels and measuring (VelimgDocCommands.cpp)
    afx_msg void OnMirror();
    afx_msg void OnUpdown();
    afx_msg void OnRotate90C();
    afx_msg void OnRotate90R();
    afx_msg void OnRotate180();
    afx_msg void OnColorMode();
    afx_msg void OnGrayMode();
    afx_msg void OnInvert();
    afx_msg void OnGetAutoLevel();
    afx_msg void OnAutoLevel();
    afx_msg void OnCutOutOfLevel();
    afx_msg void OnPsf();
    // The graph windows: the stored 2-D graph line, and the 3-D graph tracker's rectangle (nothing without
    // one). The view's graph tools call them when a drag ends.
    afx_msg void OnGraph2D();
    afx_msg void OnGraph3D();
    // Enables an image command by the image: not while it is empty (an operation is running on it), and
    // by grey or colour, reference points and PSF stars where the command needs them.
    afx_msg void OnUpdateImageCommand(CCmdUI* cmdUI);
    afx_msg void OnUpdateGraph(CCmdUI* cmdUI);
    // Enabled always; keeps the level bar's range and shows this image's levels on it.
    afx_msg void OnUpdateLevelSlider(CCmdUI* cmdUI);
    // The level bar's range: the level base, taken anew on a refresh request or when the levels moved
    // more than half its width beyond either end; the bar shows it with the levels of plane 0.
    void RefreshLevelBar();

    // ---- per-document tool state
    CImageTracker m_Tracker;          // the selection
    CImageTracker m_StdPtTracker;     // the reference-point tool
    CPsfPointList m_PsfList;
    CImageTracker m_Graph3DTracker;
    CImageLine m_Graph2DLine;
    CImageLine m_MeasureLine;
    CImageLine m_DrawLine;
    CImageTracker m_RectTracker;
    CImageTracker m_CircleTracker{1};
    CDrawingTools m_Tools;            // pen (with its undo list), shapes and colour picker
    CPoint m_ptPixelInfo;
    CRect m_rcPixelInfo;
    int m_nPixelInfoKind = 0;         // 1 point, 2 rectangle
    int m_bPenUndoPending = 0;
    int m_bPenUndoTaken = 0;
    double m_dBaseLevelLow = 0.0;
    double m_dBaseLevelHigh = 0.0;
    int m_nRefreshRequest = 1;
    int m_bLevelUndoPending = 0;
    double m_dSavedLevelMin[3] = {0.0, 0.0, 0.0};
    double m_dSavedLevelMax[3] = {0.0, 0.0, 0.0};
    int m_bRedrawPending = 0;         // the views render in bands on idle passes
    CCcdExposure m_Exposure;          // of a camera frame; the sub-array origin moves the reported selection
    int m_bUndone = 0;
    CPoint m_ptGraph2D[2];

protected:
    // Save As with the save dialog; FALSE when cancelled or the file could not be written.
    BOOL SaveAs();
    // The check of a chosen save path: it exists and reads, or can be created (and is removed again).
    static BOOL CanWriteTo(const CString& path);
    // Saving before a close: straight into the document's own file, or through the save dialog for an image
    // that has no file yet.
    BOOL SaveForClose();
    // Whether the document's path is a file its image was read from or written to and that file is there. A
    // new image (a camera frame, a composite's result) carries a path made of its title in the working
    // folder only, which is no file of its own.
    BOOL HasOwnFile() const;

    // The protocols of the image commands. Each prepares the undo state first and says when memory ran
    // out; the result of DoModal, or -1 when the dialog did not run.
    BOOL PrepareUndoOrSay(int mode);
    // A preview dialog: OK keeps the change, Cancel after a preview or a failed OK takes it back.
    enum { kNoUndoImage = 1, kRefreshAfterOk = 2 };
    int RunPreviewDialog(CPicPreviewDialog& dlg, int undoMode, int flags = 0);
    // A preview dialog that needs nothing but the image, with the user's undo timing.
    template <class Dialog>
    void RunPlainPreview();
    // A one-shot dialog: OK without error keeps the change (and lays the views out again).
    int RunOneShotDialog(CPicDialog& dlg, BOOL relayout);
    // A dialog working on files or other documents: no undo.
    int RunListDialog(CPicDialog& dlg);
    // RGB, CMY and LRGB composites into this image (made colour) or a new colour window.
    void RunColorComposite(CPicPreviewDialog& dlg, UINT titleId, const char* suffix);
    // A one-step operation of CPicProc with its undo mode; on failure the image is given back.
    void RunOneStep(int undoMode, int (CPicProc::*operation)(), BOOL kindChanges);
    // Keeps an edit: modified, views laid out again when asked, redrawn.
    void KeepChange(BOOL relayout);
    // Takes a failed or cancelled edit back and redraws.
    void TakeBack();
    // The selection the first view reports (the whole image without a view).
    CRect FirstViewSelection();

    CVelImage* m_pImage;
    CVelImage* m_pUndoImage;
    CReadParam m_ReadParam;
    int m_nUndoMode = UNDOBUF_NONE;

    DECLARE_MESSAGE_MAP()
};
