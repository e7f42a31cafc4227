/*
 * Shifts the red, green and blue planes by separate amounts. The constructor ties each value to
 * its edit, spin and trackbar, the base class follows the changes, and ImageProc passes all three
 * values to the operation at once.
 */
#include "DlgColorBalance.h"

#include "DialogTemplates.h"
#include "ImgColorBalance.h"
#include "ImgDlgGallery.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_8018_DlgColorBalance.h"

AFX_DIALOG_TEMPLATE(8018, Dlg8018)

namespace {

constexpr UINT kBalanceChars = 7;
const CTrackedValue kRed{1141, 1142, 1143, -100.0, 100.0, 1.0, 1.0, 100.0};
// The trackbar's id comes before the edit's here, unlike for red and blue, so the ids can't be
// derived by counting up.
const CTrackedValue kGreen{1145, 1146, 1144, -100.0, 100.0, 1.0, 1.0, 100.0};
const CTrackedValue kBlue{1147, 1148, 1149, -100.0, 100.0, 1.0, 1.0, 100.0};

}  // namespace

CDlgColorBalance::CDlgColorBalance(CWnd* parent) : CPicValueDialog(IDD, parent)
{
    AddValue(kRed, &m_dRed, TRUE);
    AddValue(kGreen, &m_dGreen, TRUE);
    AddValue(kBlue, &m_dBlue, TRUE);
}

void CDlgColorBalance::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, "DlgColorBalance");
}

void CDlgColorBalance::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Double(dx, kRed.editId, m_dRed, TRUE, kBalanceChars);
    DDX_Double(dx, kGreen.editId, m_dGreen, TRUE, kBalanceChars);
    DDX_Double(dx, kBlue.editId, m_dBlue, TRUE, kBalanceChars);
}

BOOL CDlgColorBalance::OnInitDialog()
{
    CPicValueDialog::OnInitDialog();
    // Zeros replace whatever the base opening left, and the trackbars then stand at their middle,
    // 0 + 100 = 100.
    m_dRed = m_dGreen = m_dBlue = 0.0;
    InitTrackbars(0, 200, 100);
    WriteControls();
    m_nBandFactor = 100;
    return TRUE;
}

BOOL CDlgColorBalance::ImageProc(CRect* rect, BOOL final)
{
    ImgApply<CImgColorBalance>(*m_pImage, [&](CImgColorBalance& op) {
        op.Do(m_dRed, m_dGreen, m_dBlue, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgColorBalance, 3)
