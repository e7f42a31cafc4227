// The data update: lists the sections of the update's control file (from the update server or from an
// update file) that are newer than the last update, and fetches, installs and merges the ticked ones.
// The work is EluUpdate's; the dialog keeps the choices and shows the progress.
#pragma once

#include <vector>

#include "EluDownload.h"
#include "EluUpdate.h"
#include "VelDialog.h"

class COrrEluDlg : public CVelDialog {
public:
    enum { IDD = 30102 };
    COrrEluDlg(CCorVel* chart, CCorVel* secondChart, CWnd* parent);
    explicit COrrEluDlg(CWnd* parent = nullptr);

    int GetState() const { return m_nState; }
    const std::vector<CUpdateObject>& Sections() const { return m_sections; }

    // The settings value of the control file's URL (section "Velelu"), and its default.
    static constexpr const char* kControlUrlValue = "ControlUrl";
    static constexpr const char* kDefaultControlUrl = "http://update.orbivane.invalid/products/skydeck/data/ov1update.ini";

protected:
    BOOL OnInitDialog() override;
    // While a scan or an update runs, Close and Esc stop it and then close. What was not yet installed stays
    // as it was; when some sections were already in place, a message says which.
    void OnCancel() override;
    afx_msg void OnEluRadioTypeNet();
    afx_msg void OnEluRadioTypeFile();
    afx_msg void OnEluTypeNetSetup();
    afx_msg void OnEluTypeFileRef();
    afx_msg void OnEluScanUpdate();
    afx_msg void OnCheckchangeList();
    DECLARE_MESSAGE_MAP()

private:
    void ShowUpdateType();
    void ShowIdleInfo();
    bool ScanUpdate();
    bool DoUpdate();
    void Tell(UINT id, const CString& text = CString());
    bool Stopping() const { return m_bStop; }
    std::vector<bool> Ticked();

    CString m_strControlUrl;
    int m_nState = 0;
    int m_nUpdateType = 1;  // 1 network, 0 update file
    EluNetwork m_net;
    CString m_strUpdateFile;
    std::vector<CUpdateObject> m_sections;
    bool m_bBusy = false;  // a scan or an update runs
    bool m_bStop = false;  // the user asked it to stop
};
