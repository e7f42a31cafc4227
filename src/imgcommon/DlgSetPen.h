// Settings of the retouching pen: what it paints (foreground, background, mean or median of the
// neighbourhood), the strength of the mean and the neighbourhood sizes.
#pragma once

#include "PicDialog.h"

struct NMHDR;

class CDlgSetPen : public CPicDialog {
public:
    enum { IDD = 7311 };
    explicit CDlgSetPen(CWnd* parent = nullptr);

    double m_dStrength = 0.0;  // 0 to 2
    int m_nType = -1;          // 0 foreground, 1 background, 2 mean, 3 median
    int m_nMeanSize = -1;      // 0 small, 1 medium, 2 large
    int m_nMedianSize = -1;

    void UpdateRegistry(BOOL save, const char* section) override;
    // Strength and mean sizes only for the mean, median sizes only for the median.
    void UpdateStatus();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnType();
    afx_msg void OnDeltaposStrength(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
