// BMP/DIB save settings: 8 or 24 bits.
#pragma once

#include "IoDialog.h"

class CDlgSaveBmp : public CIoPlacedDialog {
public:
    enum { IDD = 3005 };
    CDlgSaveBmp();

    int m_nBitsPixel = 24;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
