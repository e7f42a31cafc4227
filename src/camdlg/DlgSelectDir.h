// The open-file dialog turned into a folder chooser: the file-name and file-type controls are hidden and
// a dummy file name lets OK accept the folder being shown. The caller keeps only the folder.
#pragma once

#include "CommonDialogs.h"

class CDlgSelectDir : public CFileDialog {
public:
    CDlgSelectDir(BOOL open, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                  CWnd* parent = nullptr);

    // The folder that was accepted: the chosen path itself when it is a folder, else its folder part.
    CString GetFolderOfChoice() const;

    static constexpr const char* kDummyName = "quintor";

protected:
    BOOL OnInitDialog() override;
    void OnFolderChange() override;
};
