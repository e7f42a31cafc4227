/*
 * Puts two questions to the user during an element import: what to do with an object that has no
 * identification, and what to do with one whose identification is already registered. The caller
 * sets the text members, runs DoModal and then reads m_nChoice and m_strNewId. OnInitDialog
 * prepares the controls, OnChoice enables the id field only for the choice that needs it, and OnOK
 * reads the controls back and ends the dialog once that choice has an id.
 */
#include "ImportDialogs.h"

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Resources.h"
#include "ui_13024_ImportBlankId.h"
#include "ui_13025_ImportDuplicate.h"
#include "ui_13026_ImportDuplicateUpdate.h"

AFX_DIALOG_TEMPLATE(13024, Dlg13024)
AFX_DIALOG_TEMPLATE(13025, Dlg13025)
AFX_DIALOG_TEMPLATE(13026, Dlg13026)

namespace {

constexpr UINT IDS_ENTER_IMPORT_ID = 13242;
constexpr int kIdLength = 15;

// Asks for an id when the choice needs one; false keeps the dialog open.
bool HasTypedId(CDialog* dialog, const CString& id, int editId)
{
    // The test works on a trimmed copy, so an id of blanks counts as empty while the caller's text
    // keeps its spaces.
    CString trimmed = id;
    trimmed.Trim();
    if (!trimmed.IsEmpty()) return true;
    AfxMessageBox(IDS_ENTER_IMPORT_ID, MB_OK | MB_ICONINFORMATION);
    dialog->GotoDlgCtrl(dialog->GetDlgItem(editId));
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CImportBlankId, CVelDialog)
    ON_BN_CLICKED(1087, OnChoice)
    ON_BN_CLICKED(1088, OnChoice)
    ON_BN_CLICKED(1089, OnChoice)
END_MESSAGE_MAP()

CImportBlankId::CImportBlankId(CWnd* parent) : CVelDialog(IDD, parent) {}

BOOL CImportBlankId::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(1084))) edit->LimitText(kIdLength);
    // No click arrives at opening, so the id field's state is set here from the radio buttons.
    OnChoice();
    return TRUE;
}

void CImportBlankId::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1086, m_strName);
    // The index counts from the first button of the group: 1087, 1088 and 1089 give 0, 1 and 2.
    DDX_Radio(pDX, 1087, m_nChoice);
    DDX_Text(pDX, 1084, m_strNewId);
}

void CImportBlankId::OnChoice()
{
    if (CButton* b = static_cast<CButton*>(GetDlgItem(1089))) GetDlgItem(1084)->EnableWindow(b->GetCheck() == 1);
}

void CImportBlankId::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // Returning without EndDialog leaves the dialog open with the user's entries in place.
    if (m_nChoice == 2 && !HasTypedId(this, m_strNewId, 1084)) return;
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CImportDuplicate, CVelDialog)
    ON_BN_CLICKED(1094, OnChoice)
    ON_BN_CLICKED(1095, OnChoice)
    ON_BN_CLICKED(1096, OnChoice)
    ON_BN_CLICKED(1097, OnChoice)
    ON_BN_CLICKED(1098, OnChoice)
END_MESSAGE_MAP()

CImportDuplicate::CImportDuplicate(UINT templateId, CWnd* parent)
    : CVelDialog(templateId == UINT(IDD_UPDATE) ? UINT(IDD_UPDATE) : UINT(IDD), parent)
{
}

BOOL CImportDuplicate::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(1090))) edit->LimitText(kIdLength);
    OnChoice();
    return TRUE;
}

void CImportDuplicate::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    // The buttons 1094 to 1098 give 0 to 4, so 1098 is the choice that takes a new id.
    DDX_Radio(pDX, 1094, m_nChoice);
    DDX_Text(pDX, 1093, m_strName);
    DDX_Text(pDX, 1092, m_strId);
    DDX_Text(pDX, 1090, m_strNewId);
}

void CImportDuplicate::OnChoice()
{
    if (CButton* b = static_cast<CButton*>(GetDlgItem(1098))) GetDlgItem(1090)->EnableWindow(b->GetCheck() == 1);
}

void CImportDuplicate::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // DDX_Radio gives -1 when no button is checked, and that has to pass the same id test as
    // choice 4.
    if ((m_nChoice == 4 || m_nChoice < 0) && !HasTypedId(this, m_strNewId, 1090)) return;
    EndDialog(IDOK);
}

// DoModal returns after the dialog has closed, so there is no window left to hand over and the
// pointer is empty.
AFX_GALLERY_WINDOW("soldlg", CImportBlankId::IDD, CImportBlankId, AFX_GALLERY_TWO_LOOKS, []() {
    CImportBlankId dialog;
    dialog.m_strName = "ﾃｽﾄ彗星";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
AFX_GALLERY_WINDOW("soldlg", CImportDuplicate::IDD, CImportDuplicate, AFX_GALLERY_TWO_LOOKS, []() {
    CImportDuplicate dialog(CImportDuplicate::IDD);
    dialog.m_strName = "ハレー彗星";
    dialog.m_strId = "1P";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
AFX_GALLERY_WINDOW("soldlg", CImportDuplicate::IDD_UPDATE, CImportDuplicate, AFX_GALLERY_TWO_LOOKS, []() {
    CImportDuplicate dialog(CImportDuplicate::IDD_UPDATE);
    dialog.m_strName = "エンケ彗星";
    dialog.m_strId = "2P";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
