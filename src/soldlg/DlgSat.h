// Which moons of the planets the chart shows, and how they are labelled (name in Japanese or English,
// number). A moon whose planet is hidden is listed disabled but keeps its tick.
#pragma once

#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

class CDlgSat : public CVelDialog {
public:
    enum { IDD = 13009, kMoons = 23 };
    explicit CDlgSat(CWnd* parent = nullptr);
    CDlgSat(CCorVel* engine, CCorVel* engine2, CWnd* parent = nullptr);

    static const char* MoonPath(int index);

    int m_nName = 0;
    int m_nLanguage = 0;  // 0 Japanese, 1 English
    int m_nNumber = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnName();
    afx_msg void OnColor();
    DECLARE_MESSAGE_MAP()

private:
    CVelCheckListBox m_list;
    CVelGroupBox m_group;
    CVelButton m_btnColor;
};
