/*
 * Maps a disc in a source picture into a new image, steered by centre, radius, latitude, rotation
 * and an axis ratio. The values can be typed, spun, moved with the direction button or dragged on
 * the thumbnail; each way updates the members, the edits and the thumbnail, and then asks for a
 * preview. m_pUndo is the source and m_pImage the separate result. m_bUpdating must be set
 * whenever the code itself writes the edits, or OnChanged would treat that as input.
 */
#include "DlgExpansion.h"

#include <algorithm>

#include "App.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgExpansion.h"
#include "ImgOpClass.h"
#include "Keys.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8030_DlgExpansion.h"

AFX_DIALOG_TEMPLATE(8030, Dlg8030)

namespace {
constexpr UINT kExpansionChars = 7;
constexpr int kThumbnailId = 1311;
constexpr int kRatioCombo = 1322;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgExpansion, CPicPreviewDialog)
    ON_WM_PAINT()
    ON_EN_CHANGE(1312, OnChanged)
    ON_EN_CHANGE(1314, OnChanged)
    ON_EN_CHANGE(1323, OnChanged)
    ON_EN_CHANGE(1319, OnChanged)
    ON_EN_CHANGE(1316, OnChanged)
    ON_BN_CLICKED(1310, OnChanged)
    ON_CBN_SELCHANGE(kRatioCombo, OnChanged)
    ON_BN_CLICKED(CPicPreviewDialog::kPreviewCheckId, OnPreviewCheck)
    ON_NOTIFY(UDN_DELTAPOS, 1324, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1320, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1317, OnSpin)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CDlgExpansion::CDlgExpansion(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgExpansion::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Double(dx, 1312, m_dX, TRUE, kExpansionChars);
    DDX_Double(dx, 1314, m_dY, TRUE, kExpansionChars);
    DDX_Double(dx, 1323, m_dRadius, TRUE, kExpansionChars);
    DDX_Double(dx, 1319, m_dLatitude, TRUE, kExpansionChars);
    DDX_Double(dx, 1316, m_dRotation, TRUE, kExpansionChars);
    DDX_Check(dx, 1310, m_bGrid);
}

void CDlgExpansion::UpdateRegistry(BOOL save, const char*) { CPicPreviewDialog::UpdateRegistry(save, "DlgExpansion"); }

BOOL CDlgExpansion::OnInitDialog()
{
    CWaitCursor wait;
    // Held until the end of the set-up, because filling the edits raises EN_CHANGE before the
    // values are complete.
    m_bUpdating = TRUE;
    m_Thumbnail.SubclassDlgItem(kThumbnailId, this);
    CPicPreviewDialog::OnInitDialog();
    if (m_pUndo) {
        // Integer division puts the start on a whole pixel: a width of 321 gives 160.
        m_dX = m_pUndo->GetWidth() / 2;
        m_dY = m_pUndo->GetHeight() / 2;
    }
    // A quarter of the shorter side: a picture of 320 x 240 has its centre at 160, 120 and gets a
    // radius of 60.
    m_dRadius = std::min(m_dX, m_dY) / 2;
    m_dLatitude = 0.0;
    m_dRotation = 0.0;
    m_dRatio = 1.0;
    UpdateData(FALSE);
    m_Thumbnail.SetImage(m_pUndo);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kRatioCombo))) {
        combo->ResetContent();
        // The ratio travels as item data in thousandths, since item data holds integers:
        // StatusUpdate turns 935 back into 0.935.
        combo->SetItemData(combo->AddString(ImgDlgString(8140)), 1000);
        combo->SetItemData(combo->AddString(ImgDlgString(8139)), 935);
        combo->SetCurSel(0);
    }
    // No preview yet; the first OnPaint starts it, once the dialog is on the screen.
    StatusUpdate(FALSE);
    // The source is only read: the result goes into a new image.
    m_bUndo = FALSE;
    m_bUpdating = FALSE;
    return TRUE;
}

BOOL CDlgExpansion::ImageProc(CRect* rect, BOOL final)
{
    // Without a source there is nothing to map; the target stays as it is and this does not count
    // as a failure.
    if (!m_pImage || !m_pUndo || m_pUndo->IsEmpty()) return TRUE;
    ImgApply<CImgExpansion>(*m_pImage, [&](CImgExpansion& op) {
        op.Do(m_pUndo, m_dX, m_dY, m_dRadius, m_dLatitude, m_dRotation, m_dRatio, m_bGrid, rect, final);
    });
    return TRUE;
}

// Passes the current values on to the thumbnail. The ratio is fetched here because DoDataExchange
// does not cover the combo box; with no selection the last ratio stays.
void CDlgExpansion::StatusUpdate(BOOL preview)
{
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kRatioCombo))) {
        const int sel = combo->GetCurSel();
        if (sel >= 0) m_dRatio = static_cast<double>(combo->GetItemData(sel)) / 1000.0;
    }
    // The thumbnail gets the centre in whole pixels, 160.7 as 160, while m_dX and m_dY keep their
    // fractions for the mapping.
    m_Thumbnail.SetParam(CPoint(static_cast<int>(m_dX), static_cast<int>(m_dY)), m_dRadius, m_dRotation, m_dRatio);
    m_Thumbnail.Invalidate(FALSE);
    if (preview) StartPreView();
}

void CDlgExpansion::OnPaint()
{
    CPaintDC dc(this);
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        StatusUpdate(TRUE);
    }
}

void CDlgExpansion::OnChanged()
{
    if (m_bUpdating) return;
    UpdateData(TRUE);
    StatusUpdate();
}

void CDlgExpansion::OnPreviewCheck()
{
    UpdateData(TRUE);
    // Switching it off leaves the new image as it is.
    if (m_bPreview) StartPreView();
}

void CDlgExpansion::OnSpin(NMHDR* header, LRESULT* result)
{
    // Typed text is fetched first, so the step starts from what the edit shows.
    UpdateData(TRUE);
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    const double step = ModifierStep();
    switch (header->idFrom) {
    case 1324: m_dRadius = SpinValue(m_dRadius, delta, step, 0.0, 10000.0); break;
    case 1320: m_dLatitude = SpinValue(m_dLatitude, delta, step, -180.0, 180.0); break;
    case 1317: m_dRotation = SpinValue(m_dRotation, delta, step, -360.0, 360.0); break;
    default: break;
    }
    // UpdateData writes the edits one after another, each raising EN_CHANGE. Unguarded, OnChanged
    // would read all of them back at the first one and overwrite new members with old text still
    // standing in the others.
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StatusUpdate();
    *result = 0;
}

LRESULT CDlgExpansion::OnDirection(WPARAM direction, LPARAM)
{
    UpdateData(TRUE);
    MoveByDirection(static_cast<int>(direction), ModifierStep(), m_dX, m_dY);
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StatusUpdate();
    return 0;
}

// Goes through screen coordinates, as the two client areas have different origins. With the
// dialog's at 100, 100 and the thumbnail's at 180, 140, the point 200, 150 becomes 300, 250 and
// then 120, 110.
CPoint CDlgExpansion::ToThumbnail(CPoint point)
{
    ClientToScreen(&point);
    m_Thumbnail.ScreenToClient(&point);
    return point;
}

void CDlgExpansion::OnLButtonDown(UINT flags, CPoint point)
{
    // The capture keeps moves and the button release coming here when a drag leaves the dialog;
    // OnLButtonUp gives it back.
    SetCapture();
    m_Thumbnail.LButtonDown(flags, ToThumbnail(point));
}

void CDlgExpansion::OnLButtonUp(UINT flags, CPoint point)
{
    ReleaseCapture();
    m_Thumbnail.LButtonUp(flags, ToThumbnail(point));
}

void CDlgExpansion::OnMouseMove(UINT flags, CPoint point)
{
    // FALSE means the move changed no parameter, so neither the edits nor the preview need work.
    if (!m_Thumbnail.MouseMove(flags, ToThumbnail(point))) return;
    CPoint centre;
    // A drag can change centre, radius and rotation; latitude and ratio have no counterpart here
    // and keep their values.
    m_Thumbnail.GetParam(centre, m_dRadius, m_dRotation);
    m_dX = centre.x;
    m_dY = centre.y;
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    // StatusUpdate is bypassed: the thumbnail is where these values came from and need not be
    // given them again.
    StartPreView();
}

// Shows the dialog with a made-up source: a bright, diagonally striped disc of radius 90 on a dark
// ground, mapped into an image of 360 x 180. Both images are declared before the dialog and so
// outlive it.
AFX_GALLERY_WINDOW("imgdlg", CDlgExpansion::IDD, CDlgExpansion, AFX_GALLERY_ONE_LOOK, [] {
    CVelImage source(-32, 320, 240, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // The squared distance from the centre, compared with 90 squared below, which saves a
            // square root for each pixel.
            const double d = (x - 160.0) * (x - 160.0) + (y - 120.0) * (y - 120.0);
            *source.GetImageAdr(x, y, 0) = d < 90.0 * 90.0 ? static_cast<float>(200 + (x + y) % 40) : 10.0f;
        }
    source.SetLevel(0, 0.0, 255.0);
    CVelImage map(-32, 360, 180, 1, 1.0, 0.0, 1, nullptr, nullptr);
    CDlgExpansion dialog;
    dialog.Set(nullptr, &map, &source);
    dialog.DoModal();
    // The modal dialog has already run and closed, so there is no window to hand back.
    return std::unique_ptr<CWnd>();
})
