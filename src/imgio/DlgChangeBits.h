// The question asked when the image's values do not fit the chosen bit depth: clip them (0) or compress
// the whole range into it (1).
#pragma once

#include "Dialog.h"

class CDataExchange;

class CDlgChangeBits : public CDialog {
public:
    enum { IDD = 3011 };
    CDlgChangeBits();

    int m_nAnswer = -1;  // -1 until the writer presets it

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
