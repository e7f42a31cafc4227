// Whether the chart draws the trails of moving objects, always or only during animation.
#pragma once

#include "VelButton.h"
#include "VelDialog.h"

class CDlgTrace : public CVelDialog {
public:
    enum { IDD = 11020 };
    CDlgTrace(CCorVel* chart, CCorVel* second, CWnd* parent = nullptr);
    explicit CDlgTrace(CWnd* parent = nullptr);

    int m_bTrace = 0;          // check box 1044
    int m_nAnimationOnly = -1; // 0 always, 1 only during animation

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg void OnAnmSetCheckTrace();
    DECLARE_MESSAGE_MAP()

    void EnableChoice();

    CVelGroupBox m_grpWhen;
    CVelRadioButton m_rdoAlways;
    CVelRadioButton m_rdoAnimation;
};
