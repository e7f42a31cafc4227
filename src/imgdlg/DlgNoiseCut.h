// Removal of hot and cool pixels, each with its own threshold.
#pragma once

#include "FilterDialog.h"

class CDlgNoiseCut : public CFilterDialog {
public:
    enum { IDD = 8031 };
    explicit CDlgNoiseCut(CWnd* parent = nullptr);
    double m_dThresholdCool = 10.0;  // percent
    double m_dThresholdHot = 10.0;
    BOOL m_bCool = TRUE;
    BOOL m_bHot = TRUE;
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnCheck();
    DECLARE_MESSAGE_MAP()
    void EnableControls();
};
