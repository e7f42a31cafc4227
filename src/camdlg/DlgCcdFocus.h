// The focus window: focus frames taken one after another (or one alone) by the controller, shown as a
// zoomable sample with adjustable levels, a reticle and optional mirroring; the brightest pixel is shown
// as the peak and fed to the focus history, and only the visible part of the chip is read out. The
// telescope panel on its right slews the mount while a direction button is held, syncs it on the object
// clicked in the chart, sets the camera roll and the pier side, matches the frame against the star
// catalogue, and moves the pointing by a drag in the picture.
//
// Threads: the controller's worker reads into the two images the window owns and sends
// WM_UNMAKE_OLD_FOCUS_IMAGE / WM_MAKE_NEW_FOCUS_IMAGE without holding its lock; the handlers take the
// controller's lock only while they copy the frame into the sample.
#pragma once

#include <array>
#include <vector>

#include "CatShot.h"
#include "CcdRecords.h"
#include "SubarraySampleDialog.h"
#include "VelImage.h"

class CCat;
class CCorVelEx;
class CDlgCcdFocusHistory;
class CDlgExposure;
class CFont;
class CGamma;
class QWidget;

class CDlgCcdFocus : public CSubarraySampleDialog {
public:
    enum { IDD = 21211 };
    enum : UINT {
        IDC_CAMERA = 4189, IDC_TIME = 4046, IDC_TIME_SPIN = 4047, IDC_BINNING = 4049, IDC_AUTODARK = 4179,
        IDC_CENTER = 4354, IDC_LEVEL_MIN = 4053, IDC_LEVEL_MAX = 4054, IDC_MIN_SPIN = 4099, IDC_MAX_SPIN = 4100,
        IDC_ZOOM = 4242, IDC_GRID = 4187, IDC_MIRROR = 4329, IDC_DRAG = 4253, IDC_SPEED = 4171, IDC_ROLL = 4206,
        IDC_ROLL_SPIN = 4207, IDC_EAST = 4234, IDC_WEST = 4235, IDC_MARK = 4181, IDC_ANGLE = 4215, IDC_STATUS = 4255,
        IDC_PROGRESS = 4254, IDC_PEAK = 4103, IDC_HISTORY = 4183, IDC_ZOOM_UP = 4309, IDC_ZOOM_DOWN = 4310,
        IDC_LEVEL_AUTO = 4101, IDC_SLIDER = 4243, IDC_TELESCOPE = 4177, IDC_NORTH = 4164, IDC_EAST_BTN = 4165,
        IDC_WEST_BTN = 4166, IDC_SOUTH = 4167, IDC_SYNC = 4169, IDC_MATCH = 4233, IDC_EXPOSE = 4182,
        IDC_SHOOT_ONCE = 3
    };
    static constexpr UINT kTimerId = 1701;
    static constexpr int kPanelWidth = 160;
    static constexpr double kZoom[7] = {0.33, 0.5, 0.66, 1.0, 2.0, 3.0, 4.0};

    CDlgCcdFocus(CCat* cat, CCorVelEx* chart, CGamma* gamma, CWnd* parent = nullptr);
    ~CDlgCcdFocus() override;

    BOOL Create(CWnd* parent);
    BOOL Show(CWnd* parent, BOOL show);
    BOOL Show(BOOL show) { return Show(m_pParent, show); }
    void SetDlgExposure(CDlgExposure* dialog) { m_pDlgExposure = dialog; }
    void SetDlgFocusHistory(CDlgCcdFocusHistory* history) { m_pDlgHistory = history; }
    // The chart wrapper, once the chart bar exists.
    void SetCorVel(CCorVelEx* chart) { m_pCorVel = chart; }

    int GetBinningIdx() const { return m_nBinningIdx; }
    double GetExposureTime() const { return m_dTime; }
    int GetLevelMin() const { return m_nLevelMin; }
    int GetLevelMax() const { return m_nLevelMax; }
    double GetOrgLevelMin(int plane) const { return m_dAutoMin[Plane(plane)]; }
    double GetOrgLevelMax(int plane) const { return m_dAutoMax[Plane(plane)]; }
    void UpdateSampleImage(CVelImage* image);
    void SetMaxPixel(double peak);

    void UpdateRegistry(BOOL save, const char* section) override;
    void InitAllImages() override;

    // State for tests and the frame.
    BOOL IsContinuous() const { return m_bContinuous; }
    BOOL IsSingleShot() const { return m_bSingleShot; }
    BOOL HasFrame() const { return m_bFrame; }
    BOOL IsPanelShown() const { return m_bPanel; }
    int GetZoomIndex() const { return m_nZoomIdx; }
    double GetMag() const { return m_dMag; }
    const CCatShot& GetShot() const { return m_Shot; }
    CVelImage& GetFrame() { return m_Light; }
    double GetRoll() const { return m_dRoll; }
    CPoint GetSlewButtonCentre(int index) const;  // 0 north, 1 east, 2 west, 3 south, where drawn now
    BOOL IsMirror() const { return m_bMirror; }
    // The level minimum and maximum as the slider thumbs give them, and the thumbs' positions.
    int GetThumb(int thumb) const { return thumb == 2 ? m_nThumb2 : m_nThumb1; }

    // Message handlers, public so the tests drive them as the controls would.
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnFcsBtnShootOnce();
    afx_msg void OnFcsBtnExpose();
    afx_msg void OnFcsBtnHistory();
    afx_msg void OnSelchangeFcsCmbCamera();
    afx_msg void OnSelchangeFcsCmbBinning();
    afx_msg void OnSelchangeFcsCmbCenter();
    afx_msg void OnDeltaposSpinTime(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeFcsEdtTime();
    afx_msg void OnChkAutoDark();
    afx_msg void OnSelchangeFcsCmbMag();
    afx_msg void OnFcsBtnZoomUp();
    afx_msg void OnFcsBtnZoomDown();
    afx_msg void OnLevelAutoAdjust();
    afx_msg void OnChangeFcsEdtMin();
    afx_msg void OnChangeFcsEdtMax();
    afx_msg void OnDeltaposFcsSpnLevel(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnSlideMin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSlideMax(WPARAM wParam, LPARAM lParam);
    afx_msg void OnChkGrid();
    afx_msg void OnFcsChkMirror();
    afx_msg void OnChkDrag();
    afx_msg void OnFcsBtnTelescope();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDirButtonReleased();
    afx_msg void OnDeltaposFcsSpnRoll(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeFcsEdtRoll();
    afx_msg void OnFcsRdTeleE();
    afx_msg void OnFcsRdTeleW();
    afx_msg void OnFcsBtnSync();
    afx_msg void OnFcsBtnImgmtch();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnMakeNewFocusImage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUnmakeOldFocusImage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusBarGauge(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCatEvent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);

    // The direction buttons' pass of timer 1701 (also run by the hide path).
    void DirButton();
    void UpdateStatus();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

private:
    static int Plane(int plane) { return plane < 0 ? 0 : plane > 2 ? 2 : plane; }
    void Init();
    // Focus frames of this window run or are on their way (the worker may be reading into its images).
    BOOL FocusFramesRun() const;
    // A re-show while focus frames run: the timer again and the buttons, nothing else re-initialised.
    void Resume();
    void ShotFocus();
    void SetSubArray();
    BOOL CheckExposureTime();
    BOOL CheckCenter();
    void SaveDDXVal();
    void LoadDDXVal();
    void ApplyLevels();
    void SetZoomIndex(int index);
    // UpdateSampleImage; with mirrorFrame the frame is first turned left to right where it lies (in the
    // same pass over it), and with status the buttons follow.
    void UpdateSample(CVelImage* image, BOOL mirrorFrame, BOOL status);
    // The controls at any window size: the picture takes the room the window has beyond the template's,
    // the columns right of it and the telescope panel keep to the right edge, the lines under it to the
    // bottom. The smallest size is the template's (without the panel while it is hidden).
    void RecordLayout();
    void KeepForm();  // the form read and kept as the shown camera's values
    void ApplyLayout(int cx, int cy);
    void KeepMinimumSize();
    void StopTimer();
    // The start buttons follow the controller: running flags of a job that is no longer there are cleared.
    void FollowJob();
    // Sends the stop of every direction button that is held and forgets them.
    void ReleaseDirections();
    void InitSlewBtnPos();
    void MoveSlewBtnPos();
    void ChangeTelescopeEast(int east);
    void DrawReticle(CDC* dc);
    BOOL InPicture(CPoint point);
    void ClampLevels();

    CCat* m_pCat = nullptr;
    CCorVelEx* m_pCorVel = nullptr;
    CDlgExposure* m_pDlgExposure = nullptr;
    CDlgCcdFocusHistory* m_pDlgHistory = nullptr;
    CWnd* m_pParent = nullptr;

    // Form values.
    int m_nCameraIdx = 0;
    double m_dTime = 1.0;
    int m_nBinningIdx = 0;
    int m_bAutoDark = 0;
    int m_nCenterIdx = 0;
    int m_nLevelMin = 0;
    int m_nLevelMax = -1;
    int m_nZoomCombo = 3;
    int m_bGrid = 0;
    int m_bMirror = 0;
    int m_bDrag = 0;
    int m_nSpeed = 0;
    double m_dRoll = 0.0;
    int m_nPier = 0;  // 0 east, 1 west

    struct CameraSet {
        int binningIdx = 0;
        double time = 1.0;
        int autoDark = 0;
        int centerIdx = 0;
    };
    CameraSet m_Set[2];
    BOOL m_bBothCameras = FALSE;
    int m_nCamera = 0;
    CCcdCamera m_Camera;
    CCatShot m_Shot;
    CVelImage m_Light;
    CVelImage m_Dark;
    BOOL m_bContinuous = FALSE;
    BOOL m_bSingleShot = FALSE;
    BOOL m_bFrame = FALSE;
    BOOL m_bAutoLevelPending = FALSE;
    BOOL m_bRecenterPending = FALSE;
    BOOL m_bPanel = FALSE;
    BOOL m_bDrawing = FALSE;
    BOOL m_bTimer = FALSE;
    double m_dAutoMin[3] = {0, 0, 0};
    double m_dAutoMax[3] = {0, 0, 0};
    int m_nThumb1 = 25;
    int m_nThumb2 = 125;
    int m_nZoomIdx = 3;
    std::array<BOOL, 4> m_bPressed{};  // north, south, east, west
    std::array<CPoint, 4> m_ptHome{};  // north, east, west, south: centres at roll 0
    BOOL m_bHomeKnown = FALSE;          // m_ptHome read from the template; no turn before
    CPoint m_ptRotate;
    COLORREF m_crGrid = 255;
    BOOL m_bDragging = FALSE;
    CPoint m_ptDragStart;
    CPoint m_ptDragLast;
    double m_dMatchRa = 0.0;
    double m_dMatchDec = 0.0;
    BOOL m_bWriting = FALSE;
    CFont* m_pPeakFont = nullptr;
    CPoint m_ptMouse;
    struct ControlPlace {
        QWidget* widget;
        UINT id;
        CRect rect;  // in the template
    };
    std::vector<ControlPlace> m_Places;
    CSize m_szTemplate;  // the template's client size, the panel shown
    int m_nShiftX = 0;   // how far the columns right of the picture stand right of their template place
    double m_dChipW = 0.0;  // field of the last shot, degrees
    double m_dChipH = 0.0;
};
