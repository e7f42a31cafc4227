// The right ascension, declination and field of a test match, typed by the user.
#pragma once

#include "Dialog.h"

class CDlgCatMatchingTest : public CDialog {
public:
    enum { IDD = 21235 };
    explicit CDlgCatMatchingTest(CWnd* parent = nullptr);

    int m_nRaH = 0;
    double m_dRaM = 0.0;
    int m_nDecD = 0;
    double m_dDecM = 0.0;
    double m_dWidth = 0.0;
    double m_dHeight = 0.0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
