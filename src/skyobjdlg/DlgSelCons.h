// The choice of the constellations the chart draws, from the 88 by name, with season and zodiac presets.
// It edits its owner's 88 flags in place (flag i for the chart's constellation i + 1) on OK only.
#pragma once

#include "SkyObjThemes.h"
#include "VelDialog.h"
#include "VelList.h"

class CDlgSelCons : public CVelDialog {
public:
    enum { IDD = 12010 };
    CDlgSelCons(CCorVel* fullChart, CCorVel* subChart, CWnd* parent = nullptr);
    void SetSelConsPtr(int* flags) { m_pSelCons = flags; }

    // The chart's constellation numbers of a preset button (3 to 7); empty for others.
    static std::vector<int> PresetNumbers(int buttonId);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnPreset(UINT id);
    afx_msg void OnClear();
    DECLARE_MESSAGE_MAP()

private:
    int* m_pSelCons = nullptr;
    CString m_strNames[88];
    CVelListBox m_list;
    CSkyObjThemes m_themes;
};
