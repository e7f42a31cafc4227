// Offers the entries of a target list, sorted by observation time, for the user to pick one. After IDOK
// the index refers to the dialog's own sorted list; the document is null for a file or no choice.
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "ListTarget.h"
#include "WndMsgMap.h"

class CDlgAddList : public CDialog {
public:
    enum { IDD = 7312 };
    explicit CDlgAddList(CListTarget* source, CWnd* parent = nullptr);

    int GetCurSel() const { return m_nIndex; }
    void GetSelectedItem(int* index, CDocument** doc, CString* text) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    int m_nIndex = -1;
    CDocument* m_pDoc = nullptr;
    CListTarget m_List;
    CString m_strText;
    CListTarget* m_pSource;
};
