// The guide settings: a guide frame with the guide star (picked automatically or by a click), the telescope
// nudged by the direction buttons, relay or AO guiding with exposure, interval and binning, the relay
// calibration (CRelayCalibRun) with its data (CGuideCalibData) and files, the AO calibration and the detail
// dialogs; the start hands the filled guide record to the controller and opens the guide status bar.
#pragma once

#include <memory>

#include "GuideLevels.h"
#include "CcdRecords.h"
#include "GuideCalibData.h"
#include "GuideFields.h"
#include "PicSampleDialog.h"
#include "RelayCalibRun.h"

class CBarAOGuideStatus;
class CCat;
class CVelImage;

class CDlgAOGuide : public CPicSampleDialog, public CRelayCalibView, public CGuideLevels {
public:
    enum { IDD = 9777 };
    enum : UINT {
        IDC_PROGRESS_TEXT = 311, IDC_PROGRESS = 3025, IDC_STAR_X = 271, IDC_STAR_Y = 272, IDC_STAR_COUNT = 273,
        IDC_PICTURE = 124, IDC_MAG = 4236, IDC_FOCAL = 3002,
        IDC_NORTH = 4164, IDC_EAST = 4165, IDC_WEST = 4166, IDC_SOUTH = 4167, IDC_SPEED = 4171,
        IDC_EAST_SIDE = 250, IDC_WEST_SIDE = 251, IDC_RELAY = 3032, IDC_SYNC = 4169, IDC_SHOOT = 266,
        IDC_RELAY_ONLY = 3083, IDC_AO_RELAY = 3084, IDC_AG_DETAIL = 281, IDC_AO_DETAIL = 3085,
        IDC_EXPOSURE = 253, IDC_EXPOSURE_SPIN = 254, IDC_INTERVAL = 268, IDC_INTERVAL_SPIN = 269,
        IDC_INTERVAL_LABEL = 3128, IDC_INTERVAL_UNIT = 3129, IDC_BINNING = 4083, IDC_DARK = 3010,
        IDC_LEVEL_GROUP = 4060, IDC_LEVEL_SLIDER = 4185, IDC_LEVEL_MIN = 3036, IDC_LEVEL_MAX = 3037,
        IDC_LEVEL_MIN_SPIN = 3038, IDC_LEVEL_MAX_SPIN = 3039, IDC_LEVEL_AUTO = 4101,
        IDC_CALIB_PANEL = 279, IDC_AO_CALIB = 3086, IDC_CALIB_STATE = 3009,
        IDC_DECLINATION = 252, IDC_DECLINATION_SPIN = 265, IDC_CALIB_START = 287, IDC_LOAD = 298, IDC_SAVE = 297,
        IDC_PPS_RA_PLUS = 295, IDC_PPS_RA_MINUS = 299, IDC_PPS_DEC_PLUS = 296, IDC_PPS_DEC_MINUS = 300,
        IDC_PPS_RA_PLUS_SPIN = 3033, IDC_PPS_RA_MINUS_SPIN = 3034, IDC_PPS_DEC_PLUS_SPIN = 3035,
        IDC_PPS_DEC_MINUS_SPIN = 3040,
        IDC_BACKLASH_GROUP = 3052, IDC_BACK_RA_PLUS = 291, IDC_BACK_RA_MINUS = 292, IDC_BACK_DEC_PLUS = 293,
        IDC_BACK_DEC_MINUS = 294, IDC_BACK_RA_PLUS_SPIN = 3041, IDC_BACK_RA_MINUS_SPIN = 3042,
        IDC_BACK_DEC_PLUS_SPIN = 3043, IDC_BACK_DEC_MINUS_SPIN = 3044,
        IDC_DIR_SWAP = 3045, IDC_DIR_INV_RA = 3046, IDC_DIR_INV_DEC = 3047,
        // Labels the enabling rules reach (ids of this window's own).
        IDC_STAR_LABELS = 23400, IDC_MAG_LABEL = 23403, IDC_EXPOSURE_LABEL = 23404, IDC_BINNING_LABEL = 23405,
        IDC_BACKLASH_LABELS = 23406,
    };
    static constexpr UINT kTimer = 1800;
    static constexpr UINT kTimerMs = 100;
    static constexpr int kPanelWidth = 210;
    // A held direction button keeps its relay closed this long from each tick: just past the next one.
    static constexpr double kJogPulseSec = 0.15;
    static constexpr COLORREF kMarkColor = RGB(0, 255, 0);
    static constexpr double kMagnifications[7] = {0.33, 0.5, 0.66, 1.0, 2.0, 3.0, 4.0};

    CDlgAOGuide(CCat* cat, CGamma* gamma, CWnd* parent);
    ~CDlgAOGuide() override;

    // Template 9777; FALSE for a null parent.
    BOOL Create(CWnd* parent);
    BOOL Show(CWnd* parent, BOOL show);
    BOOL IsShown() const { return m_bShown; }
    void SetBarAGStatus(CBarAOGuideStatus* bar) { m_pBar = bar; }

    // CRelayCalibView and the frame's progress.
    void InitProgress(int max) override;
    void SetProgressVal(int value) override;
    void SetProgressMsg(const CString& text) override;
    void SetProgressMsg(const char* text) { SetProgressMsg(CString(text ? text : "")); }
    void EndProgress() override;
    void SetStartButtonText(const CString& text) override;
    void UpdateControls() override;
    void ShowCalibrationResult() override;

    // Fills the guide record from the fields; with limitToStar the read-out is a box around the star.
    void UpdateCcdAutoGuide(BOOL limitToStar);
    void UpdateRegistry(BOOL save, const char* section) override;

    const CCcdAutoGuide& GetRecord() const { return m_Record; }
    CGuideCalibData& GetCalibData() { return m_Calib; }
    BOOL IsStarChosen() const { return m_bStarChosen; }
    double GetStarX() const { return m_dStarX; }
    double GetStarY() const { return m_dStarY; }
    CVelImage* GetGuideFrame() const { return m_pFrame.get(); }
    BOOL IsCalibrating() const { return m_Run.IsCalibrating(); }
    // The frame's value at a point, bilinear between the four neighbours; the last column and row are
    // interpolated with the ones before them.
    static double CountAt(const CVelImage& frame, double x, double y);
    // The guide star chosen at a point of the guide frame: the centroid of the box around it.
    BOOL ChooseStar(CPoint framePoint);

protected:
    // A new guide frame in the picture: the whole frame shown from its corner, levels set automatically.
    void ShowNewFrame();
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnAosBtnAgDetail();
    afx_msg void OnAosBtnAODetail();
    afx_msg void OnAosBtnCalib();
    afx_msg void OnAosBtnAOCalib();
    afx_msg void OnAosBtnShoot();
    afx_msg void OnAosBtnCalibStart();
    afx_msg void OnAosRdEastWest();
    afx_msg void OnAosBtnLoad();
    afx_msg void OnAosBtnSave();
    afx_msg void OnLevelAutoAdjust();
    afx_msg void OnAosBtnSync();
    afx_msg void OnAosChkDirection();
    afx_msg void OnAosRdMethod();
    afx_msg void OnSelchangeMag();
    afx_msg void OnSelchangeBinning();
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnSlideMin(WPARAM position, LPARAM id);
    afx_msg LRESULT OnSlideMax(WPARAM position, LPARAM id);
    afx_msg LRESULT OnCatEvent(WPARAM event, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void Init();
    void DeInit();
    // One tick of the direction buttons.
    void DirectionButtons();
    // The relay or the mount; tests watch them.
    virtual void SendRelay(double east, double west, double north, double south);
    virtual void SendSlew(int direction, BOOL pressed, int speed);
    // Deletes the guide and dark frames and forgets the star.
    void ForgetFrames();

    CGuideCalibData m_Calib;
    CRelayCalibRun m_Run;
    CCcdAutoGuide m_Record;
    BOOL m_bStarChosen = FALSE;
    double m_dStarX = 0.0, m_dStarY = 0.0, m_dStarCount = 0.0;
    int m_nMethod = 0;  // 0 relay only, 1 AO + relay
    std::unique_ptr<CVelImage> m_pFrame;  // the guide frame shown

private:
    // cos(declination field): the equator's RA speeds times this are the star's.
    double RaSpeedFactor() const;
    void ReadFields();
    void WriteFields();
    void FillBinning();
    void PlaceDirectionButtons();
    void ShowStar();
    void ShowCameraDir();
    void SetMethod(int method);
    void ApplyBinningChoice();
    void ChangeLevel();
    void RefreshLevelFields();
    void SetThumbs();
    void DrawMark(CDC* dc);
    void SetPanel(BOOL open);
    CString ItemTextOf(UINT id);

    CCat* m_pCat;
    CWnd* m_pParent;
    CBarAOGuideStatus* m_pBar = nullptr;
    CGuideFields m_Fields;
    CCcdCamera m_Camera;
    CCcdBinningList m_Binnings;
    std::unique_ptr<CVelImage> m_pDark;
    double m_dDarkExposure = 0.0;
    int m_nDarkBinning = -1;
    BOOL m_bShown = FALSE;
    int m_nShooting = 0;
    BOOL m_bPanelOpen = FALSE;
    BOOL m_bDarkStale = FALSE;
    BOOL m_bAOInstalled = FALSE;
    BOOL m_bPseudoStar = FALSE;
    int m_nAOBinning = 0;
    int m_nMagnification = 3;
    BOOL m_bPressed[4] = {};  // N, S, E, W at the previous tick
    CPoint m_ptHome[4];       // the buttons' home places (client coordinates)
    int m_nPierSide = 0;

    // Settings (registry "AutoGuide" and "AOGuide").
    double m_dAggressiveness = 0.5;
    int m_nRelayThreshold = 50, m_nSlewRate = 500, m_nTrackBox = 1;
    double m_dCalibTime = 1.0;
    int m_nCalibTilt = 100;
    double m_dInterval = 5.0, m_dExpTime = 1.0;
    int m_nBinningIdx = 0, m_nRelayBinningIdx = 0;
    int m_nXOnly = 0, m_nRange = 10;
    double m_dTMinMoveX = 0.05, m_dTMinMoveY = 0.05, m_dTMaxMoveX = 1.0, m_dTMaxMoveY = 1.0;
    double m_dTCalibX = 10.0, m_dTCalibY = 10.0;
    double m_dAggressiveX = 0.5, m_dAggressiveY = 0.5;
    double m_dBacklashAggressiveX = 0.0, m_dBacklashAggressiveY = 0.0;
    int m_nBacklashComp = 0, m_nRetry = 3;
    double m_dMaxSenseX = 10.0, m_dMaxSenseY = 10.0, m_dSenseX = 0.5, m_dSenseY = 0.5;
    int m_nThreshold = 1, m_nAbortIfLost = 1;
    double m_dCountLimit = 0.1;
    int m_nIsMinInSecond = 0, m_nIsMaxInSecond = 0, m_nOutputLog = 0;
    CString m_strLogPath;
    double m_dCoordX = 0.0, m_dCoordY = 0.0;
};
