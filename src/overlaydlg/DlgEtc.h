// Eight further classes of objects (nicknames, distances of stars, pulsars, X-ray and infrared sources,
// clusters of galaxies, HII regions, the Local Group), each shown or not and mostly with its names. A class
// with a single box shows its objects and names together; a single box left as it opened is not sent, so
// the class keeps what the chart had, even when only one of the two was on.
#pragma once

#include "VelButton.h"
#include "VelDialog.h"

class CDlgEtc : public CVelDialog {
public:
    enum { IDD = 12001, kRows = 8 };
    explicit CDlgEtc(CWnd* parent = nullptr);
    CDlgEtc(CCorVel* full, CCorVel* sub, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    // The engine's state of a single-box row as it opened, sent back when the box is left as it was.
    struct Opened {
        bool visible = false, names = false;
    };
    Opened m_opened[kRows];
    CVelGroupBox m_groups[kRows];
};
