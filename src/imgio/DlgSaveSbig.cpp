/*
 * Shows a camera name and edits the compression flag. The caller must set m_strCameraName before
 * the dialog opens, for which CameraName turns a type code into text; the dialog does not call it
 * itself.
 */
#include "DlgSaveSbig.h"

#include "Controls.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_3006_DlgSaveSbig.h"

AFX_DIALOG_TEMPLATE(3006, Dlg3006)
AFX_GALLERY_DIALOG("imgio", CDlgSaveSbig)

namespace {
constexpr int IDC_CHECK_COMPRESS = 1022;
constexpr int IDC_STATIC_TYPE = 1023;
}  // namespace

CDlgSaveSbig::CDlgSaveSbig() : CIoPlacedDialog(IDD, "DlgSaveFits") {}

CString CDlgSaveSbig::CameraName(int type)
{
    // The codes are matched whole, not as bits: 6 gives "STV", not a mix of 2 and 4, and so does
    // 1024, which has no case.
    switch (type) {
    case 2: return "ST-4X";
    case 4: return "ST-5";
    case 8: return "ST-6";
    case 16: return "ST-7";
    case 32: return "ST-8";
    case 64: return "ST-5C";
    case 128: return "ST-237";
    case 256: return "ST-9";
    case 512: return "ST-10";
    case 2048: return "ST-1K";
    case 4096: return "ST-2K";
    case 8192: return "SBIG";
    default: return "STV";
    }
}

BOOL CDlgSaveSbig::OnInitDialog()
{
    CIoPlacedDialog::OnInitDialog();
    SetDlgItemText(IDC_STATIC_TYPE, m_strCameraName);
    CheckDlgButton(IDC_CHECK_COMPRESS, m_nCompression ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgSaveSbig::OnOK()
{
    m_nCompression = IsDlgButtonChecked(IDC_CHECK_COMPRESS) ? 1 : 0;
    EndDialog(IDOK);
}
