#include "DlgSelectDir.h"

#include <QFileInfo>

#include "CamDlgStrings.h"

namespace {
constexpr int kFileNameLabel = 1090;
constexpr int kFileTypeLabel = 1089;
constexpr int kFolderLabel = 1091;
}  // namespace

CDlgSelectDir::CDlgSelectDir(BOOL open, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                             CWnd* parent)
    : CFileDialog(open, defaultExtension, fileName, flags, filter, parent)
{
}

BOOL CDlgSelectDir::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    for (int id : {IDC_FILENAME_EDIT, IDC_FILETYPE_COMBO, kFileNameLabel, kFileTypeLabel})
        if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(CamDlgString(IDS_CAMDLG_SELECT_FOLDER));
    if (CWnd* label = GetDlgItem(kFolderLabel)) label->SetWindowText(CamDlgString(IDS_CAMDLG_FOLDER_PLACE));
    return TRUE;
}

void CDlgSelectDir::OnFolderChange()
{
    if (CWnd* name = GetDlgItem(IDC_FILENAME_EDIT)) name->SetWindowText(kDummyName);
}

CString CDlgSelectDir::GetFolderOfChoice() const
{
    const CString path = GetPathName();
    if (path.IsEmpty()) return path;
    if (QFileInfo(QString::fromUtf8(path.GetString())).isDir()) return path;
    return GetFolderPath();
}
