/*
 * Extends the common font dialog with a text field and an anti-aliasing check box from its own
 * template. OnInitDialog fills the two controls from the public members, ReadControls copies them
 * into private ones while the window is closing, and DoModal publishes those copies after OK. This
 * detour keeps the caller's values unchanged on Cancel.
 */
#include "DlgTextBox.h"

#include <cstring>

#include "Controls.h"
#include "Keys.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Registry.h"
#include "ui_9004_DlgTextBox.h"

AFX_DIALOG_TEMPLATE(9004, Dlg9004)

IMPLEMENT_DYNAMIC(CDlgTextBox, CFontDialog)

BEGIN_MESSAGE_MAP(CDlgTextBox, CFontDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const char* kTextBoxSection = "DlgTextBox";
constexpr const char* kCaption = "ﾃｷｽﾄ指定";
constexpr int kTextId = 1082;
constexpr int kAntialiasId = 1000;

}  // namespace

CDlgTextBox::CDlgTextBox(LOGFONT* font, DWORD flags, void* printerDc, CWnd* parent)
    : CFontDialog(font, flags, printerDc, parent)
{
    // The default flags contain CF_EFFECTS, so it is removed here whatever the caller passes.
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from the caller's font record, and
    // CF_ENABLETEMPLATE makes it use the template named below.
    m_cf.Flags &= ~(CF_EFFECTS | CF_APPLY);
    m_cf.Flags |= CF_SHOWHELP | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT;
    m_cf.lpTemplateName = MAKEINTRESOURCE(IDD);
}

INT_PTR CDlgTextBox::DoModal()
{
    // Clears the mark of an earlier run, so old typed values cannot be taken for new ones.
    m_bRead = false;
    const INT_PTR result = CFontDialog::DoModal();
    // The font dialog closes by itself; what the fields held when it closed counts only after OK.
    if (result == IDOK && m_bRead) {
        m_strText = m_strTyped;
        m_bAntialias = m_bTyped;
    }
    return result;
}

BOOL CDlgTextBox::OnInitDialog()
{
    CFontDialog::OnInitDialog();
    SetWindowText(kCaption);  // the font dialog's own caption gives way to the template's
    CRegistry::Read(kTextBoxSection, "Position", this);
    if (CWnd* edit = GetDlgItem(kTextId)) edit->SetWindowText(m_strText);
    if (auto* check = dynamic_cast<CButton*>(GetDlgItem(kAntialiasId))) check->SetCheck(m_bAntialias ? 1 : 0);
    return TRUE;
}

void CDlgTextBox::ReadControls()
{
    CWnd* edit = GetDlgItem(kTextId);
    auto* check = dynamic_cast<CButton*>(GetDlgItem(kAntialiasId));
    // Both controls are needed; otherwise m_bRead stays as it is and no half-read pair is
    // published.
    if (!edit || !check) return;
    edit->GetWindowText(m_strTyped);
    m_bTyped = check->GetCheck() ? 1 : 0;
    m_bRead = true;
}

void CDlgTextBox::OnOK()
{
    ReadControls();
    CFontDialog::OnOK();
}

void CDlgTextBox::OnDestroy()
{
    // The last moment at which the controls can still be read, for a close that does not pass
    // through OnOK.
    ReadControls();
    CRegistry::Write(kTextBoxSection, "Position", this);
    CFontDialog::OnDestroy();
}

// --- the gallery's picture: the text tool's dialog with a text typed and smoothing on

AFX_GALLERY_WINDOW("headerdlg", CDlgTextBox::IDD, CDlgTextBox, AFX_GALLERY_ONE_LOOK, []() {
    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS UI Gothic");
    CDlgTextBox dialog(&lf);
    dialog.m_strText = "M42 オリオン大星雲";
    dialog.m_bAntialias = 1;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
