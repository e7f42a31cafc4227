// The save dialog for image files: as the open dialog, and it keeps the name's extension in step with
// the chosen file type and refuses names whose format cannot be saved.
#pragma once

#include "DlgFileOpen.h"

class CDlgFileSave : public CDlgFileOpen {
public:
    enum { IDD = 3007 };  // the extra controls below the file dialog's own (a Help button)
    CDlgFileSave(LPCSTR fileName, DWORD flags, LPCSTR filter, int preselect, CWnd* parent = nullptr);

    int m_bPreselect;

    // The name to show after the file type changed to the filter with patterns: name itself when it
    // already matches one of the patterns (letter case ignored) or its extension is all digits (a
    // numbered SBIG file), else name with its extension replaced by (or extended with) that of the first
    // pattern without wildcards ("*.st*" proposes nothing, "*.sbig" does).
    static CString ProposeName(const CString& name, const CString& patterns);

protected:
    BOOL OnInitDialog() override;
    void OnTypeChange() override;
    BOOL OnFileNameOK() override;

private:
    CString SelectedPatterns() const;
    CString m_strNameBeforeTypeChange;
    bool m_bNameNoted = false;
};
