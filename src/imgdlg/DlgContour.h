// Isophote contours: the step between contour levels (1 .. 256 by the spin) and whether values outside the
// display level range are processed too.
#pragma once

#include "PicValueDialog.h"

class CDlgContour : public CPicValueDialog {
public:
    enum { IDD = 8066 };
    explicit CDlgContour(CWnd* parent = nullptr);

    int m_nStep = 10;
    int m_bOutOfLevel = 0;

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();
    afx_msg void OnSpinStep(NMHDR* header, LRESULT* result);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
