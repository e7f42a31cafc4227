/*
 * Lets the user choose a data type and a bit count, which m_nBitsPixel holds as one number whose
 * sign tells reals from integers. OnInitDialog splits that number over the two radio groups, and
 * each click runs ApplyDataType to keep the pair valid. OnOK checks the pair once more and joins
 * it again, so the member changes only on OK.
 */
#include "DlgSaveFits.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgioStrings.h"
#include "ui_3002_DlgSaveFits.h"

AFX_DIALOG_TEMPLATE(3002, Dlg3002)
AFX_GALLERY_DIALOG("imgio", CDlgSaveFits)

namespace {
constexpr int IDC_FITS_RADIO_8 = 1010;
constexpr int IDC_FITS_RADIO_16 = 1011;
constexpr int IDC_FITS_RADIO_32 = 1012;
constexpr int IDC_FITS_RADIO_INTEGER = 1013;
constexpr int IDC_FITS_RADIO_REAL = 1014;
constexpr int IDC_FITS_RADIO_64 = 1015;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSaveFits, CIoPlacedDialog)
    ON_BN_CLICKED(IDC_FITS_RADIO_8, OnRadio)
    ON_BN_CLICKED(IDC_FITS_RADIO_16, OnRadio)
    ON_BN_CLICKED(IDC_FITS_RADIO_32, OnRadio)
    ON_BN_CLICKED(IDC_FITS_RADIO_INTEGER, OnRadio)
    ON_BN_CLICKED(IDC_FITS_RADIO_REAL, OnRadio)
    ON_BN_CLICKED(IDC_FITS_RADIO_64, OnRadio)
END_MESSAGE_MAP()

CDlgSaveFits::CDlgSaveFits() : CIoPlacedDialog(IDD, "DlgSaveFits") {}

BOOL CDlgSaveFits::OnInitDialog()
{
    CIoPlacedDialog::OnInitDialog();
    const bool real = m_nBitsPixel < 0;
    CheckDlgButton(real ? IDC_FITS_RADIO_REAL : IDC_FITS_RADIO_INTEGER, BST_CHECKED);
    // 32 stands for both 32 and -32, and also for any count not listed below.
    int bitsId = IDC_FITS_RADIO_32;
    switch (m_nBitsPixel) {
    case 8: bitsId = IDC_FITS_RADIO_8; break;
    case 16: bitsId = IDC_FITS_RADIO_16; break;
    case -64: bitsId = IDC_FITS_RADIO_64; break;
    default: break;
    }
    CheckDlgButton(bitsId, BST_CHECKED);
    // Checking the buttons above does not enable or disable any, so the first state is set here.
    ApplyDataType();
    return TRUE;
}

void CDlgSaveFits::OnRadio() { ApplyDataType(); }

void CDlgSaveFits::ApplyDataType()
{
    const bool integer = IsDlgButtonChecked(IDC_FITS_RADIO_INTEGER) != 0;
    // With 16 bits checked, a click on real makes this true: 16 is cleared, 32 checked, and 8 and
    // 16 disabled.
    const bool moveTo32 = integer ? IsDlgButtonChecked(IDC_FITS_RADIO_64) != 0
                                  : (IsDlgButtonChecked(IDC_FITS_RADIO_8) || IsDlgButtonChecked(IDC_FITS_RADIO_16));
    if (moveTo32) {
        // CheckDlgButton sets a single button, so the others of the group are cleared one by one.
        for (int id : {IDC_FITS_RADIO_8, IDC_FITS_RADIO_16, IDC_FITS_RADIO_64}) CheckDlgButton(id, BST_UNCHECKED);
        CheckDlgButton(IDC_FITS_RADIO_32, BST_CHECKED);
    }
    GetDlgItem(IDC_FITS_RADIO_8)->EnableWindow(integer);
    GetDlgItem(IDC_FITS_RADIO_16)->EnableWindow(integer);
    GetDlgItem(IDC_FITS_RADIO_32)->EnableWindow(TRUE);
    GetDlgItem(IDC_FITS_RADIO_64)->EnableWindow(!integer);
}

void CDlgSaveFits::OnOK()
{
    const bool integer = IsDlgButtonChecked(IDC_FITS_RADIO_INTEGER) != 0;
    const bool b8 = IsDlgButtonChecked(IDC_FITS_RADIO_8) != 0;
    const bool b16 = IsDlgButtonChecked(IDC_FITS_RADIO_16) != 0;
    const bool b64 = IsDlgButtonChecked(IDC_FITS_RADIO_64) != 0;
    if ((integer && b64) || (!integer && (b8 || b16))) {
        AfxMessageBox(IDS_IO_FITS_BITS);
        return;
    }
    if (integer)
        m_nBitsPixel = b8 ? 8 : b16 ? 16 : 32;
    else
        m_nBitsPixel = b64 ? -64 : -32;
    EndDialog(IDOK);
}
