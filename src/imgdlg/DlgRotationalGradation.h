// Rotational gradation: the image against itself turned about a centre by a small angle.
#pragma once

#include "FilterDialog.h"

class CDlgRotationalGradation : public CFilterDialog {
public:
    enum { IDD = 8084 };
    explicit CDlgRotationalGradation(CWnd* parent = nullptr);
    double m_dScale = 0.0;  // the angle
    double m_dMag = 2.0;    // the strength
    double m_dCx = 0.0;
    double m_dCy = 0.0;
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChangeCentre();
    afx_msg LRESULT OnDirection(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
