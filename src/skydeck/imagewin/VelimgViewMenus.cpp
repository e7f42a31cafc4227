// The commands of the mouse tools' context menus that the image view carries out: the reference points,
// the PSF stars and their colours, the shapes' fill, the pen's kind, histogram marks and picked colours
// from the last pixel-information selection, and the pixel-information windows' square size, settings
// and closing.
#include <algorithm>

#include "Cat.h"
#include "CmdTarget.h"
#include "DlgCatImageMatching.h"
#include "DlgCatMatchingTest.h"
#include "DlgPicColor.h"
#include "DlgPositionEdit.h"
#include "DlgSetPen.h"
#include "DrawingTools.h"
#include "ImageShell.h"
#include "MsgBox.h"
#include "PixelInfoManager.h"
#include "VelImage.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

namespace {

constexpr UINT IDS_REFPOINT_COLOR = 1307;
constexpr UINT IDS_PSF_COLOR = 1308;
constexpr UINT IDS_CLOSE_PIXEL_INFO = 1585;
constexpr int kForegroundSlot = 5;
constexpr int kBackgroundSlot = 6;

// The colour dialog with a caption; TRUE with the chosen colour after OK.
BOOL AskColor(CWnd* parent, COLORREF& colour, UINT caption)
{
    CDlgPicColor dialog(colour, 0, parent);
    dialog.m_strCaption = ImageWinString(caption);
    // The caller's colour is written only after OK, so a cancelled dialog leaves it as it was.
    if (dialog.DoModal() != IDOK) return FALSE;
    colour = dialog.GetColor();
    return TRUE;
}

// A display value 0 .. 255 of a sample through a plane's levels.
int DisplayValue(const CVelImage& image, double value, int plane)
{
    const double range = image.GetLevelRange(plane);
    // A zero range would mean a division by zero, so the levels act as a threshold: below the
    // minimum gives 0, everything else 255.
    if (range == 0.0) return value < image.GetLevelMin(plane) ? 0 : 255;
    // With a minimum of 100 and a range of 200, a sample of 150 gives 0.25 * 255 = 63.75, cut to
    // 63. Samples outside the levels are brought to 0 or 255 by the clamp.
    const int v = static_cast<int>((value - image.GetLevelMin(plane)) / range * 255.0);
    return std::clamp(v, 0, 255);
}

}  // namespace

// ---- reference points

void CVelimgView::OnRefPointClear()
{
    CVelImage* image = GetImage();
    if (!image) return;
    // Both marks are invalidated before the reset, because the call gets only an index and needs
    // the points' old positions to find what to repaint.
    for (int i = 0; i < 2; ++i) InvalidateReferencePoint(i);
    image->InitStdPt();
}

void CVelimgView::OnUpdateRefPointClear(CCmdUI* cmdUI)
{
    CVelImage* image = GetImage();
    cmdUI->Enable(image && (image->IsValidStdPt(0) || image->IsValidStdPt(1)));
}

void CVelimgView::OnRefPointColor()
{
    CImageShell& shell = GetImageShell();
    COLORREF colour = shell.GetPositionColor();
    if (!AskColor(this, colour, IDS_REFPOINT_COLOR)) return;
    // The colour belongs to the shell, not to the document or this view.
    shell.SetPositionColor(colour);
    Invalidate(TRUE);
}

void CVelimgView::OnRefPointEdit()
{
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    if (!doc || !image) return;
    CDlgPositionEdit dialog;
    dialog.Set(doc, image, nullptr);
    if (dialog.DoModal() == IDOK) Invalidate(TRUE);
}

// ---- PSF stars

void CVelimgView::OnPsfClearAll()
{
    if (CVelimgDoc* doc = GetDocument()) doc->m_PsfList.RemoveAll();
    Invalidate(TRUE);
}

void CVelimgView::OnPsfClearOne()
{
    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    // ToolRightUp stored this point, in image pixels, before it opened the menu. The command
    // itself carries no position.
    const CPoint at = doc->m_PsfList.GetClickPoint();
    doc->m_PsfList.RemoveNearest(at.x, at.y);
    Invalidate(TRUE);
}

void CVelimgView::OnUpdatePsfClear(CCmdUI* cmdUI)
{
    CVelimgDoc* doc = GetDocument();
    cmdUI->Enable(doc && doc->m_PsfList.GetCount() > 0);
}

void CVelimgView::OnPsfColor()
{
    CImageShell& shell = GetImageShell();
    COLORREF colour = shell.GetPsfColor();
    if (!AskColor(this, colour, IDS_PSF_COLOR)) return;
    shell.SetPsfColor(colour);
    Invalidate(TRUE);
}

// ---- shapes and pen

void CVelimgView::OnShapeFill()
{
    // The fill is a flag held as 0 or 1, and each call turns it over.
    if (CVelimgDoc* doc = GetDocument()) doc->m_Tools.GetShape().SetFill(doc->m_Tools.GetShape().GetFill() ? 0 : 1);
}

void CVelimgView::OnUpdateShapeFill(CCmdUI* cmdUI)
{
    CVelimgDoc* doc = GetDocument();
    cmdUI->SetCheck(doc && doc->m_Tools.GetShape().GetFill() ? 1 : 0);
}

void CVelimgView::OnPenType(UINT id)
{
    // The pen type is the distance from the first id: 22919 - 22916 = 3. The ids must therefore
    // stay consecutive and in the order of the types.
    if (CVelimgDoc* doc = GetDocument()) doc->m_Tools.GetPen().SetType(static_cast<int>(id - ID_PEN_FOREGROUND));
}

void CVelimgView::OnUpdatePenType(CCmdUI* cmdUI)
{
    CVelimgDoc* doc = GetDocument();
    cmdUI->SetCheck(doc && doc->m_Tools.GetPen().GetType() == static_cast<int>(cmdUI->m_nID - ID_PEN_FOREGROUND) ? 1 : 0);
}

void CVelimgView::OnPenSettings()
{
    CVelimgDoc* doc = GetDocument();
    if (!doc) return;
    CPrcPen& pen = doc->m_Tools.GetPen();
    CDlgSetPen dialog;
    // The dialog edits copies of the pen's four settings. They go back to the pen together after
    // OK, so Cancel changes none of them.
    dialog.m_nType = pen.GetType();
    dialog.m_dStrength = pen.GetStrength();
    dialog.m_nMeanSize = pen.GetMeanSize();
    dialog.m_nMedianSize = pen.GetMedianSize();
    if (dialog.DoModal() != IDOK) return;
    pen.SetType(dialog.m_nType);
    pen.SetStrength(dialog.m_dStrength);
    pen.SetMeanSize(dialog.m_nMeanSize);
    pen.SetMedianSize(dialog.m_nMedianSize);
}

// ---- histogram marks and picked colours

void CVelimgView::PickMark(int index, int statistic)
{
    CVelimgDoc* doc = GetDocument();
    CVelImage* image = GetImage();
    if (!doc || !image) return;
    CPrcSpuit& spuit = doc->m_Tools.GetSpuit();
    CImageShell& shell = GetImageShell();
    // The source is the last selection that ToolUp or ToolRightUp stored in the document: kind 1
    // is a point, widened to the manager's square, and kind 2 is a rectangle. With any other kind
    // nothing has been selected and no slot is touched.
    if (doc->m_nPixelInfoKind == 1) {
        const CPixelInfoManager* manager = shell.GetPixelInfoManager();
        spuit.Set(image, doc->m_ptPixelInfo, manager ? manager->GetSquareSize() : 1, statistic, index);
    } else if (doc->m_nPixelInfoKind == 2) {
        spuit.Set(image, doc->m_rcPixelInfo, statistic, index);
    } else {
        return;
    }
    // Histogram marks, slots 0 to 4, are finished once the spuit holds them. Only slots 5 and 6 go
    // on to set a colour in the shell.
    if (index != kForegroundSlot && index != kBackgroundSlot) return;
    // An empty slot leaves the shell's present colour in place.
    if (!spuit.Exist(index)) return;
    double value = 0.0, planes[3] = {0.0, 0.0, 0.0};
    spuit.Get(&value, &planes[0], &planes[1], &planes[2], index);
    // An image of fewer than three dimensions uses plane 0 for all three components and so gives a
    // grey: a display value of 63 becomes RGB(63, 63, 63). Otherwise each plane goes through its
    // own levels.
    int rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = image->GetDimension() < 3 ? DisplayValue(*image, planes[0], 0) : DisplayValue(*image, planes[i], i);
    const COLORREF colour = RGB(rgb[0], rgb[1], rgb[2]);
    if (index == kForegroundSlot) shell.SetForegroundColor(colour);
    else shell.SetBackgroundColor(colour);
}

void CVelimgView::OnMark(UINT id)
{
    // The slot is the distance from the first id, so 22852 fills slot 2 and the ids must stay
    // consecutive.
    PickMark(static_cast<int>(id - ID_MARK_FIRST), CPrcSpuit::Mean);
}

void CVelimgView::OnMarkChosen(UINT id)
{
    const CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager();
    // The statistic is read at the moment of the command, so a later change of the setting does
    // not alter marks already taken.
    PickMark(static_cast<int>(id - ID_MARK_CHOSEN_FIRST), manager ? manager->GetMarkStatistic() : CPrcSpuit::Minimum);
}

void CVelimgView::OnUpdateMark(CCmdUI* cmdUI)
{
    // One handler serves both id ranges, and the comparison works because the second range starts
    // higher. Ids 22852 and 22903 both lead to slot 2, so both items are checked whichever
    // statistic filled it.
    const UINT first = cmdUI->m_nID >= ID_MARK_CHOSEN_FIRST ? ID_MARK_CHOSEN_FIRST : ID_MARK_FIRST;
    CVelimgDoc* doc = GetDocument();
    cmdUI->SetCheck(doc && doc->m_Tools.GetSpuit().Exist(static_cast<int>(cmdUI->m_nID - first)) ? 1 : 0);
}

void CVelimgView::OnMarkClear()
{
    if (CVelimgDoc* doc = GetDocument()) doc->m_Tools.GetSpuit().Clear();
}

void CVelimgView::OnUpdateMarkClear(CCmdUI* cmdUI)
{
    CVelimgDoc* doc = GetDocument();
    BOOL any = FALSE;
    // The document is part of the loop condition, so without one the loop never runs and the
    // command is greyed.
    for (int i = 0; doc && i < doc->m_Tools.GetSpuit().GetNum(); ++i) any = any || doc->m_Tools.GetSpuit().Exist(i);
    cmdUI->Enable(any);
}

void CVelimgView::OnPickColor(UINT id)
{
    // The four ids combine two choices, statistic and target slot. The plain pair always uses the
    // mean, and the chosen pair falls back to it when there is no manager.
    const BOOL chosen = id == ID_PICK_CHOSEN_FOREGROUND || id == ID_PICK_CHOSEN_BACKGROUND;
    const BOOL foreground = id == ID_PICK_FOREGROUND || id == ID_PICK_CHOSEN_FOREGROUND;
    const CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager();
    const int statistic = chosen && manager ? manager->GetMarkStatistic() : CPrcSpuit::Mean;
    PickMark(foreground ? kForegroundSlot : kBackgroundSlot, statistic);
}

// ---- pixel-information windows

void CVelimgView::OnPixelSquare(UINT id)
{
    static constexpr int kSizes[] = {1, 3, 5};
    // The id indexes the table directly: 22891 gives entry 1, a square of 3. Only ids 22890 to
    // 22892 may arrive here.
    if (CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager())
        manager->SetSquareSize(kSizes[id - ID_PIXEL_SQUARE1]);
}

void CVelimgView::OnUpdatePixelSquare(CCmdUI* cmdUI)
{
    static constexpr int kSizes[] = {1, 3, 5};
    const CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager();
    cmdUI->SetCheck(manager && manager->GetSquareSize() == kSizes[cmdUI->m_nID - ID_PIXEL_SQUARE1] ? 1 : 0);
}

void CVelimgView::OnPixelSettings()
{
    if (CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager()) manager->EditSettings(GetDocument());
}

void CVelimgView::OnPixelCloseAll()
{
    CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager();
    if (!manager) return;
    // Nothing is closed until the user confirms.
    if (AfxMessageBox(ImageWinString(IDS_CLOSE_PIXEL_INFO), MB_OKCANCEL) == IDOK) {
        manager->CloseAll();
        Invalidate(FALSE);
    }
}

void CVelimgView::OnUpdatePixelCloseAll(CCmdUI* cmdUI)
{
    const CPixelInfoManager* manager = GetImageShell().GetPixelInfoManager();
    cmdUI->Enable(manager && manager->IsAnyVisible());
}

void CVelimgView::OnMatchingTest()
{
    CCat* cat = GetImageShell().GetCat();
    CVelImage* image = GetImage();
    if (!cat || !image || image->IsEmpty()) return;
    // The test matches with its own settings; the user's matching settings are put back afterwards.
    const double limit = cat->ImageMatchingGetLimitMag();
    // From here to the restore at the end there must be no early return, or the test's settings
    // would replace the user's for good.
    const int pairing = cat->ImageMatchingGetPairing();
    const int remove = cat->ImageMatchingGetStarCountToRemove();
    cat->ImageMatchingSetParentWnd(this);
    cat->ImageMatchingSetLimitMag(14.0);
    cat->ImageMatchingSetPairing(0);
    cat->ImageMatchingSetStarCountToRemove(0);
    CDlgCatMatchingTest dialog(this);
    if (dialog.DoModal() == IDOK) {
        // Degrees and minutes of a southern declination both count south.
        const double decMinutes = dialog.m_nDecD < 0 ? -dialog.m_dDecM : dialog.m_dDecM;
        cat->ImageMatchingSetImage(image);
        // Minutes are turned into fractions: 5 h 30 min becomes 5.5. A declination of -5 degrees
        // 30 minutes becomes -5.5, where adding unsigned minutes would give -4.5.
        cat->ImageMatchingSetCenterPos(dialog.m_nRaH + dialog.m_dRaM / 60.0, dialog.m_nDecD + decMinutes / 60.0);
        // Both sides of the field are divided by 60 as well, so an entry of 90 is passed on as
        // 1.5.
        cat->ImageMatchingSetAngle(dialog.m_dWidth / 60.0, dialog.m_dHeight / 60.0);
        // The worker matches while a progress window shows its phases and can stop it.
        CDlgCatMatchingProgress progress(cat, this);
        // The window's result and the match's result are separate. Leaving with anything but OK
        // shows no message, while OK without success shows the reason for the failure.
        if (progress.DoModal() == IDOK) {
            if (progress.m_bSuccess) {
                double raError = 0.0, decError = 0.0;
                cat->ImageMatchingGetPosError(&raError, &decError);
                CString text;
                // The right-ascension error is divided by 15 to turn an angle into time, as 15
                // degrees make one hour: 30 is shown as 2.
                text.Format("%f, %f, %f", raError / 15.0, decError, cat->ImageMatchingGetRoll());
                AfxMessageBox(text);
            } else {
                AfxMessageBox(MatchingFailureText(cat));
            }
        }
    }
    // Every path after the settings were changed comes through here, including a cancelled dialog
    // and a failed match.
    cat->ImageMatchingSetLimitMag(limit);
    cat->ImageMatchingSetPairing(pairing);
    cat->ImageMatchingSetStarCountToRemove(remove);
}
