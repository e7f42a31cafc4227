/*
 * Sets the scale, strength and centre of a rotational gradation and runs CImgRttnGrdtn with them
 * from the undo image into m_pImage. Scale and strength are registered with CFilterDialog, while
 * the centre is edited here, by typing or with the direction button. Show writes the values to the
 * controls, and m_bWriting keeps OnChangeCentre from reacting to that.
 */
#include "DlgRotationalGradation.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgDlgValues.h"
#include "ImgRttnGrdtn.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "ui_8084_DlgRotationalGradation.h"

AFX_DIALOG_TEMPLATE(8084, Dlg8084)

BEGIN_MESSAGE_MAP(CDlgRotationalGradation, CFilterDialog)
    ON_EN_CHANGE(1805, OnChangeCentre)
    ON_EN_CHANGE(1806, OnChangeCentre)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

CDlgRotationalGradation::CDlgRotationalGradation(CWnd* parent) : CFilterDialog(IDD, parent)
{
    // The limit times the factor gives the last argument: 5.0 by 20 is 100, and below 3.0 by 10 is
    // 30.
    AddValue(&m_dScale, {1800, 1801, 1807, 0.0, 5.0, 0.05, 20.0, 0.0}, TRUE, false, 0, 100);
    AddValue(&m_dMag, {1802, 1803, 1808, 0.0, 3.0, 0.1, 10.0, 0.0}, TRUE, false, 0, 30);
}

void CDlgRotationalGradation::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgRotationalGradation";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Scale", 0.0, m_dScale, save);
    UpdateReg(section, "Mag", 2.0, m_dMag, save);
    UpdateReg(section, "Cx", 0.0, m_dCx, save);
    UpdateReg(section, "Cy", 0.0, m_dCy, save);
}

void CDlgRotationalGradation::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_Double(dx, 1805, m_dCx, TRUE, 7);
    DDX_Double(dx, 1806, m_dCy, TRUE, 7);
}

BOOL CDlgRotationalGradation::OnInitDialog()
{
    // The centre of the image replaces the stored one.
    if (m_pImage) {
        // Whole-number division: a width of 101 gives 50.
        m_dCx = m_pImage->GetWidth() / 2;
        m_dCy = m_pImage->GetHeight() / 2;
    }
    CFilterDialog::OnInitDialog();
    if (m_pImage) {
        // Set again because loading the settings during the base call would bring back the stored
        // Cx and Cy; Show then displays the result.
        m_dCx = m_pImage->GetWidth() / 2;
        m_dCy = m_pImage->GetHeight() / 2;
        Show();
    }
    m_nBandFactor = 40;
    return TRUE;
}

void CDlgRotationalGradation::OnChangeCentre()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    StartPreView();
}

LRESULT CDlgRotationalGradation::OnDirection(WPARAM wParam, LPARAM)
{
    // Keeps a typed centre as the starting point of the move.
    UpdateData(TRUE);
    MoveByDirection(static_cast<int>(LOWORD(wParam)), ModifierStep(), m_dCx, m_dCy);
    Show();
    StartPreView();
    return 0;
}

BOOL CDlgRotationalGradation::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    ImgApply<CImgRttnGrdtn>(*m_pImage, [&](CImgRttnGrdtn& op) {
        // The strength is reversed: 0 to 3 becomes 3.1 to 0.1, so the filter never gets zero. The
        // registry default 2.0 is passed as 1.1.
        op.Do(m_dScale, 3.1 - m_dMag, m_dCx, m_dCy, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgRotationalGradation, 1)
