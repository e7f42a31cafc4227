/*
 * Asks for a title and lets OK close the dialog only once CheckValue accepts it. The caller sets
 * m_strCaption, if wanted, before the dialog opens and reads m_strTitle afterwards.
 */
#include "DlgBcpNewImage.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "ui_11083_DlgBcpNewImage.h"

AFX_DIALOG_TEMPLATE(11083, Dlg11083)

namespace {
constexpr UINT IDS_TITLE_IN_USE = 7100;  // the image dialog framework's "タイトルが重複しています"
}

CDlgBcpNewImage::CDlgBcpNewImage(CWnd* parent) : CPicDialog(IDD, parent) {}
// For a dialog that reuses this logic with another template, which needs an IDC_TITLE control for
// the data exchange.
CDlgBcpNewImage::CDlgBcpNewImage(UINT templateId, CWnd* parent) : CPicDialog(templateId, parent) {}

void CDlgBcpNewImage::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_TITLE, m_strTitle);
}

void CDlgBcpNewImage::UpdateRegistry(BOOL save, const char* /*section*/)
{
    CPicDialog::UpdateRegistry(save, "DlgBcpNewImage");
}

BOOL CDlgBcpNewImage::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
    return TRUE;
}

BOOL CDlgBcpNewImage::CheckValue()
{
    UpdateData(TRUE);
    // Trimming comes first, so a title of blanks alone counts as empty and " M31 " is compared and
    // returned as "M31". Empty and duplicate titles get the same message.
    m_strTitle.Trim();
    if (!m_strTitle.IsEmpty() && CPicDoc::IsUniqueTitle(m_strTitle)) return TRUE;
    AfxMessageBox(IDS_TITLE_IN_USE, MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* edit = GetDlgItem(IDC_TITLE)) edit->SetFocus();
    return FALSE;
}

void CDlgBcpNewImage::OnOK()
{
    if (CheckValue()) EndDialog(IDOK);
}

AFX_GALLERY_DIALOG("batchdlg", CDlgBcpNewImage)
