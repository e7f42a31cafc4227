// The File New dialog: title, colour or monochrome, width and height of a blank image. The caller sets the
// members before DoModal and reads them after IDOK; OK is refused while the title is taken by an image
// window or a size is below 1.
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CDlgCreateNew : public CDialog {
public:
    enum { IDD = 7308 };
    explicit CDlgCreateNew(CWnd* parent = nullptr);

    CString m_strTitle;
    BOOL m_bColor = FALSE;  // TRUE colour, FALSE monochrome
    int m_nWidth = 0;
    int m_nHeight = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
