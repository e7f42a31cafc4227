// The catalogue magnitude of a standard star. An empty entry keeps the magnitude as it was (-99.99: none).
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

class CDlgStandardMag : public CDialog {
public:
    enum { IDD = 1025 };
    CDlgStandardMag();

    double m_dMagnitude = -99.99;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
