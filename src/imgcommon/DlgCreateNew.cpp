#include "DlgCreateNew.h"

#include <algorithm>

#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "PicDoc.h"
#include "PicStrings.h"
#include "Registry.h"
#include "ui_7308_DlgCreateNew.h"

AFX_DIALOG_TEMPLATE(7308, Dlg7308)

BEGIN_MESSAGE_MAP(CDlgCreateNew, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const char* kSection = "DlgCreateNew";
constexpr int kTitleId = 1046;
constexpr int kColorId = 1026;
constexpr int kMonoId = 1027;
constexpr int kWidthId = 1028;
constexpr int kHeightId = 1029;
constexpr int kMinSize = 1;
constexpr int kMaxSize = 10000;

CString SizeText(int value)
{
    CString text;
    text.Format("%d", std::clamp(value, kMinSize, kMaxSize));
    return text;
}

}  // namespace

CDlgCreateNew::CDlgCreateNew(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgCreateNew::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kSection, "Position", this);
    SetDlgItemText(kTitleId, m_strTitle);
    SetDlgItemText(kWidthId, SizeText(m_nWidth));
    SetDlgItemText(kHeightId, SizeText(m_nHeight));
    CheckRadioButton(kColorId, kMonoId, m_bColor ? kColorId : kMonoId);
    return TRUE;
}

void CDlgCreateNew::OnOK()
{
    GetDlgItemText(kTitleId, m_strTitle);
    if (!CPicDoc::IsUniqueTitle(m_strTitle)) {
        AfxMessageBox(IDS_PIC_TITLE_EXISTS, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString width, height;
    GetDlgItemText(kWidthId, width);
    GetDlgItemText(kHeightId, height);
    const int w = NumericTextToInt(width);
    const int h = NumericTextToInt(height);
    if (w < kMinSize || h < kMinSize) {
        AfxMessageBox(IDS_PIC_SIZE_POSITIVE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_nWidth = w;
    m_nHeight = h;
    m_bColor = IsDlgButtonChecked(kColorId) ? TRUE : FALSE;
    EndDialog(IDOK);
}

void CDlgCreateNew::OnDestroy()
{
    CRegistry::Write(kSection, "Position", this);
    CDialog::OnDestroy();
}

AFX_GALLERY_WINDOW("imgcommon", CDlgCreateNew::IDD, CDlgCreateNew, AFX_GALLERY_ONE_LOOK, []() {
    CDlgCreateNew dialog;
    dialog.m_strTitle = "New1.fts";
    dialog.m_nWidth = 640;
    dialog.m_nHeight = 480;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
