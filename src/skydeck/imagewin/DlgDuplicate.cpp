/*
 * Asks for the title of a duplicated image window and keeps the dialog open until the title is
 * usable. OnInitDialog shows the proposed title, OnOK runs its checks from cheapest to the search
 * through open documents, and OnDestroy stores the window position that the next OnInitDialog
 * reads. The public members must be filled before DoModal, since both handlers work from them.
 */
#include "DlgDuplicate.h"

#include <QString>

#include "DialogTemplates.h"
#include "DocTemplate.h"
#include "Document.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_1009_DlgDuplicate.h"

AFX_DIALOG_TEMPLATE(1009, Dlg1009)

BEGIN_MESSAGE_MAP(CDlgDuplicate, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const char* kDuplicateSection = "DlgDuplicate";
constexpr int kTitleId = 10200;
constexpr UINT IDS_SAME_AS_SOURCE = 1346;
constexpr UINT IDS_ALREADY_OPEN = 1347;
constexpr UINT IDS_ENTER_NAME = 1348;

// Goes through QString so that case folding also covers letters outside ASCII: "É" and "é" count
// as equal.
bool SameText(const CString& a, const CString& b)
{
    return QString::fromUtf8(a.GetString()).compare(QString::fromUtf8(b.GetString()), Qt::CaseInsensitive) == 0;
}

}  // namespace

CDlgDuplicate::CDlgDuplicate(CWnd* parent) : CDialog(IDD, parent)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");  // this library's messages
}

BOOL CDlgDuplicate::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kDuplicateSection, "Position", this);
    SetDlgItemText(kTitleId, m_strTitle);
    return TRUE;
}

void CDlgDuplicate::OnOK()
{
    CString title;
    GetDlgItemText(kTitleId, title);
    if (title.IsEmpty()) {
        AfxMessageBox(IDS_ENTER_NAME);
        return;
    }
    if (SameText(title, m_strSrcTitle)) {
        AfxMessageBox(IDS_SAME_AS_SOURCE);
        return;
    }
    CString folder = m_strDir;
    // Adds a separator only where one is lacking: "/img" and "a.fts" give "/img/a.fts". An empty
    // folder stays empty, otherwise the bare title would turn into a path from the root.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/' && folder[folder.GetLength() - 1] != '\\')
        folder += "/";
    const CString path = AfxCanonicalDocPath(m_strDrive + folder + title);
    if (m_pDocTemplate) {
        for (POSITION pos = m_pDocTemplate->GetFirstDocPosition(); pos;) {
            CDocument* doc = m_pDocTemplate->GetNextDoc(pos);
            // Documents without a path have no file to clash with. Both paths are canonicalised,
            // so two spellings of one location still match.
            if (doc && !doc->GetPathName().IsEmpty() && SameText(AfxCanonicalDocPath(doc->GetPathName()), path)) {
                AfxMessageBox(IDS_ALREADY_OPEN);
                return;
            }
        }
    }
    // Written only after the checks, so a refused or cancelled dialog leaves the proposed title in
    // place.
    m_strTitle = title;
    EndDialog(IDOK);
}

void CDlgDuplicate::OnDestroy()
{
    CRegistry::Write(kDuplicateSection, "Position", this);
    CDialog::OnDestroy();
}

AFX_GALLERY_WINDOW("imagewin", CDlgDuplicate::IDD, CDlgDuplicate, AFX_GALLERY_ONE_LOOK, []() {
    CDlgDuplicate dialog;
    dialog.m_strSrcTitle = "M42.fts";
    dialog.m_strTitle = "M42-1.fts";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
