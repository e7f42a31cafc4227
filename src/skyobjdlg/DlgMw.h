// The Milky Way with the Magellanic Clouds, which always follow it: shown or not, drawn as an image or as
// an outline, and the image's brightness (the clouds take a quarter of it).
#pragma once

#include "SkyObjThemes.h"
#include "VelDialog.h"

struct NMHDR;

class CDlgMw : public CVelDialog {
public:
    enum { IDD = 12006 };
    explicit CDlgMw(CWnd* parent = nullptr);
    CDlgMw(CCorVel* fullChart, CCorVel* subChart, CWnd* parent = nullptr);

    int m_nShow = 0;
    int m_nStyle = 0;  // 0 detailed (image), 1 outline
    double m_dBrightness = 1.0;
    int m_nBrightnessCount = 10;  // tenths, 1 to 50

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnShow();
    afx_msg void OnStyle();
    afx_msg void OnColor();
    afx_msg void OnDeltaposBrightness(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CSkyObjThemes m_themes;
};
