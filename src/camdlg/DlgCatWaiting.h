// The controller's waiting times (the settling wait of a series while guiding, the filter change and the
// wait after a goto) and whether operations are confirmed by message boxes. OK hands them to the
// controller, which stores them; Cancel changes nothing.
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

class CCat;
struct NMHDR;

class CDlgCatWaiting : public CDialog {
public:
    enum { IDD = 21236 };
    enum : UINT {
        IDC_WTG_EDT_FILTER = 4313,
        IDC_WTG_EDT_GOTO = 4314,
        IDC_WTG_EDT_AG = 4315,
        IDC_WTG_SPN_FILTER = 4250,
        IDC_WTG_SPN_GOTO = 4251,
        IDC_WTG_SPN_AG = 4252,
        IDC_WTG_CHK_MSGBOX = 4331,
    };
    static constexpr double kMaxWait = 3600.0;  // seconds

    CDlgCatWaiting(CCat* cat, CWnd* parent = nullptr);

    double m_dAutoGuideSteady = 0.0;  // seconds
    double m_dFilterWait = 0.0;
    double m_dGotoWait = 0.0;
    int m_bShowMsgBox = 1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnDeltaposWtgSpnAg(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposWtgSpnFilter(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposWtgSpnGoto(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeEdtWtgSpnAg();
    afx_msg void OnChangeEdtWtgSpnFilter();
    afx_msg void OnChangeEdtWtgSpnGoto();
    afx_msg void OnWtgChkMsgBox();
    DECLARE_MESSAGE_MAP()

private:
    void Step(double& value, NMHDR* header, LRESULT* result);
    void ClampTyped(double& value);
    void ReadControls();
    void WriteControls();

    CCat* m_pCat;      // borrowed
    int m_nQuiet = 0;  // > 0 while the dialog writes its own controls
};
