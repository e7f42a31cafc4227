/*
 * Edits the bit depth, compression and byte order of a TIFF file. OnInitDialog sets the controls
 * from the members and OnOK reads them back.
 */
#include "DlgSaveTiff.h"

#include <algorithm>

#include "Controls.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_3001_DlgSaveTiff.h"

AFX_DIALOG_TEMPLATE(3001, Dlg3001)
AFX_GALLERY_DIALOG("imgio", CDlgSaveTiff)

namespace {
constexpr int IDC_COMBO_COMPRESS = 1005;
constexpr int IDC_RADIO_INTEL = 1006;
constexpr int IDC_RADIO_MOTOROLA = 1007;
constexpr int IDC_RADIO_8BIT = 1008;
constexpr int IDC_RADIO_16BIT = 1009;
}  // namespace

CDlgSaveTiff::CDlgSaveTiff() : CIoPlacedDialog(IDD, "DlgSaveTiff") {}

BOOL CDlgSaveTiff::OnInitDialog()
{
    CIoPlacedDialog::OnInitDialog();
    // The list position is itself the compression code, so the template must list none, LZW and
    // PackBits in that order.
    static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_COMPRESS))->SetCurSel(m_nCompress);
    CheckRadioButton(IDC_RADIO_8BIT, IDC_RADIO_16BIT, m_nBitsPixel != 8 ? IDC_RADIO_16BIT : IDC_RADIO_8BIT);
    CheckRadioButton(IDC_RADIO_INTEL, IDC_RADIO_MOTOROLA, m_nByteOrder != 0 ? IDC_RADIO_MOTOROLA : IDC_RADIO_INTEL);
    return TRUE;
}

void CDlgSaveTiff::OnOK()
{
    // GetCurSel gives -1 when nothing is selected, which becomes 0, no compression.
    m_nCompress = std::max(static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_COMPRESS))->GetCurSel(), 0);
    m_nByteOrder = IsDlgButtonChecked(IDC_RADIO_MOTOROLA) ? 1 : 0;
    m_nBitsPixel = IsDlgButtonChecked(IDC_RADIO_16BIT) ? 16 : 8;
    EndDialog(IDOK);
}
