// The text tool's dialog: the font dialog with a text field and an anti-aliasing check box below it. The
// caller sets text and antialias before DoModal and reads them, and the font record it passed in, after
// OK; Cancel leaves both as they were. Colour, underline and strike-out are never offered.
#pragma once

#include "CommonDialogs.h"
#include "FwString.h"
#include "RuntimeClass.h"
#include "WndMsgMap.h"

class CDlgTextBox : public CFontDialog {
    DECLARE_DYNAMIC(CDlgTextBox)
public:
    enum { IDD = 9004 };

    CDlgTextBox(LOGFONT* font = nullptr, DWORD flags = CF_SCREENFONTS | CF_EFFECTS, void* printerDc = nullptr,
                CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString m_strText;
    int m_bAntialias;  // set by the caller before DoModal

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ReadControls();

    CString m_strTyped;
    int m_bTyped = 0;
    bool m_bRead = false;
};
