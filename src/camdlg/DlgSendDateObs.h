// Sending date, time and place to the telescope with a whole-hour offset: the caller puts the signed
// offset into m_nHour before DoModal and reads the signed value back after OK.
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

struct NMHDR;

class CDlgSendDateObs : public CDialog {
public:
    enum { IDD = 4020 };
    enum : UINT { IDC_PLUS = 4247, IDC_MINUS = 4248, IDC_HOUR = 4317, IDC_HOUR_SPIN = 4318 };

    explicit CDlgSendDateObs(CWnd* parent = nullptr);

    int m_nSign = -1;  // 0 "+", 1 "-"
    int m_nHour = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnDeltaposHour(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
