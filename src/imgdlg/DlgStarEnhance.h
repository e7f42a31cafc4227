// Star enhancement: a blurred copy of the stars above a threshold added back with a coefficient.
#pragma once

#include "FilterDialog.h"

class CDlgStarEnhance : public CFilterDialog {
public:
    enum { IDD = 8081 };
    explicit CDlgStarEnhance(CWnd* parent = nullptr);
    double m_dMag = 1.0;        // the addition coefficient
    int m_nRange = 0;           // blur range 0 small, 1 medium, 2 large
    double m_dThreshold = 1.0;  // percent
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
