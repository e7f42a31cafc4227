// The aperture settings of one photometry list. The radius edits and the centroid check box apply to the
// semi-automatic way only; the search radius to the automatic way, and to the semi-automatic one when the
// centroid search is ticked. Spin clicks keep the star radius below the sky annulus's inner radius.
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

struct NMHDR;

class CDlgPhotometrySetting : public CDialog {
public:
    enum { IDD = 1026 };
    CDlgPhotometrySetting();

    int Method = 0;  // 0 semi-automatic, 1 automatic
    int StarR = 0;
    int SkyIR = 0;
    int SkyDR = 0;
    int SearchG = 0;
    int SearchG_Rad = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    afx_msg void OnChangeMethod();
    afx_msg void OnSpinStar(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinSkyInner(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinSkyWidth(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinSearch(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void EnableControls();
    // After the controls were read: moves value by one (up for a delta of 0 or less), limits it and shows the controls.
    void Step(NMHDR* header, LRESULT* result, int& value, int low, int high);
};
