#include "DlgAutoLevel.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "ImgDlgGallery.h"
#include "ImgDlgValues.h"
#include "NumericDDX.h"
#include "PrcAutoLevel.h"
#include "VelImage.h"
#include "ui_2130_DlgAutoLevel.h"

AFX_DIALOG_TEMPLATE(2130, Dlg2130)

namespace {

constexpr int kLowerId = 1161;
constexpr int kLowerSpinId = 1162;
constexpr int kUpperId = 1163;
constexpr int kUpperSpinId = 1164;
constexpr int kPerPlaneId = 1392;
constexpr int kApplyId = 1469;
constexpr UINT kAutoLevelChars = 7;
constexpr double kStep = 0.1;
constexpr double kLowest = 0.1;
constexpr double kLowerMax = 3.0;
constexpr double kUpperMax = 100.0;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAutoLevel, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, kLowerSpinId, OnSpinLower)
    ON_NOTIFY(UDN_DELTAPOS, kUpperSpinId, OnSpinUpper)
    ON_BN_CLICKED(kApplyId, OnApply)
END_MESSAGE_MAP()

CDlgAutoLevel::CDlgAutoLevel(CWnd* parent) : CPicDialog(IDD, parent) {}

// Only the placement: the limits and the choice are the automatic-level tool's own settings.
void CDlgAutoLevel::UpdateRegistry(BOOL save, const char*) { CPicDialog::UpdateRegistry(save, "DlgAutoLevel"); }

void CDlgAutoLevel::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, kLowerId, m_dLower, FALSE, kAutoLevelChars);
    DDX_Double(dx, kUpperId, m_dUpper, FALSE, kAutoLevelChars);
    DDX_Radio(dx, kPerPlaneId, m_nColor);
}

BOOL CDlgAutoLevel::OnInitDialog()
{
    // The dialog base's opening would add the document to the caption and load settings this dialog
    // does not keep.
    CDialog::OnInitDialog();
    UpdateRegistry(FALSE, nullptr);
    int perPlane = 0;
    CPrcAutoLevel::ReadReg(&m_dLower, &m_dUpper, &perPlane);
    m_nColor = perPlane ? 0 : 1;
    m_bApplied = 0;
    if (m_pImage)
        for (int p = 0; p < m_pImage->GetPlanes() && p < 3; ++p) {
            m_dLevelMin[p] = m_pImage->GetLevelMin(p);
            m_dLevelMax[p] = m_pImage->GetLevelMax(p);
        }
    UpdateData(FALSE);
    return TRUE;
}

void CDlgAutoLevel::OnSpinLower(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dLower = SpinValue(m_dLower, reinterpret_cast<NMUPDOWN*>(header)->iDelta, kStep, kLowest, kLowerMax);
    UpdateData(FALSE);
    *result = 0;
}

void CDlgAutoLevel::OnSpinUpper(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dUpper = SpinValue(m_dUpper, reinterpret_cast<NMUPDOWN*>(header)->iDelta, kStep, kLowest, kUpperMax);
    UpdateData(FALSE);
    *result = 0;
}

void CDlgAutoLevel::OnApply()
{
    UpdateData(TRUE);
    CPrcAutoLevel::WriteReg(m_dLower, m_dUpper, m_nColor == 0);
    if (!m_pImage || m_pImage->IsEmpty()) return;
    m_bApplied = 1;
    ImgApply<CPrcAutoLevel>(*m_pImage, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr);
}

void CDlgAutoLevel::OnOK()
{
    UpdateData(TRUE);
    CPrcAutoLevel::WriteReg(m_dLower, m_dUpper, m_nColor == 0);
    EndDialog(IDOK);
}

void CDlgAutoLevel::OnCancel()
{
    // The button changed only the display levels: those from before the dialog come back here, so the
    // image is as it was whether or not the caller keeps an undo copy.
    if (m_bApplied && m_pImage && !m_pImage->IsEmpty()) {
        for (int p = 0; p < m_pImage->GetPlanes() && p < 3; ++p) m_pImage->SetLevel(p, m_dLevelMin[p], m_dLevelMax[p]);
        if (m_pDoc) m_pDoc->UpdateAllViews(nullptr);
    }
    EndDialog(IDCANCEL);
}

IMGDLG_GALLERY(CDlgAutoLevel, 3)
