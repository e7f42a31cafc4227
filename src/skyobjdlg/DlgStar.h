// The stars: shown or not, their magnitude limit (linked to the angle of view or a fixed range), size,
// labels with their own limit, proper motion, the star data (standard, one extended catalogue or switching
// to it automatically) with the kinds of GSC-ACT entries, and the supernova, nova, nearby-star and Japanese
// star-name overlays. It tells its opener whether extended data is now in use.
#pragma once

#include "SkyObjThemes.h"
#include "VelDialog.h"

struct NMHDR;

class CDlgStar : public CVelDialog {
public:
    enum { IDD = 12011 };
    enum Data { kStandard = 0, kExtended = 1, kAutomatic = 2 };
    enum Ext { kGscAct = 0, kTycho2 = 1, kTycho = 2 };

    explicit CDlgStar(CWnd* parent = nullptr);
    CDlgStar(CCorVel* fullChart, CCorVel* subChart, CWnd* parent = nullptr);
    // On OK the dialog writes 1 there when extended or automatic data is chosen, 0 otherwise.
    void SetExtDataInfoPtr(int* info) { m_pExtDataInfo = info; }

    int m_nVisible = 0;
    int m_nMagMode = 0;  // 0 linked to the angle of view, 1 fixed
    double m_dAutoMin = 0, m_dFixedMax = 0, m_dFixedMin = 0;
    double m_dSize = 1.0;
    int m_nSizeCount = 10;
    int m_nProperName = 0, m_nLanguage = 0;  // 0 Japanese, 1 English
    int m_nBayer = 0, m_nFlamsteed = 0, m_nVariable = 0, m_nMagnitude = 0;
    int m_nLabelLimit = 0;
    double m_dLabelMag = 0;
    int m_nProperMotion = 0;
    double m_dProperMotionMag = 0;
    int m_nData = -1;  // Data, -1 when none
    int m_nExt = -1;   // Ext, -1 when none
    int m_nExtAtOpen = -1;
    int m_nGsc[5] = {};
    int m_nSuperNova = 0, m_nSuperNovaName = 0, m_nNova = 0, m_nNovaName = 0;
    int m_nNearby = 0, m_nNearbyName = 0, m_nJapaneseStar = 0, m_nJapaneseStarName = 0;
    int m_nLowCount = -20;
    int m_nHighCount = 80;  // the steppers' upper bound in tenths, by the data

    // The catalogue of an engine name (any case, with or without the hyphen), -1 when unknown.
    static int ExtFromName(const CString& name);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnVisible();
    afx_msg void OnMagMode();
    afx_msg void OnDependents();
    afx_msg void OnStandard();
    afx_msg void OnExtended();
    afx_msg void OnAutomatic();
    afx_msg void OnExtRadio(UINT id);
    afx_msg void OnMagReset();
    afx_msg void OnSizeReset();
    afx_msg void OnFont();
    afx_msg void OnDeltapos(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    int CheckedExt();
    double DefaultFaintest(int row);  // row -1 standard, else Ext
    void ApplyDataRule();
    void ApplyGscRule();
    void SetBound(int row);
    void ClampMagnitudes();
    int* m_pExtDataInfo = nullptr;
    CSkyObjThemes m_themes;
};
