// The settings of the pixel-information windows: whether the median and standard-deviation columns show,
// and the over-count and under-count thresholds with the colours their values are shown in.
#pragma once

#include "ColorEdit.h"
#include "PicDialog.h"

class CDlgSetPixelInfo : public CPicDialog {
public:
    enum { IDD = 1020 };
    explicit CDlgSetPixelInfo(CWnd* parent = nullptr);

    COLORREF m_OverColour = RGB(255, 0, 0);
    double m_dOverCount = 65535.0;
    COLORREF m_UnderColour = RGB(0, 0, 255);
    double m_dUnderCount = 0.0;
    int m_bMedian = 0;
    int m_bDeviation = 0;

    void UpdateRegistry(BOOL save, const char* section) override;
    const CColorEdit& GetOverEdit() const { return m_OverEdit; }
    const CColorEdit& GetUnderEdit() const { return m_UnderEdit; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnOverColour();
    afx_msg void OnUnderColour();
    DECLARE_MESSAGE_MAP()

private:
    BOOL ChooseColour(COLORREF& colour);

    CColorEdit m_OverEdit, m_UnderEdit;
};
