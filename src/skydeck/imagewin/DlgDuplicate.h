// The title of a duplicated image window. The caller sets the source title, the proposed title, the drive
// and folder of the active document's path and the template whose documents are searched, and reads
// m_strTitle after IDOK. OK is refused for an empty title, the source's own title, and a title that,
// put in the source's folder, is the path of an open document (letter case ignored throughout).
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CDocTemplate;

class CDlgDuplicate : public CDialog {
public:
    enum { IDD = 1009 };
    explicit CDlgDuplicate(CWnd* parent = nullptr);

    CString m_strSrcTitle;
    CString m_strTitle;  // proposed, then chosen
    CString m_strDrive;
    CString m_strDir;
    CDocTemplate* m_pDocTemplate = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
