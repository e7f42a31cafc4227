// The two questions of an element import: an object without identification, and an object whose
// identification is already registered (or, for an update, that the user has changed). Both close only
// through OK; Esc does nothing, so every object gets an answer.
#pragma once

#include "VelDialog.h"

class CImportBlankId : public CVelDialog {
public:
    enum { IDD = 13024 };
    explicit CImportBlankId(CWnd* parent = nullptr);

    CString m_strName;  // the object's Japanese name
    int m_nChoice = 0;  // 0 skip this one, 1 skip all without id, 2 register under m_strNewId
    CString m_strNewId;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override {}
    afx_msg void OnChoice();
    DECLARE_MESSAGE_MAP()
};

class CImportDuplicate : public CVelDialog {
public:
    enum { IDD = 13025, IDD_UPDATE = 13026 };
    // templateId 13025 for an import, 13026 for an update.
    explicit CImportDuplicate(UINT templateId = IDD, CWnd* parent = nullptr);

    // 0 skip this one, 1 skip all of them, 2 overwrite this one, 3 overwrite all, 4 register under m_strNewId
    int m_nChoice = 0;
    CString m_strName;
    CString m_strId;
    CString m_strNewId;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override {}
    afx_msg void OnChoice();
    DECLARE_MESSAGE_MAP()
};
