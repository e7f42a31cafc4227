// The image document's undo and the editing commands that work on the document itself: Undo and Redo,
// Crop, and the documents that receive the results of image commands.
#include <algorithm>

#include "App.h"
#include "CmdTarget.h"
#include "DlgNewImage.h"
#include "DrawingTools.h"
#include "FwException.h"
#include "ImageShell.h"
#include "ImgCrop.h"
#include "ImgOpClass.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "VelImage.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

namespace {

constexpr UINT IDS_UNDO = 1310;
constexpr UINT IDS_REDO = 1311;
constexpr const char* kResultExtension = "fts";

// The three planes of target take the reference's samples and levels: a grey reference goes into every
// plane. (Turning target colour would do nothing here: the new window is made colour already.)
void CopyInColour(CVelImage& target, const CVelImage& reference)
{
    // Only the overlap of the two images is copied, so a target of another size is never read or
    // written past its edge. With a 500 x 400 target and a 600 x 300 reference, 500 samples of 300
    // rows are taken and the rest of the target stays as it was.
    const int width = std::min(target.GetWidth(), reference.GetWidth());
    const int height = std::min(target.GetHeight(), reference.GetHeight());
    const bool colour = reference.IsColor() != 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int from = colour ? plane : 0;
        for (int y = 0; y < height; ++y)
            std::copy_n(reference.GetRowAdr(y, from), width, target.GetRowAdr(y, plane));
        target.CImage::SetLevel(plane, reference.GetLevelMin(from), reference.GetLevelMax(from));
    }
}

}  // namespace

// Takes back one change, trying the sources in a fixed order: pen strokes, then display levels,
// then the saved image. Each branch exchanges the current state with the saved one or lets the pen
// do so, and flips m_bUndone, so a second call with keepRedo set acts as Redo.
void CVelimgDoc::Undo(BOOL keepRedo)
{
    if (m_bPenUndoPending) {
        m_Tools.GetPen().Undo(m_pImage);
        m_bUndone = !m_bUndone;
        m_bPenUndoTaken = 1;  // the next stroke starts a list of its own
        return;
    }
    if (m_bLevelUndoPending) {
        // Levels are exchanged rather than restored, which is what makes the next call a redo. If
        // the levels are 0 to 100 and the saved ones 10 to 50, the image gets 10 to 50 and 0 to
        // 100 is kept. At most three planes are handled.
        for (int plane = 0; plane < m_pImage->GetPlanes() && plane < 3; ++plane) {
            const double low = m_pImage->GetLevelMin(plane);
            const double high = m_pImage->GetLevelMax(plane);
            m_pImage->CImage::SetLevel(plane, m_dSavedLevelMin[plane], m_dSavedLevelMax[plane]);
            m_dSavedLevelMin[plane] = low;
            m_dSavedLevelMax[plane] = high;
        }
        m_bUndone = !m_bUndone;
        RequestRefresh();
        return;
    }
    if (m_pUndoImage->IsEmpty()) return;
    // Has to be read before the exchange below, since it is compared afterwards with the image
    // that took its place.
    const BOOL wasColor = m_pImage->IsColor();
    // Swapping keeps the replaced image as the redo state. Without a redo it is deleted and a new
    // empty image takes the undo place, so m_pUndoImage is never null and IsEmpty can be asked on
    // it at any time. Pointers held to the old image are then dangling.
    if (keepRedo) {
        std::swap(m_pImage, m_pUndoImage);
    } else {
        delete m_pImage;
        m_pImage = m_pUndoImage;
        m_pUndoImage = new CVelImage;
    }
    m_pImage->SetProgressHandle(AfxGetMainWnd());
    m_bUndone = !m_bUndone;
    // The shell is told only after the pointers have changed, so that it finds the new image in
    // the document.
    GetImageShell().DocumentImageReplaced(this);
    CVelimgView* view = GetFirstImageView();
    if (view) GetImageShell().RefreshFrameTitle(view);
    // The display bitmap of the other kind needs the other palette.
    if (view && wasColor != m_pImage->IsColor()) view->RequestRelayout();
    if (keepRedo) RequestRelayout();
    RequestRefresh();
}

void CVelimgDoc::OnEditUndo()
{
    // The same command serves Undo and Redo. Either way the document counts as modified, even when
    // the step leads back to an earlier state.
    Undo(TRUE);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
}

void CVelimgDoc::OnUpdateEditUndo(CCmdUI* cmdUI)
{
    cmdUI->SetText(ImageWinString(m_bUndone ? IDS_REDO : IDS_UNDO));
    // The tests follow the order in Undo, so the menu item is enabled by the very source that the
    // command would use.
    if (m_bPenUndoPending)
        cmdUI->Enable(m_Tools.GetPen().EnableUndo());
    else if (m_bLevelUndoPending)
        cmdUI->Enable(TRUE);
    else
        cmdUI->Enable(!m_pUndoImage->IsEmpty());
}

// Crops the image to the tracker's selection. The undo buffer is filled first because the crop
// works on m_pImage itself and the failure path needs the earlier picture.
void CVelimgDoc::OnImageCrop()
{
    if (!PrepareUndoBuf(UNDOBUF_COPY)) {
        AfxMessageBox(IDS_IMAGEWIN_NO_MEMORY, MB_OK);
        return;
    }
    CRect selection;
    if (!m_Tracker.GetRect(&selection)) return;
    // A selection dragged up or to the left has its edges in reverse order. They are put right
    // first, as the emptiness test would otherwise refuse it.
    selection.NormalizeRect();
    if (selection.IsRectEmpty()) return;
    // The crop reports only success or failure. Comparing this count afterwards tells a lack of
    // memory, which gets a message, from other failures, which end quietly.
    const UINT memoryBefore = AfxOutOfMemoryCount();
    if (!ImgApply<CImgCrop>(*m_pImage, [&](CImgCrop& op) { return op.Do(selection, m_pUndoImage, TRUE); })) {
        // A crop that failed or was stopped leaves the image as it was and nothing to undo.
        m_pImage->Swap(*m_pUndoImage);
        m_pUndoImage->Empty();
        if (AfxOutOfMemoryCount() != memoryBefore) AfxMessageBox(IDS_IMAGEWIN_NO_MEMORY, MB_OK);
        return;
    }
    SetModifiedFlag(TRUE);
    RequestRelayout();
    UpdateAllViews(nullptr);
}

void CVelimgDoc::OnUpdateImageCrop(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_Tracker.GetState() == CImageTracker::Finished && !m_Tracker.IsWholeImage());
}

// Asks for a title and size, starting from those of source, and makes a document with source's bit
// depth and plane count. Returns 0 on a null source, a cancelled dialog or a failed creation, and
// then leaves both outputs untouched. Either output pointer may be null.
int CVelimgDoc::NewDocumentWithSize(CString suffix, CVelImage* source, CVelImage** outImage, CDocument** outDoc,
                                    CString text)
{
    if (!source) return 0;
    CDlgNewImageWithSize dialog;
    dialog.m_strNewTitle = CPicDoc::MakeTitle(GetTitle(), suffix, kResultExtension);
    dialog.m_nWidth = source->GetWidth();
    dialog.m_nHeight = source->GetHeight();
    dialog.m_strCaption = text;
    if (dialog.DoModal() != IDOK) return 0;
    CDocument* doc = nullptr;
    CVelImage* image = nullptr;
    if (!CPicDoc::MakeNewDocument(source->GetBitsPixel(), dialog.m_nWidth, dialog.m_nHeight, source->GetPlanes(),
                                  dialog.m_strNewTitle, &doc, &image, TRUE))
        return 0;
    doc->UpdateAllViews(nullptr);
    if (outImage) *outImage = image;
    if (outDoc) *outDoc = doc;
    return 1;
}

// Finds a place for a colour result: this document, turned into colour with an undo state, or a
// new three-plane document. Returns 1 on success. On 0 the outputs have not been written.
int CVelimgDoc::ChooseColorTarget(CString suffix, CVelImage* reference, CVelImage** target, CVelImage** undo,
                                  CDocument** doc, CString text, BOOL convert)
{
    if (!reference) return 0;
    // An empty name stands for working in this document. It stays empty when the shell's setting
    // is off, so no dialog appears, or when the user's choice is not 1.
    CString name;
    if (GetImageShell().GetNewImageWhenRgb()) {
        CDlgNewImageOrActive dialog;
        dialog.m_strNewTitle = CPicDoc::MakeTitle(GetTitle(), suffix, kResultExtension);
        dialog.m_strCaptionPrefix = text;
        if (dialog.DoModal() != IDOK) return 0;
        if (dialog.m_nChoice == 1) name = dialog.m_strNewTitle;
    }

    if (name.IsEmpty()) {
        if (!PrepareUndoBuf(m_pImage->IsColor() ? UNDOBUF_DEFAULT : UNDOBUF_SWAP)) {
            AfxMessageBox(IDS_IMAGEWIN_NO_MEMORY, MB_OK);
            return 0;
        }
        if (!m_pImage->ToColor(m_pUndoImage, TRUE)) {
            AfxMessageBox(IDS_IMAGEWIN_NO_MEMORY, MB_OK);
            // The buffer was prepared above, so the earlier image can be taken back. No redo is
            // kept, as the half-made conversion must not return.
            Undo(FALSE);
            return 0;
        }
        if (CVelimgView* view = GetFirstImageView()) view->RequestRelayout();
        if (target) *target = reference;
        if (undo) *undo = m_pUndoImage;
        if (doc) *doc = this;
        return 1;
    }

    CDocument* made = nullptr;
    CVelImage* image = nullptr;
    if (!CPicDoc::MakeNewDocument(reference->GetBitsPixel(), reference->GetWidth(), reference->GetHeight(), 3,
                                  name, &made, &image, TRUE))
        return 0;
    auto* imageDoc = dynamic_cast<CVelimgDoc*>(made);
    if (convert) CopyInColour(*image, *reference);
    made->UpdateAllViews(nullptr);
    if (target) *target = image;
    // A document of another class has no undo image to offer, so the caller gets null here
    // although the call succeeds.
    if (undo) *undo = imageDoc ? imageDoc->GetUndoImage() : nullptr;
    if (doc) *doc = made;
    return 1;
}
