// Settings of the matching tool: the largest shift searched (pixels) and sub-pixel shifting.
#pragma once

#include "PicDialog.h"

struct NMHDR;

class CDlgMatching : public CPicDialog {
public:
    enum { IDD = 7310 };
    explicit CDlgMatching(CWnd* parent = nullptr);

    int m_nMaxGap = 0;     // pixels, 0 to 3,000
    int m_bSubPixel = 0;

    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDeltaposGap(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
