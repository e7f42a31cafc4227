// How the chart shows the planets and the Earth: a grid of ticks, one row per body and one column per item,
// with buttons that set a column for all planets, the disk magnification and the planets' motion vectors.
// The view mode read on opening (sky or solar system) decides which orbit items exist and what is sent.
#pragma once

#include "FocusButton.h"
#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

class CDlgPlanet : public CVelDialog {
public:
    enum { IDD = 13008 };
    enum { kBodies = 9, kEarth = 8, kColumns = 10 };
    // Columns of the grid; the two language radios are columns kJapanese and kEnglish.
    enum Column { kDisplay, kName, kJapanese, kEnglish, kMagnitude, kDate, kSkyOrbit, kPerpendicular, kOrbitLine,
                  kOrbitalPlane };

    explicit CDlgPlanet(CWnd* parent = nullptr);
    CDlgPlanet(CCorVel* engine, CCorVel* engine2, CWnd* parent = nullptr);

    // The control of a cell, 0 where the Earth has none.
    static int CellId(int body, int column);

    int m_nFlag[kBodies][kColumns] = {};  // ticks (the language columns unused)
    int m_nLanguage[kBodies] = {};        // 0 Japanese, 1 English
    int m_nMultiplier = 1;
    int m_nMultiplierMin = 1, m_nMultiplierMax = 500;
    int m_nVectorVisible = 0, m_nVectorSpan = 1, m_nVectorMultiplier = 1;
    BOOL m_bSolarSystem = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnVector();
    afx_msg void OnColor();
    DECLARE_MESSAGE_MAP()

private:
    void ReadEngine();
    void ShowValues();
    void TakeValues();
    void EnableRow(int body);
    void ApplyPerpendicular(int body);
    bool Ask(const CString& path);
    void Send(const CString& path, bool on);
    bool AllPlanetsButton(int id);

    CFocusButton m_focus[kColumns][kBodies];
    CVelButton m_buttons[22];
    CVelEdit m_editMultiplier;
};
