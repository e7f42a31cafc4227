// Minimum, maximum or any rank of the samples within a radius.
#pragma once

#include "FilterDialog.h"

class CDlgMinMaxFilter : public CFilterDialog {
public:
    enum { IDD = 8060 };
    explicit CDlgMinMaxFilter(CWnd* parent = nullptr);
    int m_nType = 0;  // 0 minimum, 1 maximum, 2 the rank N
    int m_nN = 0;
    double m_dSize = 1.0;
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // The rank index handed to the filter: the first for the minimum, the last for the maximum, N - 1
    // otherwise, always inside 0 .. Nmax - 1.
    int RankIndex() const;
    static int PreviewAmount(double radius);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void ValueChanged(int index, Change how) override;
    afx_msg void OnKind();
    afx_msg void OnChangeN();
    afx_msg void OnDeltaposN(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
    void Refresh();  // the "1-Nmax" text and the rank controls
};
