// Nebula smoothing: a blur of the faint parts under a threshold, with a mask that spares the stars.
#pragma once

#include "FilterDialog.h"

class CDlgNebularSmooth : public CFilterDialog {
public:
    enum { IDD = 8082 };
    explicit CDlgNebularSmooth(CWnd* parent = nullptr);
    double m_dRadius = 1.0;
    double m_dThreshold = 1.0;  // percent
    int m_nMask = 1;            // 0 none, 1 small, 2 medium, 3 large
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
