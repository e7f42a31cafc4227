// Colour balance: an offset of -100 .. 100 per colour plane (all 0 when the dialog opens).
#pragma once

#include "PicValueDialog.h"

class CDlgColorBalance : public CPicValueDialog {
public:
    enum { IDD = 8018 };
    explicit CDlgColorBalance(CWnd* parent = nullptr);

    double m_dRed = 0.0;
    double m_dGreen = 0.0;
    double m_dBlue = 0.0;

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
