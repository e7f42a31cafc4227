// Brightness and contrast (each -100 .. 100, 0 when the dialog opens) about the picture's mean grey.
#pragma once

#include "PicValueDialog.h"

class CDlgBright : public CPicValueDialog {
public:
    enum { IDD = 8012 };
    explicit CDlgBright(CWnd* parent = nullptr);

    double m_dBright = 0.0;
    double m_dContrast = 0.0;
    double m_dAvrGray = 0.0;  // display units, taken from the picture when the dialog opens

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
