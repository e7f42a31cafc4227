// JPEG save settings: quality 1 to 10 (edit and slider kept in step) and the progressive flag.
#pragma once

#include "EditSlider.h"
#include "IoDialog.h"

class CScrollBar;

class CDlgSaveJpeg : public CIoPlacedDialog {
public:
    enum { IDD = 3000 };
    CDlgSaveJpeg();

    int m_nQuality = 7;      // 1 to 10
    int m_nProgressive = 0;  // 0/1

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnChangeQuality();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    DECLARE_MESSAGE_MAP()

private:
    CEditSlider m_quality;
};
