// The settings of the automatic display levels: how many standard deviations below and above the mean the
// levels lie, and whether a colour image is levelled per plane or by its brightness. The button applies
// them to the image at once; OK only stores them.
#pragma once

#include "PicDialog.h"

class CDlgAutoLevel : public CPicDialog {
public:
    enum { IDD = 2130 };
    explicit CDlgAutoLevel(CWnd* parent = nullptr);

    double m_dLower = 3.0;  // deviations, 0.1 .. 3 by the spin
    double m_dUpper = 3.0;  // deviations, 0.1 .. 100 by the spin
    int m_nColor = 0;       // 0 each plane, 1 brightness
    int m_bApplied = 0;     // the button has set the image's levels

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSpinLower(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinUpper(NMHDR* header, LRESULT* result);
    afx_msg void OnApply();
    DECLARE_MESSAGE_MAP()

private:
    // The image's levels when the dialog opened, given back by Cancel after the button.
    double m_dLevelMin[3] = {};
    double m_dLevelMax[3] = {};
};
