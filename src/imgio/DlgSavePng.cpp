/*
 * Edits PNG compression, bit depth and interlacing, exchanging the members with the controls
 * through UpdateData. Between opening and OK, changes in the edit or slider pass through
 * m_compression into m_nCompression. OnOK reads every control again and keeps the dialog open when
 * the level is out of range.
 */
#include "DlgSavePng.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgioStrings.h"
#include "ui_3012_DlgSavePng.h"

AFX_DIALOG_TEMPLATE(3012, Dlg3012)
AFX_GALLERY_DIALOG("imgio", CDlgSavePng)

namespace {
constexpr int IDC_EDIT_COMPRESSION = 1051;
constexpr int IDC_SLIDER_COMPRESSION = 1052;
constexpr int IDC_RADIO_8BIT = 1053;
constexpr int IDC_CHECK_INTERLACE = 1055;
constexpr int kLowest = 1;
constexpr int kHighest = 10;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSavePng, CIoPlacedDialog)
    ON_EN_CHANGE(IDC_EDIT_COMPRESSION, OnChangeCompression)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CDlgSavePng::CDlgSavePng() : CIoPlacedDialog(IDD, "DlgSavePng") {}

void CDlgSavePng::DoDataExchange(CDataExchange* pDX)
{
    CIoPlacedDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_COMPRESSION, m_nCompression);
    DDX_Radio(pDX, IDC_RADIO_8BIT, m_nBitDepth);
    DDX_Check(pDX, IDC_CHECK_INTERLACE, m_nInterlace);
}

BOOL CDlgSavePng::OnInitDialog()
{
    static_cast<CEdit*>(GetDlgItem(IDC_EDIT_COMPRESSION))->LimitText(2);
    m_compression.SetParser(IoParseLevelText);
    m_compression.Attach(this, IDC_EDIT_COMPRESSION, IDC_SLIDER_COMPRESSION, kLowest, kHighest, m_nCompression);
    if (m_nBitDepth != 1) m_nBitDepth = 0;  // a stored value outside the choice falls back to 8 bits
    // CDialog's own OnInitDialog sends the members to the controls through DoDataExchange, so this
    // call comes last: a bit depth corrected after it would not reach the radio buttons.
    CIoPlacedDialog::OnInitDialog();
    return TRUE;
}

void CDlgSavePng::OnChangeCompression()
{
    if (m_compression.OnEditChange()) m_nCompression = m_compression.GetValue();
}

void CDlgSavePng::OnHScroll(UINT /*code*/, UINT /*pos*/, CScrollBar* scrollBar)
{
    if (m_compression.OnScroll(scrollBar)) m_nCompression = m_compression.GetValue();
}

void CDlgSavePng::OnOK()
{
    // Text that is no number makes the exchange fail, and the dialog stays open.
    if (!UpdateData(TRUE)) return;
    // pngio takes levels 0 to 9 only: a level outside the slider's range would reach it unchecked.
    if (m_nCompression < kLowest || m_nCompression > kHighest) {
        // Two characters still allow 0 or 11 to 99, so the limit on the edit does not replace this
        // test.
        AfxMessageBox(IDS_IO_PNG_COMPRESSION_RANGE);
        GotoDlgCtrl(GetDlgItem(IDC_EDIT_COMPRESSION));
        return;
    }
    EndDialog(IDOK);
}
