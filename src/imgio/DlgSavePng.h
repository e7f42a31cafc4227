// PNG save settings: compression 1 to 10 (edit and slider kept in step), interlace and bit depth (0 eight
// bits, 1 sixteen bits), exchanged through DDX.
#pragma once

#include "EditSlider.h"
#include "IoDialog.h"

class CDataExchange;
class CScrollBar;

class CDlgSavePng : public CIoPlacedDialog {
public:
    enum { IDD = 3012 };
    CDlgSavePng();

    int m_nCompression = 5;
    int m_nInterlace = 0;
    int m_nBitDepth = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnChangeCompression();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    DECLARE_MESSAGE_MAP()

private:
    CEditSlider m_compression;
};
