// The question put before a running exposure, series or sequence is stopped: stop and still transfer the
// frame being exposed (button 4330), stop without it (OK), or go on (Cancel). The dialog only records the
// answer in the transfer flag; the caller passes it to the controller's abort. The last answer is kept as
// "Transfer" (flag, default 1) in the section the caller names, "DlgCcdAbort" by default.
#pragma once

#include "PicDialog.h"

class CDlgCcdAbort : public CPicDialog {
public:
    enum { IDD = 4018 };
    enum : UINT { IDC_ABO_BTN_READ = 4330 };

    explicit CDlgCcdAbort(CWnd* parent = nullptr);

    // TRUE: the frame being exposed is still read out and transferred.
    BOOL m_bTransfer = TRUE;

    // section null: "DlgCcdAbort".
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void OnOK() override;
    afx_msg void OnAboBtnRead();
    DECLARE_MESSAGE_MAP()
};
