/*
 * Runs the chosen Laplacian pattern over the image, relying on CFilterDialog for the radio handler
 * OnChoice and the rest of the dialog's behaviour.
 */
#include "DlgLaplacian.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgFilter.h"
#include "ui_8034_DlgLaplacian.h"

AFX_DIALOG_TEMPLATE(8034, Dlg8034)

BEGIN_MESSAGE_MAP(CDlgLaplacian, CFilterDialog)
    ON_BN_CLICKED(1377, OnChoice)
    ON_BN_CLICKED(1378, OnChoice)
    ON_BN_CLICKED(1379, OnChoice)
END_MESSAGE_MAP()

CDlgLaplacian::CDlgLaplacian(CWnd* parent) : CFilterDialog(IDD, parent) {}

void CDlgLaplacian::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgLaplacian";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "PreView", 1, m_bPreview, CRegistry::flag, save);
    // The key is spelled "Patern"; a different spelling would no longer find the stored choice.
    UpdateReg(section, "Patern", 0, m_nPattern, CRegistry::integer, save);
}

void CDlgLaplacian::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    // 1377 is the first button of the group, so 1377, 1378 and 1379 give 0, 1 and 2.
    DDX_Radio(dx, 1377, m_nPattern);
}

BOOL CDlgLaplacian::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    // The outcome of the filter is not looked at: TRUE means only that both images were present.
    ImgApply<CImgFilter>(*m_pImage, [&](CImgFilter& op) { op.LaplacianFilter(m_nPattern, m_pUndo, rect, final); });
    return TRUE;
}

IMGDLG_GALLERY(CDlgLaplacian, 1)
