// The constellations: names, lines, boundaries and pictures, asterisms, the Chinese constellations and the
// solar terms, and which of the 88 constellations are drawn (chosen in CDlgSelCons).
#pragma once

#include "SkyObjThemes.h"
#include "VelDialog.h"

class CDlgCons : public CVelDialog {
public:
    enum { IDD = 12002 };
    static constexpr int kConstellations = 88;

    explicit CDlgCons(CWnd* parent = nullptr);
    CDlgCons(CCorVel* fullChart, CCorVel* subChart, CWnd* parent = nullptr);
    // Kept for callers that hand over a selection; the selection is read from the chart instead.
    void SetSelConsPtr(int*) {}

    int m_nSelCons[kConstellations] = {};
    int m_nJapaneseName = 0, m_nEnglishName = 0, m_nAbbreviation = 0, m_nLine = 0, m_nBoundary = 0;
    int m_nPicture = 0;
    int m_nPictureStyle = 0;  // 0 detailed, 1 outline
    int m_nAsterism = 0, m_nAsterismName = 0;
    int m_nChinese = 0, m_nChineseName = 0;
    int m_nCalendar = 0, m_nCalendarName = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnPicture();
    afx_msg void OnRepaint();
    afx_msg void OnShowToggled();
    afx_msg void OnSelect();
    afx_msg void OnColor();
    DECLARE_MESSAGE_MAP()

private:
    CSkyObjThemes m_themes;
};
