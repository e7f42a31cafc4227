/*
 * Edits the JPEG quality and the progressive flag. The edit and the slider both work through
 * m_quality, and their handlers copy its value to m_nQuality while the dialog is open, so callers
 * should use the members only after IDOK. OnOK parses the edit's text afresh instead of relying on
 * that copy.
 */
#include "DlgSaveJpeg.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgioStrings.h"
#include "ui_3000_DlgSaveJpeg.h"

AFX_DIALOG_TEMPLATE(3000, Dlg3000)
AFX_GALLERY_DIALOG("imgio", CDlgSaveJpeg)

namespace {
constexpr int IDC_SLIDER_QUALITY = 1001;
constexpr int IDC_CHECK_PROGRESSIVE = 1003;
constexpr int IDC_EDIT_QUALITY = 1004;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSaveJpeg, CIoPlacedDialog)
    ON_EN_CHANGE(IDC_EDIT_QUALITY, OnChangeQuality)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CDlgSaveJpeg::CDlgSaveJpeg() : CIoPlacedDialog(IDD, "DlgSaveJpeg") {}

BOOL CDlgSaveJpeg::OnInitDialog()
{
    CIoPlacedDialog::OnInitDialog();
    static_cast<CEdit*>(GetDlgItem(IDC_EDIT_QUALITY))->LimitText(2);
    // The same parser serves OnOK, so both read the text by one rule.
    m_quality.SetParser(IoParseLevelText);
    m_quality.Attach(this, IDC_EDIT_QUALITY, IDC_SLIDER_QUALITY, 1, 10, m_nQuality);
    CheckDlgButton(IDC_CHECK_PROGRESSIVE, m_nProgressive ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgSaveJpeg::OnChangeQuality()
{
    if (m_quality.OnEditChange()) m_nQuality = m_quality.GetValue();
}

void CDlgSaveJpeg::OnHScroll(UINT /*code*/, UINT /*pos*/, CScrollBar* scrollBar)
{
    if (m_quality.OnScroll(scrollBar)) m_nQuality = m_quality.GetValue();
}

void CDlgSaveJpeg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_EDIT_QUALITY, text);
    int value = 0;
    // Empty text or "7a" fails here, while "0" parses and is refused by the range test below; "07"
    // gives 7.
    if (!IoParseLevelText(text, &value)) {
        AfxMessageBox(IDS_IO_JPEG_QUALITY_NUMBER);
        return;
    }
    if (value < 1 || value > 10) {
        AfxMessageBox(IDS_IO_JPEG_QUALITY_RANGE);
        return;
    }
    m_nQuality = value;
    m_nProgressive = IsDlgButtonChecked(IDC_CHECK_PROGRESSIVE) ? 1 : 0;
    EndDialog(IDOK);
}
