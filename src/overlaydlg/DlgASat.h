// Which artificial satellites the chart draws, and whether they are labelled with names and numbers.
#pragma once

#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

class CDlgASat : public CVelDialog {
public:
    enum { IDD = 14035 };
    explicit CDlgASat(CWnd* parent = nullptr);
    CDlgASat(CCorVel* full, CCorVel* sub, CWnd* parent = nullptr);

    int m_nName = 0;
    int m_nNumber = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnAllOn();
    afx_msg void OnAllOff();
    afx_msg void OnFont();
    DECLARE_MESSAGE_MAP()

private:
    void CheckAll(int check);

    CVelCheckListBox m_list;
    CVelButton m_btnFont, m_btnOn, m_btnOff;
};
