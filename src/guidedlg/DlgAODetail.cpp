/*
 * Edits the AO settings held in the members and tries the mirror while the dialog is open.
 * m_Fields ties the number fields to members, so Write and Read move them all at once, while the
 * track box is a list handled apart. The mirror buttons send a position to the controller with
 * CcdSetAOTilt, where a period of 0 means no repeated move. OK and Cancel both stop a running test
 * before the dialog closes.
 */
#include "DlgAODetail.h"

#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "GuideDlgStrings.h"
#include "Resources.h"
#include "ui_1778_DlgAODetail.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1778, Dlg1778)

namespace {
// The mirror position runs from 0 to 4095 on each axis, with 2048 as its middle.
constexpr int kMirrorCentre = 2048;
constexpr int kMirrorMax = 4095;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgAODetail, CPicDialog)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, CDlgAODetail::IDC_TEST_X, CDlgAODetail::IDC_TEST_PERIOD_SPIN, OnSpin)
    ON_BN_CLICKED(IDC_XY_SET, OnXYSet)
    ON_BN_CLICKED(IDC_MIRROR_CENTRE, OnMirrorCentre)
    ON_BN_CLICKED(IDC_TEST, OnTest)
END_MESSAGE_MAP()

CDlgAODetail::CDlgAODetail(CCat* cat, CWnd* parent) : CPicDialog(IDD, parent), m_pCat(cat)
{
    m_Fields.Add(IDC_AGGRESSIVE, IDC_AGGRESSIVE_SPIN, &m_dAggressiveness, 0.0, 1.0, 0.1, "%.1f");
    m_Fields.Add(IDC_SLEWRATE, IDC_SLEWRATE_SPIN, &m_nSlewRate, 0, 1000);
    m_Fields.Add(IDC_RELAY_THRESHOLD, IDC_RELAY_THRESHOLD_SPIN, &m_nRelayThreshold, 0, 100);
    m_Fields.Add(IDC_CALIB_TIME, IDC_CALIB_TIME_SPIN, &m_dCalibTime, 0.1, 600.0, 0.1, "%.1f", CGuideField::BySpin);
    m_Fields.Add(IDC_CALIB_TILT, IDC_CALIB_TILT_SPIN, &m_nCalibTilt, 0, 100);
    m_Fields.Add(IDC_TEST_X, IDC_TEST_X_SPIN, &m_nTestX, 0, kMirrorMax);
    m_Fields.Add(IDC_TEST_Y, IDC_TEST_Y_SPIN, &m_nTestY, 0, kMirrorMax);
    m_Fields.Add(IDC_TEST_PERIOD, IDC_TEST_PERIOD_SPIN, &m_dTestPeriod, 0.1, 10.0, 0.1, "%.1f");
}

BOOL CDlgAODetail::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TRACKBOX))) {
        combo->ResetContent();
        // The three string ids follow one another, so the list index is the value of m_nTrackBox.
        // The value -1 leaves the list without a selection.
        for (UINT id = IDS_GUIDEDLG_TRACKBOX_4; id < IDS_GUIDEDLG_TRACKBOX_4 + 3; ++id)
            combo->AddString(GuideDlgString(id));
        combo->SetCurSel(m_nTrackBox);
    }
    m_bTesting = FALSE;
    m_Fields.Write(this);
    UpdateControls();
    return TRUE;
}

BOOL CDlgAODetail::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE && m_Fields.Typed(this, LOWORD(wParam))) return TRUE;
    if (HIWORD(wParam) == EN_KILLFOCUS && m_Fields.Left(this, LOWORD(wParam))) return TRUE;
    return CPicDialog::OnCommand(wParam, lParam);
}

// The result 1 keeps the up-down control from moving its own position; m_Fields steps the bound
// value instead.
void CDlgAODetail::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    m_Fields.Spun(this, static_cast<UINT>(header->idFrom), reinterpret_cast<NMUPDOWN*>(header)->iDelta);
}

void CDlgAODetail::ReadFields()
{
    m_Fields.Read(this);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TRACKBOX))) m_nTrackBox = combo->GetCurSel();
}

void CDlgAODetail::OnXYSet()
{
    ReadFields();
    if (m_pCat) m_pCat->CcdSetAOTilt(m_nTestX, m_nTestY, 0);
}

void CDlgAODetail::OnMirrorCentre()
{
    m_nTestX = m_nTestY = kMirrorCentre;
    m_Fields.Write(this);
    if (m_pCat) m_pCat->CcdSetAOTilt(kMirrorCentre, kMirrorCentre, 0);
}

// Turns the test on or off. The flag changes first because the period depends on it: 1.5 s is sent
// as 1500 ms at the start, and 0 is sent at the end.
void CDlgAODetail::OnTest()
{
    ReadFields();
    m_bTesting = !m_bTesting;
    if (m_pCat) {
        const UINT period = m_bTesting ? static_cast<UINT>(m_dTestPeriod * 1000.0) : 0;
        m_pCat->CcdSetAOTilt(m_nTestX, m_nTestY, period);
    }
    UpdateControls();
}

void CDlgAODetail::StopTest()
{
    // OnTest is a toggle, so calling it with no test running would start one.
    if (m_bTesting) OnTest();
}

void CDlgAODetail::UpdateControls()
{
    SetDlgItemText(IDC_TEST, GuideDlgString(m_bTesting ? IDS_GUIDEDLG_TEST_END : IDS_GUIDEDLG_TEST_START));
    const BOOL idle = !m_bTesting;
    for (UINT id : {IDC_TEST_X, IDC_TEST_Y, IDC_TEST_PERIOD}) m_Fields.Enable(this, id, idle);
    // A single position or the centre would disturb a running repeated move, so both buttons wait
    // for its end.
    for (UINT id : {IDC_XY_SET, IDC_MIRROR_CENTRE})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(idle);
}

void CDlgAODetail::OnOK()
{
    StopTest();
    ReadFields();
    CPicDialog::OnOK();
}

void CDlgAODetail::OnCancel()
{
    StopTest();
    CDialog::OnCancel();
}

AFX_GALLERY_WINDOW("guidedlg", CDlgAODetail::IDD, CDlgAODetail, AFX_GALLERY_ONE_LOOK, []() {
    CDlgAODetail dialog;
    dialog.m_dAggressiveness = 0.8;
    dialog.m_nSlewRate = 100;
    dialog.m_nRelayThreshold = 80;
    dialog.m_dCalibTime = 1.0;
    dialog.m_nCalibTilt = 80;
    dialog.m_nTrackBox = 1;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
