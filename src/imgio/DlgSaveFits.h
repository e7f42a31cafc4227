// FITS save settings: BITPIX 8, 16, 32 (integers) or -32, -64 (reals). The data type decides which bit
// counts can be chosen.
#pragma once

#include "IoDialog.h"

class CDlgSaveFits : public CIoPlacedDialog {
public:
    enum { IDD = 3002 };
    CDlgSaveFits();

    int m_nBitsPixel = -32;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnRadio();
    DECLARE_MESSAGE_MAP()

private:
    // Moves a bit count the data type cannot have to 32 and enables only the counts it can have.
    void ApplyDataType();
};
