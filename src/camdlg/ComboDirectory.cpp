/*
 * Keeps a combo box of folders with the latest pick on top and carries it to and from the
 * registry. A pick passes through FolderEntry, which gives it one spelling, and AddDirectory,
 * which puts it on top; it reaches the registry only when UpdateReg is called with save set.
 */
#include "ComboDirectory.h"

#include <QDir>

#include "CamDlgStrings.h"
#include "DlgSelectDir.h"
#include "Registry.h"

namespace {
constexpr int kKeptFolders = 5;

CString ValueName(const CString& prefix, int i)
{
    CString name;
    name.Format("%s%d", prefix.GetString(), i);
    return name;
}
}  // namespace

void CComboDirectory::UpdateReg(const CString& section, const CString& prefix, BOOL save)
{
    if (save)
        WriteRegFile(section, prefix);
    else
        ReadRegFile(section, prefix);
}

void CComboDirectory::ReadRegFile(const CString& section, const CString& prefix)
{
    // The first empty value ends the list: with values 0, 1 and 3 filled, only 0 and 1 are loaded.
    for (int i = 0; i < kKeptFolders; ++i) {
        CString folder;
        CRegistry::UpdateReg(section, ValueName(prefix, i), CString(), folder, FALSE);
        if (folder.IsEmpty()) break;
        InsertString(i, folder);
        SetItemData(i, 0);
    }
    if (GetCount() > 0) SetCurSel(0);
}

void CComboDirectory::WriteRegFile(const CString& section, const CString& prefix)
{
    if (GetCount() == 0) return;
    const int chosen = GetCurSel();
    // A chosen older entry moves to the top before saving, so A, B, C with C chosen is stored as
    // C, A, B and the next load selects C.
    if (chosen > 0 && GetItemData(chosen) == 0) {
        CString text;
        GetLBText(chosen, text);
        DeleteString(static_cast<UINT>(chosen));
        InsertString(0, text);
        SetItemData(0, 0);
        SetCurSel(0);
    }
    const int count = std::min(kKeptFolders, GetCount());
    for (int i = 0; i < count; ++i) {
        CString text;
        GetLBText(i, text);
        CRegistry::UpdateReg(section, ValueName(prefix, i), CString(), text, TRUE);
    }
}

void CComboDirectory::AddDirectory(const CString& folder)
{
    InsertString(0, folder);
    SetItemData(0, 0);
    // Runs from the bottom up so that a deletion doesn't shift entries still to be compared, and
    // stops at 1 to spare the new one.
    for (int i = GetCount() - 1; i >= 1; --i) {
        CString text;
        GetLBText(i, text);
        if (text == folder) DeleteString(static_cast<UINT>(i));
    }
    SetCurSel(0);
}

CString CComboDirectory::GetDirName()
{
    CString text;
    const int chosen = GetCurSel();
    if (chosen >= 0)
        GetLBText(chosen, text);
    else if (GetCount() > 0)
        GetLBText(0, text);
    return text;
}

CString CComboDirectory::FolderEntry(const CString& picked)
{
    if (picked.IsEmpty()) return CString();
    CString path = picked;
    path.Replace('\\', '/');
    path += '/';
    while (path.GetLength() > 1 && path.Right(2) == "//") path.Delete(path.GetLength() - 1);
    return path;
}

BOOL CComboDirectory::SelectDirectory()
{
    // The selection is tested here because GetDirName would otherwise fall back to the first
    // entry.
    CString start = GetCurSel() >= 0 ? GetDirName() : CString();
    if (start.IsEmpty()) start = QDir::currentPath().toUtf8().constData();
    const CString picked = m_picker ? m_picker(*this, start) : PickWithFileDialog(*this, start);
    if (picked.IsEmpty()) return FALSE;
    AddDirectory(FolderEntry(picked));
    return TRUE;
}

CString CComboDirectory::PickWithFileDialog(CComboDirectory& combo, const CString& start)
{
    CDlgSelectDir dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, &combo);
    // Held in a local because lpstrTitle stores only a pointer, which must stay valid until
    // DoModal returns.
    const CString title = CamDlgString(IDS_CAMDLG_SELECT_FOLDER);
    dlg.m_ofn.lpstrTitle = title;
    dlg.m_ofn.lpstrInitialDir = start;
    if (dlg.DoModal() != IDOK) return CString();
    // The dialog ends with a name inside the chosen folder: only the folder counts.
    return dlg.GetFolderOfChoice();
}
