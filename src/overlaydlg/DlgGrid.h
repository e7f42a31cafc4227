// The chart's coordinate grids and reference lines, each with its scale numbers, two markers, and one
// interval for all grids. The line boxes are focus-frame buttons, so the focus shows on their bare ticks.
#pragma once

#include "FocusButton.h"
#include "VelButton.h"
#include "VelDialog.h"

class CDlgGrid : public CVelDialog {
public:
    enum { IDD = 14023, kLines = 12, kMarkers = 2 };
    explicit CDlgGrid(CWnd* parent = nullptr);
    CDlgGrid(CCorVel* full, CCorVel* sub, CWnd* parent = nullptr);
    ~CDlgGrid() override;

    int m_nShow[kLines] = {};
    int m_nNumber[kLines] = {};
    int m_nMarkShow[kMarkers] = {};
    int m_nMarkName[kMarkers] = {};
    int m_nInterval = 0;  // 0..3: 10, 5, 2, 1 degrees

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    afx_msg void OnColor();
    DECLARE_MESSAGE_MAP()

private:
    void EnableSecondBoxes();

    CFocusButton* m_pFocus = nullptr;  // 24, made with the dialog
    CVelGroupBox m_groups[5];
    CVelButton m_btnColor;
};
