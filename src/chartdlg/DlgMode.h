// The chart's display form: projection, coordinate system, field rotation or mirroring, and atmospheric
// refraction. Reads the chart's settings when it opens and sends them in one statement on OK; the caller
// receives the chosen projection and coordinate names.
#pragma once

#include "FwString.h"
#include "VelButton.h"
#include "VelDialog.h"

class CDlgMode : public CVelDialog {
public:
    enum { IDD = 11018 };
    CDlgMode(CCorVel* chart, CCorVel* second, CWnd* parent = nullptr);
    explicit CDlgMode(CWnd* parent = nullptr);

    // The strings that receive the chosen names on OK; set before DoModal.
    void SetViewModeInfoPtr(CString* projection, CString* coordinate);

    // The chart language's names of the projections (index 0 to 7) and coordinate systems (0 to 3); an
    // empty text outside the tables.
    static CString ProjectionName(int index);
    static CString CoordinateName(int index);

    int m_nProjection = -1;  // -1 until filled
    int m_nCoordinate = -1;
    int m_nRotation = -1;    // 0 upright, 1 rotated 180 degrees, 2 mirrored left to right, 3 top to bottom
    int m_bRefraction = 0;

    void InitControls();
    // Follows the projection: the coordinate systems it allows, and a choice it does not allow moved.
    void SetCoordButtons();
    void vEnableViewOptions();
    void vDisableViewOptions();
    // Reads the controls and enables or disables the field rotation by the projection.
    void vProcs_ProjectionButtons();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnRadioDefaultproj();
    afx_msg void OnRadioOrthographicproj();
    afx_msg void OnRadioPlanisphere();
    afx_msg void OnRadioSquareproj();
    afx_msg void OnRadioEitoghproj();
    afx_msg void OnRadioSolarsystem();
    afx_msg void OnRadioCelestialglobe();
    afx_msg void OnRadioHemisphireGrobe();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    void ReadControls();
    void ShowControls();

    CString* m_pstrProjection = nullptr;
    CString* m_pstrCoordinate = nullptr;
    CVelGroupBox m_grpProjection;
    CVelGroupBox m_grpCoordinate;
    CVelGroupBox m_grpRotation;
    CVelRadioButton m_rdo[16];
};
