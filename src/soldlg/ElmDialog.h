// The element editor: the element sets of one comet or minor planet, one page per record. The fields
// follow each other as the user types (q and a through e, T and the pair epoch and M); a page is checked
// and turned back into its record when another page is chosen, a page is added, and on OK. A page shows
// the record's values as they stand (a and M are derived for it); a field the user did not change goes
// back into the record exactly as it was read, so an unchanged record is accepted and stays the same.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ElementEditing.h"
#include "VelDialog.h"

class CElmDialog : public CVelDialog {
public:
    enum { IDD = 13021 };
    CElmDialog(CCorVel* engine = nullptr, CCorVel* engine2 = nullptr, CWnd* parent = nullptr);
    ~CElmDialog() override;

    // Filled by the caller before DoModal: the object's records in file order (417 bytes each); after IDOK
    // one record per page, kind in column 0, names equal on all pages.
    std::vector<std::string> m_records;
    CString m_strPath;        // the element file (for the caller; the editor does not use it)
    int m_nObjectIndex = -1;  // the edited object in the engine's list, -1 for a new object
    int m_nResult = -1;       // 1 after OK, 0 after Cancel

    int GetCurrentPage() const { return m_nCurrent; }
    int GetTimeMode() const { return m_nTimeMode; }
    int GetDistanceMode() const { return m_nDistMode; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnChangeA();
    afx_msg void OnChangeQ();
    afx_msg void OnChangeE();
    afx_msg void OnChangeEpochOrM();
    afx_msg void OnChangeT();
    afx_msg void OnTimeMode();
    afx_msg void OnDistanceMode();
    afx_msg void OnSelchangePage();
    afx_msg void OnAddPage();
    afx_msg void OnDeletePage();
    DECLARE_MESSAGE_MAP()

private:
    class Form;
    void LimitFields();
    void ShowPage(int page);
    bool StorePage();
    void TimeUpdate(CElementForm& form);
    void ShowModes();
    void Tell(int messageId, int focusId);
    void Tell(const CString& message, int focusId);
    std::vector<std::string> EngineObjectIds() const;

    int m_nCurrent = 0;
    char m_cKind = 'C';
    int m_nTimeMode = 1;
    int m_nDistMode = 1;
    bool m_bGuard = false;
    // The texts the shown page's fields had when it was shown: a field still showing its text is written
    // back exactly as it was read.
    std::map<int, CString> m_shown;
};
