/*
 * Runs a modal dialog whose check box enables or greys its address and port controls. The public
 * members carry the three values in and out through DoDataExchange, so they are set before DoModal
 * and read after it.
 */
#include "DlgProxy.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_30101_DlgProxy.h"

AFX_DIALOG_TEMPLATE(30101, Dlg30101)

namespace {
constexpr int IDC_USE_PROXY = 31000;
constexpr int IDC_ADDRESS = 31002;
constexpr int IDC_PORT = 31004;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgProxy, CVelDialog)
    ON_BN_CLICKED(IDC_USE_PROXY, OnUseProxy)
END_MESSAGE_MAP()

CDlgProxy::CDlgProxy() : CVelDialog(IDD, nullptr) {}

BOOL CDlgProxy::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    // OnUseProxy reads the check box itself, not m_nUseProxy, so it must follow the base call,
    // where the dialog data reaches the controls.
    OnUseProxy();
    return TRUE;
}

void CDlgProxy::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_USE_PROXY, m_nUseProxy);
    DDX_Text(pDX, IDC_ADDRESS, m_strProxyAddress);
    DDX_Text(pDX, IDC_PORT, m_nProxyPort);
}

void CDlgProxy::OnUseProxy()
{
    const BOOL on = static_cast<CButton*>(GetDlgItem(IDC_USE_PROXY))->GetCheck() == 1;
    // An id in the range without a control is skipped.
    for (int id = 31001; id <= 31004; ++id)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

AFX_GALLERY_WINDOW("elemupd", CDlgProxy::IDD, CDlgProxy, AFX_GALLERY_TWO_LOOKS, []() {
    CDlgProxy dialog;
    dialog.m_nUseProxy = 1;
    dialog.m_strProxyAddress = "localhost";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
