// The motion vectors of one class of solar-system bodies: shown or not, the span of the motion in days
// and the drawing magnification. The caller reads the engine's values before and sends them afterwards.
#pragma once

#include "VelDialog.h"

class CDlgVector : public CVelDialog {
public:
    enum { IDD = 13101 };
    CDlgVector(CCorVel* engine = nullptr, CCorVel* engine2 = nullptr);

    CString m_strKind = "COMET";  // "PLANET", "COMET" or "MINORPLANET"
    int m_nVisible = 0;
    int m_nSpan = 1;
    int m_nMultiplier = 1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnVisible();
    afx_msg void OnVectorColor();
    DECLARE_MESSAGE_MAP()
};
