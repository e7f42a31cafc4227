#include "DlgSelectDir.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "CamDlgStrings.h"
#include "Gallery.h"
#include "MsgBox.h"

namespace {
constexpr const char* kFolderNameLabel = "ﾌｫﾙﾀﾞ名(&N)：";

QString Q(const CString& s) { return QString::fromUtf8(s.GetString()); }
}  // namespace

CDlgSelectDir::CDlgSelectDir(BOOL open, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                             CWnd* parent)
    : CFileDialog(open, defaultExtension, fileName, flags, filter, parent)
{
    m_bChooseFolder = TRUE;
}

BOOL CDlgSelectDir::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    if (CWnd* types = GetDlgItem(IDC_FILETYPE_COMBO)) types->ShowWindow(SW_HIDE);
    if (auto* dialog = qobject_cast<QFileDialog*>(GetWidget())) {
        dialog->setLabelText(QFileDialog::Accept, Q(CamDlgString(IDS_CAMDLG_SELECT_FOLDER)));
        dialog->setLabelText(QFileDialog::LookIn, Q(CamDlgString(IDS_CAMDLG_FOLDER_PLACE)));
        dialog->setLabelText(QFileDialog::FileName, Q(kFolderNameLabel));
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) label->hide();
        // The place's letter reaches the list of places beside it (Qt's dialog gives that label no buddy).
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            if (auto* places = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) label->setBuddy(places);
        // The name field is where a folder is typed: Enter on a typed folder takes it, as entering it in
        // the list and pressing OK does.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setFocus();
    }
    OnFolderChange();
    return TRUE;
}

void CDlgSelectDir::OnFolderChange()
{
    // The name field shows the folder entered: OK takes it, and a folder typed over it is taken on Enter.
    // What is typed replaces it.
    auto* dialog = qobject_cast<QFileDialog*>(GetWidget());
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return;
    name->setText(dialog->directory().absolutePath());
    name->selectAll();
}

BOOL CDlgSelectDir::OnFileNameOK()
{
    const CString path = GetPathName();
    const QFileInfo info(Q(path));
    if (path.IsEmpty() || info.isDir()) return FALSE;
    if (info.fileName() == QLatin1String(kDummyName) && QFileInfo(info.path()).isDir()) return FALSE;
    CString text;
    text.Format("%s\n%s", path.GetString(), kNoSuchFolder);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

CString CDlgSelectDir::GetFolderOfChoice() const
{
    const CString path = GetPathName();
    if (path.IsEmpty()) return path;
    if (QFileInfo(Q(path)).isDir()) return path;
    return GetFolderPath();
}

// The folder chooser as 設定 > 自動保存設定's 参照 opens it.
AFX_GALLERY_WINDOW("camdlg", 0, CDlgSelectDir, AFX_GALLERY_ONE_LOOK, []() {
    CDlgSelectDir dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
