// The main camera's filter wheel: the wheel model and, per slot, the filter's name, its label (for FITS
// headers and generated file names) and its exposure factor. The slots are remembered per wheel model in
// the sections "FilterWheel\<model>", which the controller reads too; OK hands the wheel to the
// controller, turns it to its current filter and saves it.
#pragma once

#include "CcdRecords.h"
#include "PicDialog.h"

class CCat;
struct NMHDR;

class CDlgCcdFilter : public CPicDialog {
public:
    enum { IDD = 21213 };
    static constexpr int kRows = 6;
    static constexpr UINT IDC_FIL_CMB_WHEEL = 4096;
    static constexpr UINT IDC_FIL_EDT_NAME1 = 4084;    // .. 4089
    static constexpr UINT IDC_FIL_LBL_ROW1 = 4090;     // .. 4095
    static constexpr UINT IDC_FIL_EDT_LABEL1 = 4105;   // .. 4110
    static constexpr UINT IDC_FIL_EDT_FACTOR1 = 4242;  // .. 4247
    static constexpr UINT IDC_FIL_SPN_FACTOR1 = 4248;  // .. 4253
    static constexpr double kMaxFactor = 999999.99;
    static constexpr int kWheelWaitMs = 5000;  // how long OK waits for the controller to take the wheel

    CDlgCcdFilter(CCat* cat, CWnd* parent = nullptr);

    void GetFturret(CCcdFturret* out) const { *out = m_Fturret; }
    // No settings of its own: the wheels' sections belong to the controller.
    void UpdateRegistry(BOOL, const char*) override {}

    int m_nWheel = -1;  // combo index
    double m_dFactor[kRows] = {};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnSelchangeFilCmbWheel();
    afx_msg void OnDeltaposFilSpnFactor(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeFilEdtFactor();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateStatus();
    void CtrlToReg(int wheelType);
    void RegToCtrl(int wheelType);
    void ShowRows(const CCcdFturret& wheel);
    int SelectedType();
    void ReadControls();
    void WriteControls();

    CCat* m_pCat;  // borrowed
    CCcdFturret m_Fturret;
    int m_nQuiet = 0;  // > 0 while the dialog writes its own controls
};
