/*
 * Keeps a progress bar and its stop button responsive while the owner's loop runs: each SetPos
 * call moves the bar, pumps the waiting messages and hands back the go-on flag, which OnStop
 * clears.
 */
#include "DlgProgress.h"

#include "Busy.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Resources.h"
#include "ui_13000_DlgProgress.h"

AFX_DIALOG_TEMPLATE(13000, Dlg13000)

namespace {
constexpr int IDC_BAR = 1001, IDC_STOP = 1032;
}

BEGIN_MESSAGE_MAP(CDlgProgress, CVelDialog)
    ON_BN_CLICKED(IDC_STOP, OnStop)
END_MESSAGE_MAP()

CDlgProgress::CDlgProgress(UINT title, CWnd* parent) : CVelDialog(IDD, parent), m_nTitle(title) {}

BOOL CDlgProgress::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    SetWindowText(AfxLoadString(m_nTitle));
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_BAR))->SetRange32(0, 100);
    // The flag is 0 until this point, so SetPos can answer 1 only once the dialog has been
    // initialised.
    m_nGoOn = 1;
    return TRUE;
}

int CDlgProgress::SetPos(int percent)
{
    if (CProgressCtrl* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_BAR))) bar->SetPos(percent);
    AfxPumpMessages();  // the stop button's click arrives here
    // Read after the pump, so a click handled during this very call already gives 0.
    return m_nGoOn;
}

void CDlgProgress::OnStop() { m_nGoOn = 0; }

AFX_GALLERY_WINDOW("soldlg", CDlgProgress::IDD, CDlgProgress, AFX_GALLERY_TWO_LOOKS, []() {
    auto dialog = std::make_unique<CDlgProgress>(13518, nullptr);
    dialog->Create(static_cast<CCorVel*>(nullptr));
    dialog->SetPos(40);
    dialog->ShowWindow(SW_SHOW);
    return std::unique_ptr<CWnd>(std::move(dialog));
})
