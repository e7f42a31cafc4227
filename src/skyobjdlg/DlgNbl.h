// Deep-sky objects: their four labels, and while a label is on, the catalogues, observing levels, types and
// magnitude range that limit them; outlines and images with their brightness.
#pragma once

#include "SkyObjThemes.h"
#include "VelDialog.h"

struct NMHDR;

class CDlgNbl : public CVelDialog {
public:
    enum { IDD = 12007 };
    explicit CDlgNbl(CWnd* parent = nullptr);
    CDlgNbl(CCorVel* fullChart, CCorVel* subChart, CWnd* parent = nullptr);

    int m_nMark = 0, m_nName = 0, m_nNumber = 0, m_nMagnitude = 0;
    int m_nMessier = 1, m_nNgc = 1, m_nIc = 1;
    int m_nBinocular = 0, m_nTelescope = 0;
    int m_nGlobular = 1, m_nOpen = 1, m_nPlanetary = 1, m_nDiffuse = 1, m_nRemnant = 1, m_nCompound = 1,
        m_nGalaxy = 1;
    int m_nLimit = 1;
    double m_dBright = 0.0, m_dFaint = 12.5;
    int m_nOutline = 0, m_nImage = 0;
    double m_dImageBrightness = 1.0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnLabels();
    afx_msg void OnLimit();
    afx_msg void OnOutline();
    afx_msg void OnImage();
    afx_msg void OnReset();
    afx_msg void OnColor();
    afx_msg void OnDeltapos(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    bool AnyLabel();
    bool CatalogueShown(const char* path);
    void SendHidden(const char* path);
    CSkyObjThemes m_themes;
};
