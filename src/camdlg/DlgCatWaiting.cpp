/*
 * Loads three waits and a confirmation flag from the controller, lets them be typed or stepped,
 * and hands them back on OK. Values travel through the public members: ReadControls copies every
 * control into them and WriteControls copies them out again. Both raise m_nQuiet meanwhile,
 * because setting an edit's text raises a change notification that would re-enter ClampTyped. All
 * three edits share ClampTyped and all three spin buttons share Step, each passing its own member
 * by reference.
 */
#include "DlgCatWaiting.h"

#include <algorithm>

#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "ui_21236_DlgCatWaiting.h"

AFX_DIALOG_TEMPLATE(21236, Dlg21236)

namespace {
constexpr UINT kWaitChars = 6;
constexpr const char* kWaitFormat = "%.1f";
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCatWaiting, CDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_WTG_SPN_AG, OnDeltaposWtgSpnAg)
    ON_NOTIFY(UDN_DELTAPOS, IDC_WTG_SPN_FILTER, OnDeltaposWtgSpnFilter)
    ON_NOTIFY(UDN_DELTAPOS, IDC_WTG_SPN_GOTO, OnDeltaposWtgSpnGoto)
    ON_EN_CHANGE(IDC_WTG_EDT_AG, OnChangeEdtWtgSpnAg)
    ON_EN_CHANGE(IDC_WTG_EDT_FILTER, OnChangeEdtWtgSpnFilter)
    ON_EN_CHANGE(IDC_WTG_EDT_GOTO, OnChangeEdtWtgSpnGoto)
    ON_BN_CLICKED(IDC_WTG_CHK_MSGBOX, OnWtgChkMsgBox)
END_MESSAGE_MAP()

CDlgCatWaiting::CDlgCatWaiting(CCat* cat, CWnd* parent) : CDialog(IDD, parent), m_pCat(cat) {}

void CDlgCatWaiting::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_DoubleFmt(dx, IDC_WTG_EDT_AG, m_dAutoGuideSteady, kWaitFormat, kWaitChars);
    DDX_DoubleFmt(dx, IDC_WTG_EDT_FILTER, m_dFilterWait, kWaitFormat, kWaitChars);
    DDX_DoubleFmt(dx, IDC_WTG_EDT_GOTO, m_dGotoWait, kWaitFormat, kWaitChars);
    DDX_Check(dx, IDC_WTG_CHK_MSGBOX, m_bShowMsgBox);
}

void CDlgCatWaiting::ReadControls()
{
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
}

void CDlgCatWaiting::WriteControls()
{
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

// The members are filled before the base call, whose initial data exchange puts them into the
// controls. Without a controller the members' defaults are shown.
BOOL CDlgCatWaiting::OnInitDialog()
{
    if (m_pCat) {
        m_dAutoGuideSteady = m_pCat->GetWaitingAutoGuideSteady();
        m_dFilterWait = m_pCat->GetFilterWaitSec();
        m_dGotoWait = m_pCat->GetGotoWaitSec();  // whole seconds of the controller's fraction of a day
        m_bShowMsgBox = m_pCat->GetShowMsgBox() ? 1 : 0;
    }
    ++m_nQuiet;
    CDialog::OnInitDialog();
    --m_nQuiet;
    return TRUE;
}

// Reading first picks up text typed since the last exchange, so the step starts from what is
// visible. A delta of zero or less counts up: 10.5 becomes 11.5, while 0.4 stepped down stops at
// 0. The result of 1 refuses the spin control's own position change.
void CDlgCatWaiting::Step(double& value, NMHDR* header, LRESULT* result)
{
    ReadControls();
    value += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    value = std::clamp(value, 0.0, kMaxWait);
    WriteControls();
    *result = 1;
}

void CDlgCatWaiting::OnDeltaposWtgSpnAg(NMHDR* header, LRESULT* result) { Step(m_dAutoGuideSteady, header, result); }
void CDlgCatWaiting::OnDeltaposWtgSpnFilter(NMHDR* header, LRESULT* result) { Step(m_dFilterWait, header, result); }
void CDlgCatWaiting::OnDeltaposWtgSpnGoto(NMHDR* header, LRESULT* result) { Step(m_dGotoWait, header, result); }

// The reference names a member that ReadControls refreshes, so the range test must follow the
// read. Typing 5000 puts 3600.0 back. Rewriting a value in range would reformat it under the
// user's typing, for example "2" into "2.0".
void CDlgCatWaiting::ClampTyped(double& value)
{
    if (m_nQuiet) return;
    ReadControls();
    if (value >= 0.0 && value <= kMaxWait) return;  // a value in range stays as typed
    value = std::clamp(value, 0.0, kMaxWait);
    WriteControls();
}

void CDlgCatWaiting::OnChangeEdtWtgSpnAg() { ClampTyped(m_dAutoGuideSteady); }
void CDlgCatWaiting::OnChangeEdtWtgSpnFilter() { ClampTyped(m_dFilterWait); }
void CDlgCatWaiting::OnChangeEdtWtgSpnGoto() { ClampTyped(m_dGotoWait); }

void CDlgCatWaiting::OnWtgChkMsgBox() { ReadControls(); }

void CDlgCatWaiting::OnOK()
{
    ReadControls();
    if (m_pCat) {
        m_pCat->SetWaitingAutoGuideSteady(m_dAutoGuideSteady);
        // The cast drops the fraction, so 2.7 is handed over as 2 seconds.
        m_pCat->SetFilterWaitSec(static_cast<int>(m_dFilterWait));
        m_pCat->SetGotoWaitSec(static_cast<int>(m_dGotoWait));
        m_pCat->SetShowMsgBox(m_bShowMsgBox);
    }
    EndDialog(IDOK);
}

AFX_GALLERY_WINDOW("camdlg", CDlgCatWaiting::IDD, CDlgCatWaiting, AFX_GALLERY_ONE_LOOK, []() {
    CCat cat(nullptr);  // not started: its default times
    CDlgCatWaiting dialog(&cat);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
