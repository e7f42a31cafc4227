// Hot and cool pixel removal over a list of open documents, each changed in place through the image
// library's noise cut, marked modified and with its undo prepared first.
#pragma once

#include "BatchFrame.h"
#include "PicDialog.h"

class CDlgBatchNoiseCut : public CPicDialog {
public:
    enum { IDD = 11082 };
    enum : UINT {
        IDC_LIST = 1021, IDC_SPARE = 1026, IDC_COUNT = 1020, IDC_DEL = 1022, IDC_ADD = 1023,
        IDC_THRESHOLD = 1326, IDC_THRESHOLD_SPIN = 1327, IDC_THRESHOLD_SLIDER = 1329,
        IDC_COOL = 1492, IDC_HOT = 1493,
    };
    static constexpr int kSliderMax = 30;

    explicit CDlgBatchNoiseCut(CWnd* parent = nullptr);

    double m_dThreshold = 10.0;  // percent
    BOOL m_bCool = TRUE;
    BOOL m_bHot = TRUE;
    int m_nRadius = 1;

    CBatchList m_Lists;
    CBatchRun m_Run;

    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    void UpdateStatus() { m_Lists.UpdateStatus(this); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDestroy();
    afx_msg void OnBtnDel();
    afx_msg void OnBtnAdd();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnChangeEdtThreshold();
    afx_msg void OnDeltaposSpnThreshold(NMHDR* header, LRESULT* result);
    afx_msg void OnCheck();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateThreshold();
    bool m_bWriting = false;  // the edit is being written from the value
};
