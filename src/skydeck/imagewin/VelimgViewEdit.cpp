// The image view's editing commands: Copy of the selection to the clipboard, Select All, Select None.
#include <cstring>

#include "App.h"
#include "CmdTarget.h"
#include "DrawingTools.h"
#include "FileioMsg.h"
#include "FwException.h"
#include "Keys.h"
#include "MsgBox.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

namespace {

constexpr UINT IDS_TAKING_IMAGE = 1359;
constexpr int kOutOfMemory = 6;  // the file-error code of the message library

}  // namespace

// The command goes ahead in any tracker state but None, provided the tracker can give a rectangle,
// and leaves the document's image and selection unchanged.
void CVelimgView::OnEditCopy()
{
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    CRect selection;
    if (!doc || !image || doc->m_Tracker.GetState() == CImageTracker::None || !doc->m_Tracker.GetRect(&selection))
        return;
    // The rectangle is put in order before it is clipped, and clipped before any memory is sized.
    // Columns 90 to 120 of an image 100 wide become 90 to 100, so 10 columns are copied and no row
    // read runs past the image.
    selection.NormalizeRect();
    selection.IntersectRect(selection, CRect(0, 0, image->GetWidth(), image->GetHeight()));
    if (selection.IsRectEmpty()) return;

    CWaitCursor wait;
    CWnd* main = AfxGetMainWnd();
    CVelImage* copy = nullptr;
    try {
        // The copy takes the source's sample format, scale and zero, so the rows below can be
        // moved as raw bytes without conversion.
        copy = new CVelImage(image->GetBitsPixel(), selection.Width(), selection.Height(), image->GetPlanes(),
                             image->GetBscale(), image->GetBzero(), image->GetSigned(), main,
                             ImageWinString(IDS_TAKING_IMAGE));
    } catch (CMemoryException* e) {
        e->Delete();
        wait.Restore();
        FileioMsgBox(main, kOutOfMemory, AfxGetAppName(), "", MB_ICONEXCLAMATION);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(image->GetBytesPixel()) * static_cast<size_t>(selection.Width());
    const CImage& from = *image;
    CImage& to = *copy;
    for (int plane = 0; plane < image->GetPlanes(); ++plane) {
        // The constructor is not given the level limits, so they are carried over plane by plane.
        to.SetLevel(plane, from.GetLevelMin(plane), from.GetLevelMax(plane));
        // The bottom row is exclusive: with top 10 and bottom 12, source rows 10 and 11 land in
        // rows 0 and 1 of the copy.
        for (int y = selection.top; y < selection.bottom; ++y)
            std::memcpy(to.GetImageAdr(0, y - selection.top, plane), from.GetImageAdr(selection.left, y, plane),
                        rowBytes);
    }
    CVelImageIO::WriteImageFile(copy, "CLIPBOARD:", TRUE);
    // The copy stays owned here after the write.
    delete copy;
}

void CVelimgView::OnUpdateEditCopy(CCmdUI* cmdUI)
{
    CVelimgDoc* doc = GetDocument();
    cmdUI->Enable(doc && doc->m_Tracker.GetState() == CImageTracker::Finished);
}

void CVelimgView::OnEditSelectAll()
{
    CVelimgDoc* doc = GetDocument();
    if (!doc || GetCapture()) return;  // not in the middle of a drag
    doc->m_Tracker.SelectAll(this);
    Invalidate(FALSE);
}

void CVelimgView::OnEditSelectNone()
{
    CVelimgDoc* doc = GetDocument();
    if (doc && doc->m_Tracker.GetState() != CImageTracker::None) doc->m_Tracker.Cancel();
}

void CVelimgView::OnUpdateEditSelectNone(CCmdUI* cmdUI)
{
    CVelimgDoc* doc = GetDocument();
    cmdUI->Enable(doc && doc->m_Tracker.GetState() != CImageTracker::None);
}
