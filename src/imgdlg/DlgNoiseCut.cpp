/*
 * Offers separate switches and thresholds for cool and hot pixels and passes them to
 * CImgFilterMisc::NoiseCut. The constructor registers the thresholds with CFilterDialog; the check
 * boxes are handled here and also decide which threshold controls are enabled. ImageProc reads
 * from the undo image and writes to m_pImage.
 */
#include "DlgNoiseCut.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgFilterMisc.h"
#include "ui_8031_DlgNoiseCut.h"

AFX_DIALOG_TEMPLATE(8031, Dlg8031)

BEGIN_MESSAGE_MAP(CDlgNoiseCut, CFilterDialog)
    ON_BN_CLICKED(1492, OnCheck)
    ON_BN_CLICKED(1493, OnCheck)
END_MESSAGE_MAP()

CDlgNoiseCut::CDlgNoiseCut(CWnd* parent) : CFilterDialog(IDD, parent)
{
    AddValue(&m_dThresholdCool, {1012, 1013, 1014, 0.0, 100.0, 1.0, 1.0, 0.0}, TRUE, false, 0, 30);
    AddValue(&m_dThresholdHot, {1332, 1333, 1334, 0.0, 100.0, 1.0, 1.0, 0.0}, TRUE, false, 0, 30);
}

void CDlgNoiseCut::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgNoiseCut";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "ThresholdCool", 10.0, m_dThresholdCool, save);
    UpdateReg(section, "ThresholdHot", 10.0, m_dThresholdHot, save);
    UpdateReg(section, "CoolPixel", 1, m_bCool, CRegistry::flag, save);
    // The hot switch is stored under "CoolHot"; another key would lose the settings users already
    // have.
    UpdateReg(section, "CoolHot", 1, m_bHot, CRegistry::flag, save);
}

void CDlgNoiseCut::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_Check(dx, 1492, m_bCool);
    DDX_Check(dx, 1493, m_bHot);
}

BOOL CDlgNoiseCut::OnInitDialog()
{
    CFilterDialog::OnInitDialog();
    // Needs the controls to exist, so it follows the base call.
    EnableControls();
    m_nBandFactor = 40;
    return TRUE;
}

void CDlgNoiseCut::EnableControls()
{
    // GetDlgItem's result is used unchecked, so the template must contain all six ids.
    for (int id : {1012, 1013, 1014}) GetDlgItem(id)->EnableWindow(m_bCool);
    for (int id : {1332, 1333, 1334}) GetDlgItem(id)->EnableWindow(m_bHot);
}

void CDlgNoiseCut::OnCheck()
{
    // The flags must be read before EnableControls uses them.
    UpdateData(TRUE);
    EnableControls();
    StartPreView();
}

BOOL CDlgNoiseCut::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    ImgApply<CImgFilterMisc>(*m_pImage, [&](CImgFilterMisc& op) {
        // Percent to fraction: the default 10.0 is passed as 0.1.
        op.NoiseCut(1.0, m_bCool, m_dThresholdCool * 0.01, m_bHot, m_dThresholdHot * 0.01, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgNoiseCut, 1)
