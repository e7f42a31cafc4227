// The user-macro dialog: each button records the chart's projection, coordinate system, view angle and
// star limits into macro file 1, 2 or 3, which the macro commands replay.
#pragma once

#include "Dialog.h"
#include "FwString.h"

class CCorVel;

class CDlgMacro : public CDialog {
public:
    enum { IDD = 2420 };
    enum : UINT { IDC_ASSIGN1 = 208, IDC_ASSIGN2 = 209, IDC_ASSIGN3 = 210, IDS_SAVE_FAILED = 2473, IDS_SAVED = 2474 };

    CDlgMacro(CCorVel* chart, CWnd* parent);
    explicit CDlgMacro(CWnd* parent = nullptr);

    // Macro n's file (n = 1..3) in the chart's macro folder; empty for another n.
    static CString GetMacroPath(int n);
    // The name of macro n's file without folder and extension ("macro1"); empty until the dialog opened or
    // for another n.
    CString GetMacroFileName(int n) const;
    // Writes the eight statements of the chart's present view into path; FALSE when it cannot be written.
    BOOL WriteMacro(const CString& path);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnAssign(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    CString m_strPath[3];
    CCorVel* m_pCorVel = nullptr;
};
