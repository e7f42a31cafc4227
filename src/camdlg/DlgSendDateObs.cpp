/*
 * Edits a signed hour offset as a sign choice and a magnitude. OnInitDialog splits the caller's
 * value, and OnOK joins the two again, so m_nHour is signed only before the dialog opens and after
 * it is accepted.
 */
#include "DlgSendDateObs.h"

#include <algorithm>

#include "CamDlgStrings.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "ui_4020_DlgSendDateObs.h"

AFX_DIALOG_TEMPLATE(4020, Dlg4020)

namespace {
constexpr int kSpinMaxHours = 3;  // the spin stays within 0..3; a typed value is taken as it is
}

BEGIN_MESSAGE_MAP(CDlgSendDateObs, CDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_HOUR_SPIN, OnDeltaposHour)
END_MESSAGE_MAP()

CDlgSendDateObs::CDlgSendDateObs(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgSendDateObs::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_PLUS, m_nSign);
    DDX_Text(dx, IDC_HOUR, m_nHour);
}

BOOL CDlgSendDateObs::OnInitDialog()
{
    // The split must come before the base call, which sends the members to the controls: -2
    // becomes 2 with sign 1.
    if (m_nHour < 0) {
        m_nHour = -m_nHour;
        m_nSign = 1;
    } else {
        m_nSign = 0;
    }
    CDialog::OnInitDialog();
    return TRUE;
}

void CDlgSendDateObs::OnDeltaposHour(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_nHour += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    // A typed 7 followed by an upward step becomes 8 and is then held to 3.
    m_nHour = std::clamp(m_nHour, 0, kSpinMaxHours);
    UpdateData(FALSE);
    *result = 1;
}

void CDlgSendDateObs::OnOK()
{
    // Text that cannot be read as a number keeps the dialog open.
    if (!UpdateData(TRUE)) return;
    if (m_nHour != 0) AfxMessageBox(CamDlgString(IDS_CAMDLG_SEND_DATE_WARNING), MB_OK | MB_ICONEXCLAMATION);
    if (m_nSign == 1) m_nHour = -m_nHour;
    EndDialog(IDOK);
}

AFX_GALLERY_DIALOG("camdlg", CDlgSendDateObs)
