/*
 * Collects a radius, a threshold and a mask choice and runs the nebular smoother of
 * CImgFilterSpecial with them. The constructor registers the two numbers with CFilterDialog, while
 * the mask goes through the radio group here. ImageProc converts the settings and filters from the
 * undo image into m_pImage.
 */
#include "DlgNebularSmooth.h"

#include <algorithm>

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgFilterSpecial.h"
#include "ui_8082_DlgNebularSmooth.h"

AFX_DIALOG_TEMPLATE(8082, Dlg8082)

BEGIN_MESSAGE_MAP(CDlgNebularSmooth, CFilterDialog)
    ON_BN_CLICKED(1034, OnChoice)
    ON_BN_CLICKED(1035, OnChoice)
    ON_BN_CLICKED(1036, OnChoice)
    ON_BN_CLICKED(1037, OnChoice)
END_MESSAGE_MAP()

CDlgNebularSmooth::CDlgNebularSmooth(CWnd* parent) : CFilterDialog(IDD, parent)
{
    // The limits times the factor 10 give the whole-number range at the end: 0.1 and 5.0 become 1
    // and 50. Change them together.
    AddValue(&m_dRadius, {1582, 1583, 1584, 0.1, 5.0, 0.1, 10.0, 0.0}, FALSE, true, 1, 50);
    AddValue(&m_dThreshold, {1588, 1589, 1590, 0.0, 100.0, 1.0, 1.0, 0.0}, FALSE, true, 0, 100);
}

void CDlgNebularSmooth::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgNebularSmooth";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "R", 1.0, m_dRadius, save);
    UpdateReg(section, "Threshold", 1.0, m_dThreshold, save);
    UpdateReg(section, "Mask", 1, m_nMask, CRegistry::integer, save);
}

void CDlgNebularSmooth::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_Radio(dx, 1034, m_nMask);
}

BOOL CDlgNebularSmooth::OnInitDialog()
{
    CFilterDialog::OnInitDialog();
    m_nBandFactor = 10;
    return TRUE;
}

BOOL CDlgNebularSmooth::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    const double masks[] = {0.0, 1.0, 1.5, 2.0};
    // The index may come from the registry, or be -1 when no radio button is set, so it is
    // clamped: -1 gives 0.0 and 7 gives 2.0.
    const double mask = masks[std::clamp(m_nMask, 0, 3)];
    ImgApply<CImgFilterSpecial>(*m_pImage, [&](CImgFilterSpecial& op) {
        // The threshold is kept in percent and passed as a fraction, 1.0 as 0.01.
        op.NebularSmootherFilter(m_dRadius, m_dThreshold * 0.01, mask, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgNebularSmooth, 1)
