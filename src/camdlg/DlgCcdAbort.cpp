/*
 * Asks how to stop an exposure and records the answer in m_bTransfer. Both stopping buttons close
 * through the same base OnOK, so the caller must read the flag to tell them apart.
 */
#include "DlgCcdAbort.h"

#include "DialogTemplates.h"
#include "Gallery.h"
#include "Resources.h"
#include "ui_4018_DlgCcdAbort.h"

AFX_REGISTER_RESOURCES("camdlg")
AFX_DIALOG_TEMPLATE(4018, Dlg4018)

namespace {
constexpr const char* kAbortSection = "DlgCcdAbort";
}

BEGIN_MESSAGE_MAP(CDlgCcdAbort, CPicDialog)
    ON_BN_CLICKED(IDC_ABO_BTN_READ, OnAboBtnRead)
END_MESSAGE_MAP()

CDlgCcdAbort::CDlgCcdAbort(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgCcdAbort::UpdateRegistry(BOOL save, const char* section)
{
    if (!section) section = kAbortSection;
    CPicDialog::UpdateRegistry(save, section);
    int transfer = m_bTransfer ? 1 : 0;
    UpdateReg(section, "Transfer", 1, transfer, CRegistry::flag, save);
    m_bTransfer = transfer ? TRUE : FALSE;
}

void CDlgCcdAbort::OnAboBtnRead()
{
    // The flag is set before the base call, so whatever runs during closing already sees the new
    // answer.
    m_bTransfer = TRUE;
    CPicDialog::OnOK();
}

void CDlgCcdAbort::OnOK()
{
    m_bTransfer = FALSE;
    CPicDialog::OnOK();
}

AFX_GALLERY_DIALOG("camdlg", CDlgCcdAbort)
