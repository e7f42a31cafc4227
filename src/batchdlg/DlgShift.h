// The settings of the comet motion shift: motion per unit of time in right ascension and declination,
// the object's declination and the image geometry. The pixel scale can be taken from the camera
// information dialog. Only the placement is kept ("DlgShift"); CPrcShift keeps the values.
#pragma once

#include "PicDialog.h"

class CDlgShift : public CPicDialog {
public:
    enum { IDD = 11080 };
    enum : UINT {
        IDC_UNIT_TIME = 1571, IDC_MOTION_RA = 1575, IDC_UNIT_RA = 135, IDC_MOTION_DC = 1576, IDC_UNIT_DC = 137,
        IDC_POS_DC = 1577, IDC_PIXEL_X = 132, IDC_PIXEL_Y = 133, IDC_ANGLE = 134, IDC_FLIP = 136, IDC_CALC = 143,
    };

    explicit CDlgShift(CWnd* parent = nullptr);

    int m_nUnitTime = -1;
    double m_dMotionRa = 0.0;
    int m_nUnitRa = -1;
    double m_dMotionDc = 0.0;
    int m_nUnitDc = -1;
    double m_dPosDc = 0.0;
    double m_dPixelArcSecX = 0.0;
    double m_dPixelArcSecY = 0.0;
    double m_dImageAngle = 0.0;
    int m_nImageFlip = -1;

    // A pixel scale of 0 is refused: no motion in pixels could come of it.
    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnSftBtnCalc();
    DECLARE_MESSAGE_MAP()
};
