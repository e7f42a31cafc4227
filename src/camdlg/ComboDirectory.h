// A combo box of recently used folders, newest first, each text ending in one '/'. The owning dialog keeps
// up to five of them in the registry as values prefix0 .. prefix4 of its own section.
//
// How SelectDirectory lets the user pick a folder is chosen by the owner: the camera dialogs use the
// folder chooser built on the open-file dialog (CDlgSelectDir, the default), the batch dialogs install
// their folder browser with SetFolderPicker. The picker gets the combo box and the folder to start in
// and answers the chosen folder, or an empty text when the user cancelled.
#pragma once

#include <functional>

#include "Controls.h"
#include "FwString.h"
#include "WinTypes.h"

class CComboDirectory : public CComboBox {
public:
    using FolderPicker = std::function<CString(CComboDirectory& combo, const CString& start)>;

    CComboDirectory() = default;
    CComboDirectory(const CComboDirectory&) = delete;
    CComboDirectory& operator=(const CComboDirectory&) = delete;

    void SetFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }

    void UpdateReg(const CString& section, const CString& prefix, BOOL save);
    // Lets the user pick a folder, starting in the chosen entry's folder (or the current folder), and puts
    // it at the top. FALSE when cancelled.
    BOOL SelectDirectory();
    // Inserts folder at the top, drops every other entry of exactly that text and chooses the top.
    void AddDirectory(const CString& folder);
    // The chosen entry's text, else the first entry's, else "".
    CString GetDirName();

    // A picked path as an entry: its drive and folder parts with one trailing separator.
    static CString FolderEntry(const CString& picked);
    // The camera dialogs' picker (CDlgSelectDir).
    static CString PickWithFileDialog(CComboDirectory& combo, const CString& start);

protected:
    void ReadRegFile(const CString& section, const CString& prefix);
    void WriteRegFile(const CString& section, const CString& prefix);

private:
    FolderPicker m_picker;
};
