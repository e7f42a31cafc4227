/*
 * Collects motion, position, pixel scale, angle and flip settings for a shift; the shift itself is
 * not worked out here. The fields travel through DoDataExchange, and OK closes the dialog only
 * when both pixel scales are positive. The scales can be typed or taken from the CCD dialog behind
 * the calculate button.
 */
#include "DlgShift.h"

#include "App.h"
#include "BatchStrings.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PrcCcdInformation.h"
#include "PrcShift.h"
#include "VelMessages.h"
#include "ui_11080_DlgShift.h"

AFX_DIALOG_TEMPLATE(11080, Dlg11080)

namespace {
// Shared by all six number fields, so a change here affects them together.
constexpr UINT kNumberChars = 7;
}

BEGIN_MESSAGE_MAP(CDlgShift, CPicDialog)
    ON_BN_CLICKED(IDC_CALC, OnSftBtnCalc)
END_MESSAGE_MAP()

CDlgShift::CDlgShift(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgShift::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    // The combo boxes exchange zero-based positions, not texts, so reordering their entries
    // changes what a stored index means.
    DDX_CBIndex(dx, IDC_UNIT_TIME, m_nUnitTime);
    DDX_Double(dx, IDC_MOTION_RA, m_dMotionRa, TRUE, kNumberChars);
    DDX_CBIndex(dx, IDC_UNIT_RA, m_nUnitRa);
    DDX_Double(dx, IDC_MOTION_DC, m_dMotionDc, TRUE, kNumberChars);
    DDX_CBIndex(dx, IDC_UNIT_DC, m_nUnitDc);
    DDX_Double(dx, IDC_POS_DC, m_dPosDc, TRUE, kNumberChars);
    DDX_Double(dx, IDC_PIXEL_X, m_dPixelArcSecX, FALSE, kNumberChars);
    DDX_Double(dx, IDC_PIXEL_Y, m_dPixelArcSecY, FALSE, kNumberChars);
    DDX_Double(dx, IDC_ANGLE, m_dImageAngle, FALSE, kNumberChars);
    DDX_CBIndex(dx, IDC_FLIP, m_nImageFlip);
}

void CDlgShift::UpdateRegistry(BOOL save, const char* /*section*/) { CPicDialog::UpdateRegistry(save, "DlgShift"); }

BOOL CDlgShift::CheckValue()
{
    UpdateData(TRUE);
    if (m_dPixelArcSecX > 0.0 && m_dPixelArcSecY > 0.0) return TRUE;
    AfxMessageBox(BatchString(IDS_BATCH_PIXEL_SCALE_ZERO), MB_OK | MB_ICONEXCLAMATION);
    // Focus goes to the first scale that is not positive: X when both are 0, Y when X is 1.2 and Y
    // is 0.
    if (CWnd* edit = GetDlgItem(m_dPixelArcSecX > 0.0 ? IDC_PIXEL_Y : IDC_PIXEL_X)) edit->SetFocus();
    return FALSE;
}

void CDlgShift::OnOK()
{
    if (!CheckValue()) return;
    EndDialog(IDOK);
}

void CDlgShift::OnSftBtnCalc()
{
    // Reads all the fields first; otherwise the UpdateData(FALSE) below would overwrite unsaved
    // typing with old member values. Cancelling the CCD dialog leaves the scales as they were.
    UpdateData(TRUE);
    CPrcCcdInformation ccd;
    if (ccd.Dialog() != IDOK) return;
    m_dPixelArcSecX = ccd.m_dPixelScaleX;
    m_dPixelArcSecY = ccd.m_dPixelScaleY;
    UpdateData(FALSE);
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CHART_ANGLEOFFIELD, 0, 0);
}

// Shown as the batch composite opens it, filled with the stored comet settings.
AFX_GALLERY_WINDOW("batchdlg", CDlgShift::IDD, CDlgShift, AFX_GALLERY_ONE_LOOK, []() {
    // CPrcShift brings up the dialog itself, so the gallery gets an empty pointer and has no
    // window to own.
    CPrcShift shift;
    shift.Dialog();
    return std::unique_ptr<CWnd>();
})
