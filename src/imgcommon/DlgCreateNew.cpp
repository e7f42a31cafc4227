/*
 * Runs a modal form whose public members carry the values both ways: OnInitDialog writes them into
 * the controls and OnOK reads them back. OnOK tests the title first and then the sizes; a failed
 * test shows a message and leaves the dialog open. The window position is read from the registry
 * on opening and written when the window is destroyed.
 */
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

constexpr const char* kCreateNewSection = "DlgCreateNew";
constexpr int kCreateTitleId = 1046;
constexpr int kCreateColorId = 1026;
constexpr int kCreateMonoId = 1027;
constexpr int kCreateWidthId = 1028;
constexpr int kCreateHeightId = 1029;
constexpr int kCreateMinSize = 1;
constexpr int kCreateMaxSize = 10000;

// Limits only the number shown at the start: a width of 0 appears as 1 and 20000 as 10000, while
// the member itself is unchanged.
CString SizeText(int value)
{
    CString text;
    text.Format("%d", std::clamp(value, kCreateMinSize, kCreateMaxSize));
    return text;
}

}  // namespace

CDlgCreateNew::CDlgCreateNew(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgCreateNew::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kCreateNewSection, "Position", this);
    SetDlgItemText(kCreateTitleId, m_strTitle);
    SetDlgItemText(kCreateWidthId, SizeText(m_nWidth));
    SetDlgItemText(kCreateHeightId, SizeText(m_nHeight));
    CheckRadioButton(kCreateColorId, kCreateMonoId, m_bColor ? kCreateColorId : kCreateMonoId);
    return TRUE;
}

void CDlgCreateNew::OnOK()
{
    GetDlgItemText(kCreateTitleId, m_strTitle);
    if (!CPicDoc::IsUniqueTitle(m_strTitle)) {
        AfxMessageBox(IDS_PIC_TITLE_EXISTS, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString width, height;
    GetDlgItemText(kCreateWidthId, width);
    GetDlgItemText(kCreateHeightId, height);
    const int w = NumericTextToInt(width);
    const int h = NumericTextToInt(height);
    if (w < kCreateMinSize || h < kCreateMinSize) {
        AfxMessageBox(IDS_PIC_SIZE_POSITIVE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Stored only once both have passed, so a refused size leaves the old pair; the title was
    // already overwritten above.
    m_nWidth = w;
    m_nHeight = h;
    m_bColor = IsDlgButtonChecked(kCreateColorId) ? TRUE : FALSE;
    EndDialog(IDOK);
}

void CDlgCreateNew::OnDestroy()
{
    // Comes before the base call, while the window still has a position to save.
    CRegistry::Write(kCreateNewSection, "Position", this);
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
