// The autoguider detail settings: the star search, the minimum and maximum moves (in seconds or in
// pixels, each converted to the other with the calibrated speeds), lost-star handling, the correction and
// backlash strengths, the calibration moves, the star-candidate brightness and the guide log folder. The
// guide settings dialog fills the members (with the four calibrated speeds), runs it modally and takes
// them back on OK.
#pragma once

#include "FwString.h"
#include "GuideFields.h"
#include "PicDialog.h"

class CCat;

class CDlgAutoGuideDetail : public CPicDialog {
public:
    enum { IDD = 1771 };
    // Spin buttons are their edit's id + kSpinOffset.
    static constexpr UINT kSpinOffset = 1000;
    enum : UINT {
        IDC_XONLY = 284, IDC_RANGE = 282,
        IDC_MIN_SEC_RA = 265, IDC_MIN_SEC_DEC = 267, IDC_MIN_PX_RA = 277, IDC_MIN_PX_DEC = 279,
        IDC_MAX_SEC_RA = 269, IDC_MAX_SEC_DEC = 271, IDC_MAX_PX_RA = 292, IDC_MAX_PX_DEC = 294,
        IDC_MIN_IN_SEC = 3035, IDC_MIN_IN_PX = 3036, IDC_MAX_IN_SEC = 3037, IDC_MAX_IN_PX = 3038,
        IDC_MIN_SEC_LABEL = 3033, IDC_MIN_PX_LABEL = 3034, IDC_MAX_SEC_LABEL = 3130, IDC_MAX_PX_LABEL = 3131,
        IDC_DEC_LABEL = 3032,
        IDC_LOST_DIMMING = 3134, IDC_RETRY = 263, IDC_MSG_SHOW = 3017, IDC_MSG_NONE = 3016,
        IDC_AGGRESSIVE_RA = 273, IDC_AGGRESSIVE_DEC = 275,
        IDC_BACKLASH = 3049, IDC_BACKLASH_LABEL = 3050, IDC_BACKLASH_RA = 288, IDC_BACKLASH_DEC = 290,
        IDC_CALIB_RA = 281, IDC_CALIB_DEC = 286, IDC_THRESHOLD = 309,
        IDC_LOG = 3018, IDC_LOG_PATH = 3019, IDC_LOG_BROWSE = 3020,
    };

    explicit CDlgAutoGuideDetail(CCat* cat = nullptr, CWnd* parent = nullptr);

    BOOL m_bXOnly = FALSE;
    int m_nRange = 0;                          // pixels
    double m_dTMinMoveX = 0, m_dTMinMoveY = 0; // minimum moves, s
    double m_dSenseX = 0, m_dSenseY = 0;       // minimum moves, pixels
    double m_dTMaxMoveX = 0, m_dTMaxMoveY = 0; // maximum moves, s
    double m_dMaxSenseX = 0, m_dMaxSenseY = 0; // maximum moves, pixels
    int m_nMinUnit = 0, m_nMaxUnit = 0;        // 0 seconds, 1 pixels
    int m_nLostDimming = 0;                    // percent of dimming that counts as lost
    int m_nRetry = 0;
    int m_nMessage = 0;                        // 0 show a message, 1 go on without
    double m_dAggressiveX = 0, m_dAggressiveY = 0;
    BOOL m_bBacklashComp = FALSE;
    double m_dBacklashAggressiveX = 0, m_dBacklashAggressiveY = 0;
    double m_dTCalibX = 0, m_dTCalibY = 0;     // calibration moves, s
    int m_nThreshold = 0;                      // star-candidate brightness, percent of full range
    BOOL m_bOutputLog = FALSE;
    CString m_strLogPath;
    double m_dPpsRAplus = 0, m_dPpsRAminus = 0, m_dPpsDECplus = 0, m_dPpsDECminus = 0;  // px/s

    // The settings' "CountLimit" and the dimming percent shown here.
    static double CountLimitFromDimming(int percent) { return (100 - percent) * 0.01; }
    static int DimmingFromCountLimit(double countLimit);
    // Round half up to one decimal.
    static double Round1(double v);

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnRefresh();
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    void ReadChoices();
    void ReadAll();
    // After a move field changed: the other unit's field of that axis follows, all eight are rounded.
    void MoveChanged(UINT edit);
    void RoundMoves();
    void UpdateEnabling();
    void SetLogPath(const CString& text);

    CCat* m_pCat;
    CGuideFields m_Fields;
};
