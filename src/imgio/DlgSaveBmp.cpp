/*
 * Offers 8 or 24 bits and holds the choice in m_nBitsPixel, which changes only on OK.
 */
#include "DlgSaveBmp.h"

#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_3005_DlgSaveBmp.h"

AFX_DIALOG_TEMPLATE(3005, Dlg3005)
AFX_GALLERY_DIALOG("imgio", CDlgSaveBmp)

namespace {
constexpr int IDC_RADIO_8 = 1017;
constexpr int IDC_RADIO_24 = 1018;
}  // namespace

CDlgSaveBmp::CDlgSaveBmp() : CIoPlacedDialog(IDD, "DlgSaveBmp") {}

BOOL CDlgSaveBmp::OnInitDialog()
{
    CIoPlacedDialog::OnInitDialog();
    // Any value other than 8 is shown as 24.
    CheckRadioButton(IDC_RADIO_8, IDC_RADIO_24, m_nBitsPixel == 8 ? IDC_RADIO_8 : IDC_RADIO_24);
    return TRUE;
}

void CDlgSaveBmp::OnOK()
{
    m_nBitsPixel = IsDlgButtonChecked(IDC_RADIO_8) ? 8 : 24;
    EndDialog(IDOK);
}
