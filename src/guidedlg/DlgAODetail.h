// The AO detail settings: correction strength, slew rate, relay threshold, the AO calibration's exposure
// and amplitude, the track box, and a test of the mirror (one position, or a repeated move with a period).
// The guide settings dialog fills the members, runs it modally and takes them back on OK.
#pragma once

#include "GuideFields.h"
#include "PicDialog.h"

class CCat;

class CDlgAODetail : public CPicDialog {
public:
    enum { IDD = 1778 };
    enum : UINT {
        IDC_AGGRESSIVE = 3067, IDC_AGGRESSIVE_SPIN = 3068,
        IDC_SLEWRATE = 3069, IDC_SLEWRATE_SPIN = 3070,
        IDC_RELAY_THRESHOLD = 3071, IDC_RELAY_THRESHOLD_SPIN = 3072,
        IDC_CALIB_TILT = 3075, IDC_CALIB_TILT_SPIN = 3076,
        IDC_CALIB_TIME = 3077, IDC_CALIB_TIME_SPIN = 3078,
        IDC_TRACKBOX = 3090,
        IDC_TEST_X = 3062, IDC_TEST_X_SPIN = 3118,
        IDC_TEST_Y = 3063, IDC_TEST_Y_SPIN = 3119,
        IDC_TEST_PERIOD = 3089, IDC_TEST_PERIOD_SPIN = 3120,
        IDC_XY_SET = 3064, IDC_MIRROR_CENTRE = 3065, IDC_TEST = 3088,
    };

    explicit CDlgAODetail(CCat* cat = nullptr, CWnd* parent = nullptr);

    double m_dAggressiveness = 0.0;  // 0 .. 1
    int m_nSlewRate = 0;             // arcseconds per second, 0 .. 1000
    int m_nRelayThreshold = 0;       // percent of full amplitude
    double m_dCalibTime = 0.1;       // AO calibration exposure, s (0.1 .. 600 by the spin)
    int m_nCalibTilt = 0;            // AO calibration amplitude, percent
    int m_nTrackBox = -1;            // 0 4x4, 1 8x8, 2 16x16
    int m_nTestX = 2048, m_nTestY = 2048;
    double m_dTestPeriod = 1.0;      // s

    BOOL IsTesting() const { return m_bTesting; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnXYSet();
    afx_msg void OnMirrorCentre();
    afx_msg void OnTest();
    DECLARE_MESSAGE_MAP()

private:
    void ReadFields();
    void StopTest();
    void UpdateControls();

    CCat* m_pCat;
    CGuideFields m_Fields;
    BOOL m_bTesting = FALSE;
};
