// Sensor cooling of the imaging ("main") and guide ("sub") camera: on or off, the target temperature and
// the cooling mode. A mode is one switch temperature: kSlowThroughout (slow cooling all the way),
// kRapidThroughout (rapid all the way), or -50..30 °C (rapid down to there, slow below). OK hands each
// camera's values to the controller; the dialog keeps its own copy in section "DlgCcdCooling".
#pragma once

#include "PicDialog.h"

class CCat;
struct NMHDR;

class CDlgCcdCooling : public CPicDialog {
public:
    enum { IDD = 21212 };
    enum : UINT {
        IDC_CCL_CMB_CAMERA = 4219,
        IDC_CCL_CHK_COOLING = 6303,
        IDC_CCL_EDT_TEMP = 6301,
        IDC_CCL_SPN_TEMP = 4062,
        IDC_CCL_LBL_TEMP = 6304,
        IDC_CCL_LBL_TEMP_UNIT = 6305,
        IDC_CCL_RD_SLOW = 4247,
        IDC_CCL_RD_RAPID = 4248,
        IDC_CCL_RD_RAPID_TO_SLOW = 4320,
        IDC_CCL_EDT_SWITCH = 4321,
        IDC_CCL_SPN_SWITCH = 4250,
        IDC_CCL_LBL_SWITCH = 4323,
    };
    static constexpr int kSlowThroughout = 2147483647;
    static constexpr int kRapidThroughout = -2147483647 - 1;
    static constexpr int kMinTemp = -50, kMaxTemp = 30;  // °C
    static constexpr const char* kSection = "DlgCcdCooling";

    CDlgCcdCooling(CCat* cat, CWnd* parent = nullptr);

    int GetCooling(BOOL main) const { return main ? m_bMainCooling : m_bSubCooling; }
    int GetRapidToSlowTemp(BOOL main) const { return main ? m_nMainRapidToSlowTemp : m_nSubRapidToSlowTemp; }
    int GetTemp(BOOL main) const { return main ? m_nMainTemp : m_nSubTemp; }
    // Stores a camera's target temperature in the dialog's section at once.
    static void WriteTemp(int temperature, BOOL main);

    void UpdateRegistry(BOOL save, const char* section) override;

    // Shown values (the selected camera's).
    int m_bCooling = 0;
    int m_nCamera = -1;  // combo index
    int m_nTemp = 0;
    int m_nRapidToSlowTemp = 0;
    int m_nMode = -1;    // 0 slow, 1 rapid, 2 rapid to slow
    // Per camera.
    int m_bMainCooling = 0;
    int m_nMainRapidToSlowTemp = kSlowThroughout;
    int m_bSubCooling = 0;
    int m_nSubRapidToSlowTemp = kSlowThroughout;
    int m_nMainTemp = 0;
    int m_nSubTemp = 0;
    int m_bMainExist = 0;
    int m_bSubExist = 0;
    int m_nActiveCcd = -1;
    int m_bCanCoolSeparately = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnSelchangeCclCmbCamera();
    afx_msg void OnCclChkCooling();
    afx_msg void OnDeltaposSpinTemp(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeCclEdtTemp();
    afx_msg void OnRdSlow();
    afx_msg void OnRdRapid();
    afx_msg void OnRdRapidToSlow();
    afx_msg void OnDeltaposCclSpnRapidToSlowTemp(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeEdtRapidToSlowTemp();
    DECLARE_MESSAGE_MAP()

private:
    void GetCoolInfo();
    void LoadDDXVal();
    void UpdateStatus();
    BOOL MainSelected() const;
    int& SelectedTemp() { return MainSelected() ? m_nMainTemp : m_nSubTemp; }
    int& SelectedSwitch() { return MainSelected() ? m_nMainRapidToSlowTemp : m_nSubRapidToSlowTemp; }
    int& SelectedCooling() { return MainSelected() ? m_bMainCooling : m_bSubCooling; }
    void SetMode(int mode);
    void ReadControls();
    void WriteControls();

    CCat* m_pCat;      // borrowed
    int m_nQuiet = 0;  // > 0 while the dialog writes its own controls
};
