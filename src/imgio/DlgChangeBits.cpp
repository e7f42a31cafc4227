#include "DlgChangeBits.h"

#include "App.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_3011_DlgChangeBits.h"

AFX_DIALOG_TEMPLATE(3011, Dlg3011)
AFX_GALLERY_DIALOG("imgio", CDlgChangeBits)

CDlgChangeBits::CDlgChangeBits() : CDialog(IDD, nullptr) {}

BOOL CDlgChangeBits::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(AfxGetAppName());  // a question of the program's, titled as its message boxes are
    return TRUE;
}

void CDlgChangeBits::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, 1048, m_nAnswer);
}
