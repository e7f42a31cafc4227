// The open-file dialog turned into a folder chooser: the file-type controls are hidden, the name field takes
// a typed folder, and a dummy file name inside a folder stands for that folder. The caller keeps only the
// folder.
#pragma once

#include "CommonDialogs.h"

class CDlgSelectDir : public CFileDialog {
public:
    CDlgSelectDir(BOOL open, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                  CWnd* parent = nullptr);

    // The folder that was accepted: the chosen path itself when it is a folder, else its folder part.
    CString GetFolderOfChoice() const;

    static constexpr const char* kDummyName = "quintor";
    static constexpr const char* kNoSuchFolder = "フォルダが見つかりません。";

protected:
    BOOL OnInitDialog() override;
    void OnFolderChange() override;
    // A folder, or the dummy name inside one, is taken; a path that names no folder is refused with a
    // message and the dialog stays open.
    BOOL OnFileNameOK() override;
};
