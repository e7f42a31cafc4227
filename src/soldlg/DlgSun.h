// How the chart draws and labels the Sun and the Earth's Moon. In the solar-system view the Moon part is
// disabled and not sent, and the Sun is drawn as its surface.
#pragma once

#include "VelButton.h"
#include "VelDialog.h"

class CDlgSun : public CVelDialog {
public:
    enum { IDD = 13012 };
    explicit CDlgSun(CWnd* parent = nullptr);
    CDlgSun(CCorVel* engine, CCorVel* engine2, CWnd* parent = nullptr);

    // One body's settings; halo is the Sun's, umbra the Moon's.
    struct Body {
        int display = 0, outline = 0, name = 0, language = 0, date = 0, realSize = 0, extra = 0;
    };
    Body m_sun, m_moon;
    BOOL m_bSolarSystem = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnColor();
    DECLARE_MESSAGE_MAP()

private:
    void Enable();
    void Show(const Body& b, const int* ids);
    void Take(Body& b, const int* ids);

    CVelGroupBox m_groups[2];
    CVelButton m_btnColor;
};
