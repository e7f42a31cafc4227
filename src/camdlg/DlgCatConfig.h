// Device connection and settings: the observing site, the imaging ("main") and guide ("sub") cameras with
// their ports, the telescope driver with its COM port or IP address, the optics, the observer and the AO
// unit. Every device call goes to the controller; the dialog mirrors its state every 500 ms. Esc and the
// close box end it like the Close button, which hands the optics to the controller and the chart.
#pragma once

#include <vector>

#include "PicDialog.h"
#include "TelReg.h"

class CCat;
class CCorVelEx;
struct NMHDR;

class CDlgCatConfig : public CPicDialog {
public:
    enum { IDD = 21219 };
    enum : UINT {
        IDC_FOCALLEN = 314, IDC_FRATIO = 315, IDC_OBSERVER = 316, IDC_FOCALLEN_SPIN = 317,
        IDC_FRATIO_SPIN = 318, IDC_SUB_FOCALLEN = 319, IDC_SUB_FOCALLEN_SPIN = 320, IDC_SUB_FRATIO = 321,
        IDC_SUB_FRATIO_SPIN = 322,
        IDC_COM_PORT = 4098, IDC_CONNECT_MAIN = 4185, IDC_CONNECT_SUB = 4186, IDC_TEL_LIST = 4187,
        IDC_CONNECT_TELE = 4188, IDC_CCD_MAIN = 4189, IDC_PORT_MAIN = 4190, IDC_CCD_SUB = 4191,
        IDC_PORT_SUB = 4192, IDC_SEND_DATE = 4193, IDC_EDIT_OBS = 4195, IDC_OBS = 4197, IDC_ADD_OBS = 4198,
        IDC_SUB_SCOPE = 4251, IDC_DEL_OBS = 4274, IDC_CONNECT_BOTH = 4285, IDC_SEND_ON_CONNECT = 4287,
        IDC_SUB_LABEL1 = 4288, IDC_SUB_LABEL2 = 4289, IDC_SUB_LABEL3 = 4290, IDC_MAIN_BUSY = 4291,
        IDC_SUB_BUSY = 4292, IDC_COM_BUSY = 4293, IDC_IP_BUSY = 4295, IDC_IP_LABEL = 4325, IDC_IP = 4326,
        IDC_COM_LABEL = 4327, IDC_USE_AO = 4328,
    };
    static constexpr UINT kRefreshTimer = 10000;

    CDlgCatConfig(CCat* cat, CCorVelEx* chart, CWnd* parent = nullptr);

    int m_nFocalLen = 0;
    CString m_strObserver;
    double m_dFratio = 0;
    int m_nSubFocalLen = 0;
    double m_dSubFratio = 0;
    int m_bSubScope = 0;
    int m_bSendObsDate = 0;
    int m_bUseAO = 0;

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnSelchangeCslCmbCcdMain();
    afx_msg void OnSelchangeCslCmbCcdSub();
    afx_msg void OnSelchangeCslCmbPortMain();
    afx_msg void OnSelchangeCslCmbPortSub();
    afx_msg void OnSelchangeTslLstTel();
    afx_msg void OnSelchangeTslCmbPort();
    afx_msg void OnCfgBtnConnectMain();
    afx_msg void OnCfgBtnConnectSub();
    afx_msg void OnCfgBtnConnectBoth();
    afx_msg void OnCfgBtnConnectTele();
    afx_msg void OnCfgBtnSendDate();
    afx_msg void OnBtnAddObs();
    afx_msg void OnBtnEditObs();
    afx_msg void OnBtnDelObs();
    afx_msg void OnSelendokCfgCmbObservation();
    afx_msg void OnChangeCfgEdtFocallen();
    afx_msg void OnChangeCfgEdtFratio();
    afx_msg void OnChangeCfgEdtSubFocallen();
    afx_msg void OnChangeCfgEdtSubFratio();
    template <class T>
    void SpinOptic(NMHDR* header, LRESULT* result, T CDlgCatConfig::*value, T step);
    afx_msg void OnDeltaposSpnFocallen(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposSpnFratio(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposCfgSpnSubFocallen(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposCfgSpnSubFratio(NMHDR* header, LRESULT* result);
    afx_msg void OnCfgChkSubFocallen();
    afx_msg void OnCfgChkSendObsdate();
    afx_msg void OnFieldchangedCfgIpaIpTele(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeIp();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void InitCombo(UINT id);
    void SelCombo(UINT id, int* code);
    void GetTelDll();
    void GetComPort();
    void UpdateStatus();
    void UpdateObsCombo();
    void ConnectMain(BOOL ask);
    void ConnectSub(BOOL ask);
    void TelSendDateObs(BOOL ask);
    // The IP control's address as "Telescope"/"IP", where the driver reads it.
    void StoreIp();

    // The optics edits read without complaint, clamped to their ranges and written back when one changed.
    void ReadOptics();
    void WriteOptics();
    bool ClampOptics();
    void ShowItem(UINT id, BOOL show);
    void EnableItem(UINT id, BOOL enable);
    void SetItemTextIfDifferent(UINT id, const CString& text);
    bool Ask(UINT textId);

    CCat* m_pCat;
    CCorVelEx* m_pChart;
    int m_nCcdMain = 0;
    int m_nCcdSub = 10;
    int m_nPortMain = 6;
    int m_nPortSub = 6;
    int m_bMainConnected = 0;
    int m_bSubConnected = 0;
    std::vector<CTelDllSetting> m_TelDlls;
    int m_bTelConnected = 0;
    CString m_strTelDll;
    CString m_strComPort;
    CString m_strIP;
    CString m_strConnectKind;
    bool m_bWriting = false;
};
