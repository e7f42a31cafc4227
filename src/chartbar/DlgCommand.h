// The command input: any statement of the chart language is sent to the chart as typed. The reply of a
// query ("?") is shown and the dialog stays; Control with OK redraws the chart and stays; otherwise OK
// closes. The last 20 texts are offered again (CCommandHistory). A statement that sets the chart's time
// clears the owner's real-time flag, so the clock does not take the typed time back.
#pragma once

#include "CommandHistory.h"
#include "VelDialog.h"
#include "VelList.h"

class CCorVel;

class CDlgCommand : public CVelDialog {
public:
    enum { IDD = 2421 };
    enum : UINT { IDC_COMMAND = 1003, IDC_SAVE_HISTORY = 1004, IDC_REPLY = 1010 };
    static constexpr int kMaxText = 1024;

    CDlgCommand(CCorVel* chart, CWnd* parent);
    explicit CDlgCommand(CWnd* parent = nullptr);

    CCommandHistory& GetHistory() { return m_History; }
    void SetRealTime(int* flag) { m_pRealTime = flag; }
    // Whether a line of the chart language sets the chart's time ("Time = ...", "time.jd = ...").
    static BOOL SetsChartTime(const char* statement);

    int m_bSaveHistory = 0;
    CString m_strCommand;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void AttachControls();
    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    CCommandHistory m_History;
    CVelComboBox m_cbCommand;
    int* m_pRealTime = nullptr;
};
