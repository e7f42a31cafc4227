// The image document's image-processing commands: the dialog commands (undo prepared, the dialog run on
// this image, the change kept or taken back), the one-step commands, automatic levels, clipping to the
// display levels, the PSF measurement, the graph windows and the enabled states of these commands.
#include <cstring>

#include "App.h"
#include "Busy.h"
#include "CmdTarget.h"
#include "DlgAutoLevel.h"
#include "DlgBatchComposit.h"
#include "DlgBatchDarkFlat.h"
#include "DlgBatchDarkFlat2.h"
#include "DlgBatchNoiseCut.h"
#include "DlgBatchPosition.h"
#include "DlgBkgSmooth.h"
#include "DlgBlink.h"
#include "DlgBlur.h"
#include "DlgBright.h"
#include "DlgCalculate.h"
#include "DlgColorBalance.h"
#include "DlgColorTone.h"
#include "DlgComposit.h"
#include "DlgContour.h"
#include "DlgCustom.h"
#include "DlgDarkFlat.h"
#include "DlgDeconv.h"
#include "DlgDigitalDvlp.h"
#include "DlgExpansion.h"
#include "DlgFalseColor.h"
#include "DlgFlat.h"
#include "DlgGeometry.h"
#include "DlgImageInfo.h"
#include "DlgLaplacian.h"
#include "DlgLevel.h"
#include "DlgLrgbCmpst.h"
#include "DlgMinMaxFilter.h"
#include "DlgMosic.h"
#include "DlgNebularSmooth.h"
#include "DlgNoiseCut.h"
#include "DlgPsf.h"
#include "DlgRgbCmpst.h"
#include "DlgRotationalGradation.h"
#include "DlgSharp.h"
#include "DlgStarEnhance.h"
#include "DlgStarSharp.h"
#include "DlgToneCurve.h"
#include "ImageCommands.h"
#include "ImageShell.h"
#include "ImgHstEql.h"
#include "ImgOpClass.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "PicProc.h"
#include "PrcAutoLevel.h"
#include "Psf.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "View.h"

namespace {

// These ids are resolved to text through ImageWinString; a title id is passed on as the text of
// the question that asks for a target window.
constexpr UINT IDS_EXPANSION_TITLE = 1303;
constexpr UINT IDS_RGB_TITLE = 1304;
constexpr UINT IDS_CMY_TITLE = 1305;
constexpr UINT IDS_LRGB_TITLE = 1306;
constexpr UINT IDS_CUT_OUT_OF_LEVEL_ASK = 1337;
constexpr UINT IDS_PSF_NO_STARS = 1350;
constexpr UINT IDS_PSF_NO_VALID_STARS = 1351;

// What an image command needs of the image to be enabled.
enum class Needs { Pixels, Grey, Colour, ReferencePoints, PsfStars, Nothing };

// One row of the table that NeedsOf searches: a command id and the single condition it depends on.
// A command has one need at most, because the first matching row decides.
struct CommandNeed {
    UINT id;
    Needs needs;
};

// Commands without an entry need pixels only.
constexpr CommandNeed kCommandNeeds[] = {
    {ID_IMG_COLOR_MODE, Needs::Grey},
    {ID_IMG_GRAY_MODE, Needs::Colour},
    {ID_IMG_COLOR_BALANCE, Needs::Colour},
    {ID_IMG_LAB_COLOR, Needs::Colour},
    {ID_IMG_RGB_SEPARATION, Needs::Colour},
    {ID_IMG_CMY_SEPARATION, Needs::Colour},
    {ID_IMG_BATCH_POSITION, Needs::ReferencePoints},
    {ID_IMG_PSF, Needs::PsfStars},
    // The batch commands work on files and lists, not on this image.
    {ID_IMG_BATCH_COMPOSIT, Needs::Nothing},
    {ID_IMG_BATCH_DARK_FLAT1, Needs::Nothing},
    {ID_IMG_BATCH_DARK_FLAT2, Needs::Nothing},
    {ID_IMG_BATCH_NOISE_CUT, Needs::Nothing},
};

// A linear search with a default, so a new command wants a row only when it needs more or less
// than pixels. For example ID_IMG_GRAY_MODE gives Colour, while an id that is not in the table
// gives Pixels.
Needs NeedsOf(UINT id)
{
    for (const CommandNeed& entry : kCommandNeeds)
        if (entry.id == id) return entry.needs;
    return Needs::Pixels;
}

// The active image window's document (its title shows colour or mono).
void RefreshActiveTitle(CDocument* fallback)
{
    // The active view may belong to another document than fallback. The fallback's first view is
    // used only when no image window is active or the active one has no view.
    CView* view = nullptr;
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()))
        if (CMDIChildWnd* child = main->MDIGetActive()) view = child->GetActiveView();
    if (!view && fallback) {
        // A document without views gives a null position, and then no title is refreshed.
        POSITION pos = fallback->GetFirstViewPosition();
        view = pos ? fallback->GetNextView(pos) : nullptr;
    }
    if (view) GetImageShell().RefreshFrameTitle(view);
}

}  // namespace

// ---------------------------------------------------------------- protocols

BOOL CVelimgDoc::PrepareUndoOrSay(int mode)
{
    // PrepareUndoBuf gives 0 on failure. Callers return at once on FALSE, before anything has
    // touched the image.
    if (PrepareUndoBuf(mode)) return TRUE;
    AfxMessageBox(ImageWinString(IDS_IMAGEWIN_NO_MEMORY), MB_OK);
    return FALSE;
}

// The common end of a successful edit. The undo state prepared before the edit is left in place,
// so that the user can still take the change back.
void CVelimgDoc::KeepChange(BOOL relayout)
{
    SetModifiedFlag(TRUE);
    // The layout is requested before the redraw, so that the views do not paint an image of a new
    // size with the old geometry.
    if (relayout) RequestRelayout();
    UpdateAllViews(nullptr);
}

// Undo(FALSE) drops the edited image instead of keeping it for a redo, so a cancelled or failed
// edit cannot be brought back by a second Undo.
void CVelimgDoc::TakeBack()
{
    Undo(FALSE);
    UpdateAllViews(nullptr);
}

// The rectangle starts as the whole image and the view overwrites it through the pointer in
// WPARAM. SendMessage returns only after the view has handled the message, so the address of a
// local variable is good here.
CRect CVelimgDoc::FirstViewSelection()
{
    CRect rect(0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
    if (CVelimgView* view = GetFirstImageView()) view->SendMessage(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&rect), 0);
    return rect;
}

// There are three ways out after the dialog. A clean OK keeps the change, an OK with m_bError or a
// cancel after a preview restores the image, and a cancel without a preview only drops the undo
// state, as nothing was altered. A return of -1 without a dialog means that the undo preparation
// failed.
int CVelimgDoc::RunPreviewDialog(CPicPreviewDialog& dlg, int undoMode, int flags)
{
    if (!PrepareUndoOrSay(undoMode)) return -1;
    // The images are handed over only after the undo preparation has succeeded. With kNoUndoImage
    // the dialog gets null and must work without the image before the edit.
    dlg.Set(this, m_pImage, (flags & kNoUndoImage) ? nullptr : m_pUndoImage);
    const int result = static_cast<int>(dlg.DoModal());
    if (result == IDOK && !dlg.m_bError) {
        KeepChange(FALSE);
        // The edit moved the display levels, so RefreshLevelBar takes its base from the new ones
        // the next time it runs.
        if (flags & kRefreshAfterOk) RequestRefresh();
    } else if (dlg.m_bPreviewed || result == IDOK) {
        // A preview changed the image, or the OK step failed: the image before the dialog comes back.
        TakeBack();
    } else {
        CancelUndoBuf();
    }
    return result;
}

// Unlike RunPreviewDialog this has no check for a preview: any result but IDOK just drops the undo
// state. A dialog run through here must therefore leave the image unchanged until OK.
int CVelimgDoc::RunOneShotDialog(CPicDialog& dlg, BOOL relayout)
{
    if (!PrepareUndoOrSay(UNDOBUF_NONE)) return -1;
    dlg.Set(this, m_pImage, m_pUndoImage);
    const int result = static_cast<int>(dlg.DoModal());
    if (result == IDOK && !dlg.m_bError)
        KeepChange(relayout);
    else if (result == IDOK)
        TakeBack();
    else
        CancelUndoBuf();
    return result;
}

// Neither prepares an undo state nor marks the document modified, so the undo of an earlier edit
// is not disturbed from here. The dialog gets null for the undo image and must not rely on one.
int CVelimgDoc::RunListDialog(CPicDialog& dlg)
{
    dlg.Set(this, m_pImage, nullptr);
    return static_cast<int>(dlg.DoModal());
}

// ChooseColorTarget decides where the result goes: into this image, already turned colour with its
// undo prepared, or into a new colour window. The dialog then works on that target, and the
// clean-up after a cancel or an error depends on which of the two it was.
void CVelimgDoc::RunColorComposite(CPicPreviewDialog& dlg, UINT titleId, const char* suffix)
{
    CVelImage* target = nullptr;
    CVelImage* targetUndo = nullptr;
    CDocument* targetDoc = nullptr;
    if (!ChooseColorTarget(suffix, m_pImage, &target, &targetUndo, &targetDoc, ImageWinString(titleId), TRUE)) return;
    // Noted before the dialog runs, because the failure path needs it: an image of this document
    // is restored, while a window made for the result is closed.
    const BOOL inPlace = target == m_pImage;
    dlg.Set(targetDoc, target, targetUndo);
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK && !dlg.m_bError) {
        targetDoc->SetModifiedFlag(TRUE);
        // The target may have been mono before it was turned colour, and the title shows which it
        // is.
        RefreshActiveTitle(targetDoc);
        targetDoc->UpdateAllViews(nullptr);
    } else if (inPlace) {
        // This also reverses the conversion to colour that was made before the dialog opened.
        TakeBack();
    } else {
        // The new window has no use without a result. Closing can delete the document, so
        // targetDoc must not be used after this call.
        targetDoc->OnCloseDocument();
    }
}

// ---------------------------------------------------------------- protocol A: preview dialogs

void CVelimgDoc::OnLevel()
{
    CDlgLevel dlg;
    // The dialog gets the address of the picker inside this document's tools, not a copy. The
    // document outlives the modal dialog, so the pointer stays valid while it runs.
    dlg.m_pSpuit = &m_Tools.GetSpuit();
    // Only the display levels change here, so the undo saves levels rather than samples and there
    // is no undo image to hand to the dialog.
    RunPreviewDialog(dlg, UNDOBUF_LEVEL, kNoUndoImage | kRefreshAfterOk);
}

void CVelimgDoc::OnDigitalDvlp()
{
    CDlgDigitalDvlp dlg;
    dlg.m_pSpuit = &m_Tools.GetSpuit();
    // The highlight starts at the upper display level of plane 0, so the dialog opens with a value
    // that fits the picture as it is shown.
    dlg.m_dHighlight = m_pImage->GetLevelMax(0);
    RunPreviewDialog(dlg, UNDOBUF_DEFAULT);
}

void CVelimgDoc::OnBkgSmooth()
{
    CDlgBkgSmooth dlg;
    dlg.m_pSpuit = &m_Tools.GetSpuit();
    dlg.m_bPreview = TRUE;
    // The starting level is the lower display level of plane 0. It has to be set before
    // RunPreviewDialog, which returns only when the dialog is closed.
    dlg.m_dLevel = m_pImage->GetLevelMin(0);
    RunPreviewDialog(dlg, UNDOBUF_DEFAULT);
}

// The body stands in this file and not in the header, so it can be instantiated only here, below
// this point. Dialog must be default-constructible and derive from CPicPreviewDialog.
template <class Dialog>
void CVelimgDoc::RunPlainPreview()
{
    Dialog dlg;
    RunPreviewDialog(dlg, UNDOBUF_DEFAULT);
}

// These handlers differ only in the dialog class. A dialog that wants a starting value or the
// picker needs a handler of its own, like OnDigitalDvlp, because RunPlainPreview sets nothing on
// it.
void CVelimgDoc::OnBright() { RunPlainPreview<CDlgBright>(); }
void CVelimgDoc::OnColorBalance() { RunPlainPreview<CDlgColorBalance>(); }
void CVelimgDoc::OnToneCurve() { RunPlainPreview<CDlgToneCurve>(); }
void CVelimgDoc::OnLabColorEnhance() { RunPlainPreview<CDlgLabColorEnhance>(); }
void CVelimgDoc::OnFlat() { RunPlainPreview<CDlgFlat>(); }
void CVelimgDoc::OnReduceTone() { RunPlainPreview<CDlgReduceTone>(); }
void CVelimgDoc::OnNoiseCut() { RunPlainPreview<CDlgNoiseCut>(); }
void CVelimgDoc::OnLaplacian() { RunPlainPreview<CDlgLaplacian>(); }
void CVelimgDoc::OnMinMaxFilter() { RunPlainPreview<CDlgMinMaxFilter>(); }
void CVelimgDoc::OnStarSharp() { RunPlainPreview<CDlgStarSharp>(); }
void CVelimgDoc::OnContour() { RunPlainPreview<CDlgContour>(); }
void CVelimgDoc::OnBlur() { RunPlainPreview<CDlgBlur>(); }
void CVelimgDoc::OnSharp() { RunPlainPreview<CDlgSharp>(); }
void CVelimgDoc::OnStarEnhance() { RunPlainPreview<CDlgStarEnhance>(); }
void CVelimgDoc::OnNebularSmooth() { RunPlainPreview<CDlgNebularSmooth>(); }
void CVelimgDoc::OnCustom() { RunPlainPreview<CDlgCustom>(); }
void CVelimgDoc::OnRotationalGradation() { RunPlainPreview<CDlgRotationalGradation>(); }

void CVelimgDoc::OnComposit()
{
    // A negative result means that the dialog never ran. IDOK (1) and IDCANCEL (2) both pass the
    // test below, so a cancelled composite reloads the settings as well.
    CDlgComposit dlg;
    // The measurement window shares the composite's settings: it reads them again whatever the result.
    if (RunPreviewDialog(dlg, UNDOBUF_DEFAULT) >= 0) GetImageShell().ReloadMeasureSettings();
}

void CVelimgDoc::OnMosaic()
{
    CDlgMosic dlg;
    dlg.m_crBackground = GetImageShell().GetBackgroundColor();
    RunPreviewDialog(dlg, UNDOBUF_DEFAULT);
}

// ---------------------------------------------------------------- dialogs with their own protocol

void CVelimgDoc::OnFalseColor()
{
    // The dialog works on a colour image. A colour one needs only the default undo, while a grey
    // one is converted first, with its grey original kept as the undo image.
    if (m_pImage->IsColor()) {
        if (!PrepareUndoOrSay(UNDOBUF_DEFAULT)) return;
    } else {
        if (!PrepareUndoOrSay(UNDOBUF_SWAP)) return;
        // After the swap preparation the grey picture is read from m_pUndoImage and its colour
        // version is built in m_pImage. When that fails, Undo brings the grey picture back before
        // returning.
        if (!m_pImage->ToColor(m_pUndoImage, TRUE)) {
            AfxMessageBox(ImageWinString(IDS_IMAGEWIN_NO_MEMORY), MB_OK);
            Undo(FALSE);
            return;
        }
        // The image has changed from grey to colour, so the view must lay itself out again before
        // the dialog opens.
        if (CVelimgView* view = GetFirstImageView()) view->RequestRelayout();
    }
    CDlgFalseColor dlg;
    dlg.Set(this, m_pImage, m_pUndoImage);
    dlg.m_pSpuit = &m_Tools.GetSpuit();
    if (dlg.DoModal() == IDOK && !dlg.m_bError) {
        SetModifiedFlag(TRUE);
        // A grey image stays colour after OK, so its title has to change too.
        RefreshActiveTitle(this);
    } else {
        Undo(FALSE);  // a grey image made colour for the dialog is grey again
    }
    UpdateAllViews(nullptr);
}

void CVelimgDoc::OnHistEql()
{
    // The copy is made before the dialog, so lack of memory is reported before the user chooses
    // anything. A cancel drops the copy again.
    if (!PrepareUndoOrSay(UNDOBUF_COPY)) return;
    CDlgHistEql dlg;
    if (dlg.DoModal() != IDOK) {
        CancelUndoBuf();
        return;
    }
    // The levels are saved now because the operation changes those of the undo image it reads.
    // Both the success and the failure path below need the old values.
    double low[3] = {}, high[3] = {};
    for (int plane = 0; plane < 3; ++plane) {
        low[plane] = m_pUndoImage->GetLevelMin(plane);
        high[plane] = m_pUndoImage->GetLevelMax(plane);
    }
    int done = 0;
    {
        // The inner block ends the wait cursor as soon as the operation is done, before levels are
        // set and views redrawn.
        CWaitCursor wait;
        done = ImgApply<CImgHstEql>(*m_pImage, [&](CImgHstEql& op) { return op.Do(m_pUndoImage); });
    }
    if (done) {
        // The equalisation spreads the levels of the picture it reads over its data range: the result takes
        // that range and the undo image keeps the levels it had.
        for (int plane = 0; plane < m_pImage->GetPlanes() && plane < 3; ++plane) {
            // The order matters: the image must take the new range from the undo image before the
            // next line overwrites it. If the levels were 200 to 3000 and the operation left 0 to
            // 4095, the image gets 0 to 4095 and the undo image returns to 200 to 3000, so Undo
            // also restores the old display.
            m_pImage->CImage::SetLevel(plane, m_pUndoImage->GetLevelMin(plane), m_pUndoImage->GetLevelMax(plane));
            m_pUndoImage->CImage::SetLevel(plane, low[plane], high[plane]);
        }
        KeepChange(FALSE);
        RequestRefresh();
        return;
    }
    // Nothing to spread (a plane of one value): the image and its levels stay as they were.
    Undo(FALSE);
    // This runs after Undo, so the saved levels go to whichever image is the document's current
    // one by then.
    for (int plane = 0; plane < m_pImage->GetPlanes() && plane < 3; ++plane)
        m_pImage->CImage::SetLevel(plane, low[plane], high[plane]);
    // A run that changed nothing leaves no picture behind to go back to.
    m_pUndoImage->Empty();
    UpdateAllViews(nullptr);
}

void CVelimgDoc::OnBlink()
{
    if (!PrepareUndoOrSay(UNDOBUF_DEFAULT)) return;
    CDlgBlink dlg;
    dlg.Set(this, m_pImage, m_pUndoImage);
    if (dlg.DoModal() == IDOK) {
        UpdateAllViews(nullptr);
        CancelUndoBuf();  // the comparator never changes the image
    } else if (dlg.m_bImageChanged) {
        TakeBack();
    } else {
        CancelUndoBuf();
    }
}

void CVelimgDoc::OnAutoLevelSettings()
{
    if (!PrepareUndoOrSay(UNDOBUF_LEVEL)) return;
    CDlgAutoLevel dlg;
    dlg.Set(this, m_pImage, m_pUndoImage);
    // On OK whatever the dialog applied stays, and the level undo prepared above remains
    // available.
    if (dlg.DoModal() == IDOK) return;
    // Levels that were applied while the dialog was open are restored on cancel. If none were
    // applied, there is only the prepared state to drop.
    if (dlg.m_bApplied)
        TakeBack();
    else
        CancelUndoBuf();
}

void CVelimgDoc::OnDeconv()
{
    if (!PrepareUndoOrSay(UNDOBUF_NONE)) return;
    CDlgDeconv dlg;
    dlg.Set(this, m_pImage, m_pUndoImage);
    dlg.SetGammaPtr(GetImageShell().GetGamma());
    CRect selection(0, 0, 0, 0);
    // Without a selection the rectangle is set to zero again, whatever GetRect left in it, so the
    // dialog receives an empty one.
    if (!m_Tracker.GetRect(&selection)) selection.SetRect(0, 0, 0, 0);
    dlg.SetSelectionRect(selection);
    // The result alone does not tell whether the image was changed. A cancel that finds the undo
    // image filled is treated as a change made while the dialog was open and is taken back; with
    // an empty one only the undo state is dropped. This relies on the undo image being empty when
    // the dialog starts.
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK && !dlg.m_bError)
        KeepChange(FALSE);
    else if (result == IDOK || !m_pUndoImage->IsEmpty())
        TakeBack();  // a failed or stopped restoration, or one that changed the image while open
    else
        CancelUndoBuf();
}

// ---------------------------------------------------------------- protocol B: one-shot dialogs

void CVelimgDoc::OnDarkFlat()
{
    CDlgDarkFlat dlg;
    // FALSE keeps the views' geometry, as it does for OnCalculate and OnScroll: the samples change
    // but not the size.
    RunOneShotDialog(dlg, FALSE);
}

void CVelimgDoc::OnCalculate()
{
    CDlgCalculate dlg;
    RunOneShotDialog(dlg, FALSE);
}

void CVelimgDoc::OnResolution()
{
    CDlgResolution dlg;
    // TRUE, as for resizing, rotating and binning: the image can come out with another size, and
    // views with the old geometry would no longer fit it.
    RunOneShotDialog(dlg, TRUE);
}

void CVelimgDoc::OnResize()
{
    CDlgResize dlg;
    dlg.m_crBackground = GetImageShell().GetBackgroundColor();
    RunOneShotDialog(dlg, TRUE);
}

void CVelimgDoc::OnRotate()
{
    CDlgRotate dlg;
    dlg.m_crBackground = GetImageShell().GetBackgroundColor();
    RunOneShotDialog(dlg, TRUE);
}

void CVelimgDoc::OnSoftBinning()
{
    CDlgSoftBinning dlg;
    RunOneShotDialog(dlg, TRUE);
}

void CVelimgDoc::OnScroll()
{
    CDlgScroll dlg;
    RunOneShotDialog(dlg, FALSE);
}

// ---------------------------------------------------------------- composites and new documents

void CVelimgDoc::OnRgbComposit()
{
    CDlgRgbCmpst dlg;
    RunColorComposite(dlg, IDS_RGB_TITLE, "-rgb");
}

void CVelimgDoc::OnCmyComposit()
{
    CDlgCmyComposit dlg;
    RunColorComposite(dlg, IDS_CMY_TITLE, "-cmy");
}

void CVelimgDoc::OnLrgbComposit()
{
    // The dialog writes its result into the image it is set to, the new window's when there is one.
    CDlgLrgbCmpst dlg;
    RunColorComposite(dlg, IDS_LRGB_TITLE, "-lrgb");
}

void CVelimgDoc::OnExpansion()
{
    CVelImage* image = nullptr;
    CDocument* doc = nullptr;
    // On 0 there is no new document, so nothing has to be closed here.
    if (!NewDocumentWithSize("-exp", m_pImage, &image, &doc, ImageWinString(IDS_EXPANSION_TITLE))) return;
    CDlgExpansion dlg;
    // The third argument, elsewhere the undo image, is the source here. This document's image is
    // only read, which is why no undo is prepared and its modified flag is left alone.
    dlg.Set(doc, image, m_pImage);  // this image is the source the development reads
    if (dlg.DoModal() == IDOK && !dlg.m_bError) {
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr);
    } else {
        // The window was made just for this result and goes away with a cancel or an error.
        doc->OnCloseDocument();
    }
}

// ---------------------------------------------------------------- protocol C: files and other documents

void CVelimgDoc::OnRgbSeparation()
{
    CDlgSeparation dlg;
    RunListDialog(dlg);
}

void CVelimgDoc::OnCmySeparation()
{
    CDlgSeparation dlg;
    // Both separation commands share one dialog class. Mode 0 selects CMY, while OnRgbSeparation
    // relies on the value the dialog starts with.
    dlg.m_nMode = 0;
    RunListDialog(dlg);
}

void CVelimgDoc::OnImageInfo()
{
    CDlgImageInfo dlg;
    dlg.m_pImage = m_pImage;
    dlg.m_strTitle = GetTitle();
    CWnd* main = AfxGetMainWnd();
    // Without a main window the dialog gets a null handle.
    dlg.m_hProgressWnd = main ? main->GetSafeHwnd() : nullptr;
    // The result is ignored on purpose: whether the header was edited is read from
    // m_bHeaderChanged, however the dialog was closed.
    dlg.DoModal();
    // An edited header is a change of the document: closing asks to save it.
    if (dlg.m_bHeaderChanged) SetModifiedFlag(TRUE);
}

void CVelimgDoc::OnBatchNoiseCut()
{
    CDlgBatchNoiseCut dlg;
    RunListDialog(dlg);
}

void CVelimgDoc::OnBatchPosition()
{
    CDlgBatchPosition dlg;
    RunListDialog(dlg);
}

void CVelimgDoc::OnBatchDarkFlat1() { RunBatchDarkFlat1(); }
void CVelimgDoc::OnBatchDarkFlat2() { RunBatchDarkFlat2(); }

// Static and free of any document, so it can run with no image open. The numbers of command and
// class differ: this command opens CDlgBatchDarkFlat2, and RunBatchDarkFlat2 opens
// CDlgBatchDarkFlat.
void CVelimgDoc::RunBatchDarkFlat1()
{
    CDlgBatchDarkFlat2 dlg;
    dlg.DoModal();
}

void CVelimgDoc::RunBatchDarkFlat2()
{
    CDlgBatchDarkFlat dlg;
    dlg.DoModal();
}

void CVelimgDoc::OnBatchComposit() { RunBatchComposit(this); }

// The result can go to a new document, reported in m_pNewDoc, or into doc's own image. Each use of
// doc is guarded, since it is null when the command runs without an image window.
void CVelimgDoc::RunBatchComposit(CVelimgDoc* doc)
{
    if (doc && !doc->PrepareUndoOrSay(UNDOBUF_NONE)) return;
    CImageShell& shell = GetImageShell();
    CDlgBatchComposit dlg;
    if (doc)
        dlg.Set(doc, doc->m_pImage, doc->m_pUndoImage);
    else
        dlg.Set(nullptr, nullptr, nullptr);
    dlg.m_strNewTitle = shell.GetNewTitle();
    dlg.SetGammaPtr(shell.GetGamma());
    dlg.SetSelectionRect(CRect(0, 0, 0, 0));
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK && !dlg.m_bError && dlg.m_pNewDoc) {
        // The new image brings its own levels, so its level base must be taken from them. The cast
        // is needed because RequestRefresh belongs to this class and not to CDocument.
        if (auto* made = dynamic_cast<CVelimgDoc*>(dlg.m_pNewDoc)) made->RequestRefresh();
        dlg.m_pNewDoc->UpdateAllViews(nullptr);
        // The result went elsewhere and this image was not edited, so its prepared undo state is
        // dropped.
        if (doc) doc->CancelUndoBuf();
        return;
    }
    if (!doc) return;
    // From here on there was no new document to show. An OK without error means that doc's own
    // image holds the result, and its views are laid out again because its size may differ.
    if (result == IDOK && dlg.m_bError)
        doc->TakeBack();
    else if (result == IDOK)
        doc->KeepChange(TRUE);
    else
        doc->CancelUndoBuf();
}

// ---------------------------------------------------------------- one-step commands

void CVelimgDoc::RunOneStep(int undoMode, int (CPicProc::*operation)(), BOOL kindChanges)
{
    // The operation is a CPicProc member without arguments that returns 0 on failure. The undo
    // state has to stand before proc.Set, because the operation works with both the image and the
    // undo image.
    if (!PrepareUndoOrSay(undoMode)) return;
    CPicProc proc;
    proc.Set(this, m_pImage, m_pUndoImage);
    if (!(proc.*operation)()) {
        // The operation has said why; the image before it comes back.
        Undo(FALSE);
        UpdateAllViews(nullptr);
        return;
    }
    if (kindChanges) {
        // A change between mono and colour affects the window's title as well as the layout, so
        // both are refreshed before the edit is kept.
        if (CVelimgView* view = GetFirstImageView()) view->RequestRelayout();
        RefreshActiveTitle(this);
    }
    KeepChange(TRUE);
}

// All seven use the swap mode and end in KeepChange(TRUE), which the quarter turns need because
// they exchange width and height: 640 by 480 becomes 480 by 640. Only the two mode commands pass
// TRUE for kindChanges.
void CVelimgDoc::OnMirror() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoMirror, FALSE); }
void CVelimgDoc::OnUpdown() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoUpdown, FALSE); }
void CVelimgDoc::OnRotate90C() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoRotate90C, FALSE); }
void CVelimgDoc::OnRotate90R() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoRotate90R, FALSE); }
void CVelimgDoc::OnRotate180() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoRotate180, FALSE); }
void CVelimgDoc::OnColorMode() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoColorMode, TRUE); }
void CVelimgDoc::OnGrayMode() { RunOneStep(UNDOBUF_SWAP, &CPicProc::DoGrayMode, TRUE); }

void CVelimgDoc::OnInvert()
{
    // RunOneStep does not fit here, because DoInvert takes a rectangle. Only part of the picture
    // may be inverted, so the samples outside it must stay in the image, and the undo is a copy.
    if (!PrepareUndoOrSay(UNDOBUF_COPY)) return;
    CRect rect(0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
    CRect selection;
    // Without a selection the rectangle stays the whole image, for example (0, 0, 640, 480).
    if (m_Tracker.GetRect(&selection)) rect = selection;
    CPicProc proc;
    proc.Set(this, m_pImage, m_pUndoImage);
    if (!proc.DoInvert(&rect)) {
        Undo(FALSE);  // the copy taken before holds the whole image
        UpdateAllViews(nullptr);
        return;
    }
    KeepChange(TRUE);
}

// ---------------------------------------------------------------- levels

void CVelimgDoc::OnGetAutoLevel()
{
    CPicProc proc;
    proc.Set(this, m_pImage, m_pUndoImage);
    proc.SetAutoLevel();
}

void CVelimgDoc::OnAutoLevel()
{
    if (!PrepareUndoOrSay(UNDOBUF_LEVEL)) return;
    {
        CWaitCursor wait;
        // The levels are worked out from the selection the first view reports, so selecting a part
        // of the picture fits the display to that part.
        CRect rect = FirstViewSelection();
        ImgApply<CPrcAutoLevel>(*m_pImage, [&](CPrcAutoLevel& op) { op.Do(&rect); });
        SetModifiedFlag(TRUE);
    }
    UpdateAllViews(nullptr);
    // The base is taken anew even if the new levels still lie within the range the bar shows now.
    RequestRefresh();
}

void CVelimgDoc::OnCutOutOfLevel()
{
    // The undo holds a copy of the samples before they are clipped.
    if (!PrepareUndoOrSay(UNDOBUF_COPY)) return;
    if (AfxMessageBox(ImageWinString(IDS_CUT_OUT_OF_LEVEL_ASK), MB_OKCANCEL) != IDOK) {
        // The copy was made before the question, so declining has to release it.
        CancelUndoBuf();
        return;
    }
    {
        CWaitCursor wait;
        m_pImage->CutOutOfLevel();
    }
    KeepChange(FALSE);
}

// The bar keeps its range while the levels stay near it, so that it does not shift under small
// changes. With a base of 1000 to 3000 half the width is 1000, so the base holds while the lower
// level is above 0 and the upper below 4000. Levels of 500 and 3500 keep it, whereas 500 and 4200
// make 500 to 4200 the new base.
void CVelimgDoc::RefreshLevelBar()
{
    // Returning before the request flag is read keeps a pending refresh alive until the image has
    // pixels again.
    if (m_pImage->IsEmpty()) return;
    const double lower = m_pImage->GetLevelMin(0);
    const double upper = m_pImage->GetLevelMax(0);
    double low = m_dBaseLevelLow, high = m_dBaseLevelHigh;
    if (m_nRefreshRequest) {
        low = lower;
        high = upper;
        m_nRefreshRequest = 0;
    }
    const double half = (high - low) * 0.5;
    // The comparisons are strict, so a level exactly on a limit also moves the base. A base of
    // zero width never passes and is replaced by the current levels.
    if (!(low - half < lower && high + half > upper)) {
        low = lower;
        high = upper;
    }
    m_dBaseLevelLow = low;
    m_dBaseLevelHigh = high;
    GetImageShell().ShowLevels(this, low, high, lower, upper);
}

void CVelimgDoc::OnUpdateLevelSlider(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
    // The bar is brought up to date as part of the command update, so commands that change levels
    // need not call it themselves.
    RefreshLevelBar();
}

// ---------------------------------------------------------------- measuring

void CVelimgDoc::OnPsf()
{
    const int stars = m_PsfList.GetCount();
    if (stars == 0) {
        AfxMessageBox(ImageWinString(IDS_PSF_NO_STARS), MB_OK | MB_ICONINFORMATION);
        return;
    }
    PSF psf(m_pImage);
    for (int i = 0; i < stars; ++i) psf.Add(m_PsfList.GetAt(i));
    // Add can turn a star down, so the count is checked again: marked stars do not guarantee
    // measured ones. The mean and median below are asked for only when at least one was accepted.
    if (psf.GetCount() == 0) {
        AfxMessageBox(ImageWinString(IDS_PSF_NO_VALID_STARS), MB_OK | MB_ICONINFORMATION);
        return;
    }
    double mean = 0.0, median = 0.0;
    psf.GetMeanPSF(mean);
    psf.GetMedianPSF(median);
    CDlgPsf dlg;
    // Shows the number of accepted stars, not of marked ones: with five marked and one turned down
    // it reads 4.
    dlg.m_strCount.Format("%d", psf.GetCount());
    dlg.m_strMean.Format("%.3f", mean);
    dlg.m_strMedian.Format("%.3f", median);
    dlg.DoModal();
}

void CVelimgDoc::OnGraph2D()
{
    GetImageShell().ShowGraph2D(this, m_pImage, m_ptGraph2D[0], m_ptGraph2D[1]);
}

void CVelimgDoc::OnGraph3D()
{
    CRect rect;
    if (!m_Graph3DTracker.GetRect(&rect)) return;
    GetImageShell().ShowGraph3D(this, m_pImage, rect.TopLeft(), rect.BottomRight());
}

// Leaves the command's state untouched, so unlike OnUpdateImageCommand it does not disable the
// graphs for an empty image.
void CVelimgDoc::OnUpdateGraph(CCmdUI*) {}

// ---------------------------------------------------------------- enabled states

void CVelimgDoc::OnUpdateImageCommand(CCmdUI* cmdUI)
{
    const Needs needs = NeedsOf(cmdUI->m_nID);
    // Tested before the image is looked at, so the batch commands stay available even while the
    // image is empty.
    if (needs == Needs::Nothing) {
        cmdUI->Enable(TRUE);
        return;
    }
    if (m_pImage->IsEmpty()) {
        cmdUI->Enable(FALSE);
        return;
    }
    // The image has pixels from here on, so the default case, plain Pixels, can simply enable. For
    // a colour image ID_IMG_COLOR_MODE is disabled and ID_IMG_GRAY_MODE enabled; for a grey one it
    // is the other way round.
    switch (needs) {
    case Needs::Grey: cmdUI->Enable(!m_pImage->IsColor()); break;
    case Needs::Colour: cmdUI->Enable(m_pImage->IsColor()); break;
    case Needs::ReferencePoints: cmdUI->Enable(m_pImage->GetStdPtNum() > 0); break;
    case Needs::PsfStars: cmdUI->Enable(m_PsfList.GetCount() > 0); break;
    default: cmdUI->Enable(TRUE); break;
    }
}
