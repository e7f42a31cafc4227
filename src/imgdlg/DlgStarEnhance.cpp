/*
 * Puts two tracked numbers and a three-way range choice in front of the star enhancement filter.
 * The base dialog handles the edits and sliders, OnChoice reads the range buttons, and ImageProc
 * converts the settings to the filter's terms.
 */
#include "DlgStarEnhance.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgFilterSpecial.h"
#include "ui_8081_DlgStarEnhance.h"

AFX_DIALOG_TEMPLATE(8081, Dlg8081)

BEGIN_MESSAGE_MAP(CDlgStarEnhance, CFilterDialog)
    ON_BN_CLICKED(1576, OnChoice)
    ON_BN_CLICKED(1577, OnChoice)
    ON_BN_CLICKED(1578, OnChoice)
END_MESSAGE_MAP()

CDlgStarEnhance::CDlgStarEnhance(CWnd* parent) : CFilterDialog(IDD, parent)
{
    AddValue(&m_dMag, {1573, 1574, 1575, 0.0, 3.0, 0.1, 10.0, 0.0}, FALSE, false, 0, 30);
    AddValue(&m_dThreshold, {1579, 1580, 1581, 0.0, 100.0, 1.0, 1.0, 0.0}, FALSE, false, 0, 100);
}

void CDlgStarEnhance::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgStarEnhanceFilter";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "R", 0, m_nRange, CRegistry::integer, save);
    UpdateReg(section, "Threshold", 1.0, m_dThreshold, save);
    UpdateReg(section, "Mag", 1.0, m_dMag, save);
}

void CDlgStarEnhance::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_Radio(dx, 1576, m_nRange);
}

BOOL CDlgStarEnhance::OnInitDialog()
{
    CFilterDialog::OnInitDialog();
    // The preview amount is fixed here, whatever the range, before the first paint starts the
    // first preview.
    m_nBandFactor = 10;
    return TRUE;
}

BOOL CDlgStarEnhance::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    ImgApply<CImgFilterSpecial>(*m_pImage, [&](CImgFilterSpecial& op) {
        // The radio index 0 to 2 becomes the filter's 1 to 3, and percent becomes a fraction: 25
        // gives 0.25.
        op.StarEnhanceFilter(m_nRange + 1, m_dMag, m_dThreshold * 0.01, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgStarEnhance, 3)
