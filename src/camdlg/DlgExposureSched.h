// One entry of a shooting sequence edited in the exposure form: the entry's batch, its start date and time
// in the local zone, goto only, automatic matching and guiding. Modal: the caller sets the entry with
// SetBatchData (and the active image's selection with SetSelectionRect), runs DoModal and on IDOK takes
// *GetBatchData().
#pragma once

#include "DlgExposure.h"
#include "SchedTimeFields.h"

class CDlgExposureSched : public CDlgExposure {
public:
    enum { IDD = 21228 };
    enum : UINT {
        IDC_SCH_CHK_TIME = 4256,
        IDC_SCH_EDT_YEAR = 4257,
        IDC_SCH_SPN_YEAR = 4258,
        IDC_SCH_EDT_MONTH = 4259,
        IDC_SCH_EDT_DAY = 4261,
        IDC_SCH_EDT_HOUR = 4263,
        IDC_SCH_EDT_MINUTE = 4265,
        IDC_SCH_EDT_SECOND = 4267,
        IDC_SCH_SPN_SECOND = 4268,
        IDC_SCH_CHK_MATCHING = 4269,
        IDC_SCH_CHK_GOTO_ONLY = 4332,
        IDC_SCH_STC_TARGET = 4274,
        IDC_SCH_LBL_FIRST_UNIT = 4343,  // "年" .. "秒": 4343 .. 4348
        IDC_SCH_LBL_LAST_UNIT = 4348,
    };

    CDlgExposureSched(CCat* cat, CWnd* parent);

    void UpdateStatus(BOOL refreshBatch) override;

    int m_bStartTime = 0;
    CSchedTimeFields m_Time;
    int m_bAutoMatching = 0;
    int m_bGotoOnly = 0;
    int m_bAutoGuiding = 0;
    CString m_strTarget;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChkTime();
    afx_msg void OnChangeTimeField();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The time fields into the members, each held in its range; while typing, a text that keys at its end
    // can still make a value in range is left as typed.
    void HoldTimeFields(bool typing);
    afx_msg void OnDeltaposTimeField(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    // The edit and spin of a date or time field.
    static UINT EditOf(int field) { return IDC_SCH_EDT_YEAR + 2 * UINT(field); }
    static UINT SpinOf(int field) { return IDC_SCH_SPN_YEAR + 2 * UINT(field); }
};
