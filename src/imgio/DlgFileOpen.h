// The open dialog for image files: a file dialog that comes back where it was, keeps the filter index
// the user last chose, and leaves the process's current folder as it found it.
#pragma once

#include "CommonDialogs.h"

class CDlgFileOpen : public CFileDialog {
public:
    CDlgFileOpen(BOOL openFileDialog, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                 CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString m_strFilter;
    int m_nFilterIndex = 1;  // the filter chosen now, counted from 1
    CString m_strCurrentDir;

protected:
    BOOL OnInitDialog() override;
    void OnTypeChange() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // The type list's choice, counted from 1 (0 when nothing is chosen).
    int CurrentTypeIndex();
    const char* m_placementSection = "DlgFileOpen";
};
