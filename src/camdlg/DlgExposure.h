// The exposure window: a modeless window that takes a series of frames, or runs a batch of differently set
// series, from the imaging or the guide camera through the observation controller, and watches the job on
// a 500 ms status timer. The form always describes the camera chosen at the moment; each camera keeps its
// own set of values (and batch) while the other is chosen, and the per-camera values are stored in section
// "DlgExposure" when the window closes.
//
// The main frame constructs one object and shows and hides its window with Show; the focus window is
// linked with SetDlgCcdFocus, and each of the two windows opens where the other was last placed.
#pragma once

#include <vector>

#include "CatBatch.h"
#include "CatShot.h"
#include "CcdRecords.h"
#include "Geometry.h"
#include "PicDialog.h"

class CCat;
class CDlgCcdFocus;
struct NMHDR;

class CDlgExposure : public CPicDialog {
public:
    enum { IDD = 21210 };
    enum : UINT {
        IDC_EXP_CMB_CAMERA = 4188,
        IDC_EXP_LBL_CAMERA = 4355,
        IDC_EXP_STC_ANGLE = 4216,
        IDC_EXP_GRP_EXPOSURE = 4356,
        IDC_EXP_LBL_TIME = 4357,
        IDC_EXP_EDT_TIME = 4022,
        IDC_EXP_SPN_TIME = 4023,
        IDC_EXP_CMB_UNIT = 4237,
        IDC_EXP_LBL_BINNING = 4358,
        IDC_EXP_CMB_BINNING = 4006,
        IDC_EXP_LBL_COUNT = 4359,
        IDC_EXP_EDT_COUNT = 4025,
        IDC_EXP_SPN_COUNT = 4026,
        IDC_EXP_LBL_TYPE = 4360,
        IDC_EXP_CMB_TYPE = 4024,
        IDC_EXP_CHK_AUTODARK = 4027,
        IDC_EXP_LBL_FILTER = 4178,
        IDC_EXP_CMB_FILTER = 4028,
        IDC_EXP_LBL_SUBARRAY = 4350,
        IDC_EXP_STC_SUBARRAY = 4333,
        IDC_EXP_BTN_SUBARRAY = 4218,
        IDC_EXP_LBL_CENTER = 4351,
        IDC_EXP_CMB_CENTER = 4352,
        IDC_EXP_BTN_ADDBATCH = 4203,
        IDC_EXP_CHK_EDITBATCH = 4241,
        IDC_EXP_GRP_BATCH = 4361,
        IDC_EXP_LST_BATCH = 4202,
        IDC_EXP_STC_TOTAL = 4314,
        IDC_EXP_BTN_DELBATCH = 4205,
        IDC_EXP_BTN_RUNBATCH = 4204,
        IDC_EXP_LBL_AUTOSAVE = 4362,
        IDC_EXP_STC_AUTOSAVE = 4334,
        IDC_EXP_BTN_OPTION = 4183,
        IDC_EXP_BTN_EXPOSE = 4180,
        IDC_EXP_BTN_FOCUS = 4181,
    };
    static constexpr UINT_PTR kStatusTimer = 10001;
    static constexpr UINT kStatusTimerMs = 500;
    static constexpr const char* kSection = "DlgExposure";
    static constexpr double kLongestExposure = 3600.0;  // seconds, in both units
    static constexpr int kMaxFrameCount = 99;

    CDlgExposure(CCat* cat, UINT templateId, CWnd* parent);
    ~CDlgExposure() override;

    using CPicDialog::Create;
    // Makes the modeless window (always from template 21210) and starts the status timer; FALSE for a null
    // parent or when the window cannot be made.
    BOOL Create(CWnd* parent);
    // Shows the window (made on the first show) at the focus window's stored place, or hides it. A non-null
    // parent is remembered for the next call.
    BOOL Show(CWnd* parent, BOOL show);
    BOOL Show(BOOL show) { return Show(m_pParent, show); }

    void SetSelectionRect(CRect* rect);
    // The batch becomes the current one and the imaging camera's.
    void SetBatchData(CCatBatch* batch);
    CCatBatch* GetBatchData() { return &m_Batch; }
    void SetDlgCcdFocus(CDlgCcdFocus* focus) { m_pDlgCcdFocus = focus; }
    CDlgCcdFocus* GetDlgCcdFocus() const { return m_pDlgCcdFocus; }

    // The form's shot: seconds whatever the unit shown, and the sub-array as an exclusive rectangle (empty
    // when it is off).
    double GetExposureTime() const;
    int GetFrameType() const { return m_nFrameType; }
    int GetBinningIdx() const { return m_nBinningIdx; }
    int GetFrameCount() const { return m_nFrameCount; }
    BOOL IsAutoDark() const;
    void GetImageRect(CRect* rect) const;
    // store TRUE: the form into the exposure record; FALSE: the record into the form (and its controls).
    void UpdateExposure(CCcdExposure& exposure, BOOL store);
    LONGLONG CalcFileSize();
    LONGLONG CalcBatchFileSize();

    // The controls' exchange; after writing the controls an edited batch line follows the form.
    BOOL UpdateData(BOOL save = TRUE);
    virtual void UpdateStatus(BOOL refreshBatch);
    void UpdateRegistry(BOOL save, const char* section) override;

    // The values each camera keeps while the other is chosen.
    struct CameraValues {
        int binningIdx = 0;
        CRect subArray;  // x1, y1, x2, y2, all inclusive
        double time = 1.0;
        int frameCount = 1;
        int frameType = CCD_FRAME_LIGHT;
        int autoDark = 0;
        int filterIdx = -1;
        int subArrayOn = 0;
        CSize pixelArray;  // the chip at which the sub-array was set
        int centerIdx = 0;
        CCatBatch batch;
        int editBatch = 0;
        std::vector<int> selected;
    };

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg void OnExpExpose();
    afx_msg void OnExpFocus();
    afx_msg void OnExpBtnOption();
    afx_msg void OnExpBtnSubarray();
    afx_msg void OnExpBtnAddBatch();
    afx_msg void OnExpChkEditBatch();
    afx_msg void OnSelchangeExpLstBatch();
    afx_msg void OnExpBtnRunBatch();
    afx_msg void OnExpBtnDelBatch();
    afx_msg void OnSelchangeExpCmbCamera();
    afx_msg void OnSelchangeExpCmbBinning();
    afx_msg void OnSelchangeExpCmbType();
    afx_msg void OnSelchangeExpCmbUnit();
    afx_msg void OnSelchangeExpCmbFilter();
    afx_msg void OnDeltaposSpinTime(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposSpinCount(NMHDR* header, LRESULT* result);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    // Fills the lists from the controller for the camera in use and loads its values.
    void Init();
    // The filter list from the wheel set up for the camera in use, on the wheel's slot; WheelState is what it
    // was made from (empty without a wheel), so a change made elsewhere while the window stands is seen.
    void FillFilters();
    CString WheelState() const;
    CString m_strWheelShown;
    void SaveDDXVal();
    void LoadDDXVal();
    void UpdateSubArrayInfo();
    void UpdateAutoSaveInfo();
    void UpdateAngle();
    // The batch list rebuilt, index selected (negative: the line that was selected first).
    void UpdateBatchList(int index);
    // While batch editing is on, the form into the first selected line.
    void UpdateBatchContents();
    std::vector<int> SelectedLines() const;
    void SelectLines(const std::vector<int>& lines);

    // The checks of a start; each shows its message and returns FALSE.
    BOOL CheckExposureTime();
    BOOL CheckFrameCount();
    BOOL CheckSubArray();
    BOOL CheckCenter(BOOL batch);
    BOOL CheckGuideAndDark(BOOL batch);

    // Binning factor of a binning entry (1 for an index outside the list).
    int BinningFactor(int index) const;
    // The sub-array reset to the whole binned chip at the selected binning, and switched off.
    void ResetSubArray();
    BOOL HasCenterImaging() const;
    // The guide camera is chosen while it guides: the form is locked.
    BOOL GuideCameraLocked();
    void EnableItem(UINT id, BOOL enable);
    void ShowItem(UINT id, BOOL show);
    void SetItemTextIfChanged(UINT id, const char* text);

    CCat* m_pCat = nullptr;
    CWnd* m_pParent = nullptr;
    CDlgCcdFocus* m_pDlgCcdFocus = nullptr;

public:
    // The form (what the controls show, for the camera in use).
    int m_nCameraIdx = 0;
    double m_dExpTime = 1.0;
    int m_nTimeUnit = 0;  // 0 seconds, 1 minutes
    int m_nBinningIdx = -1;
    int m_nFrameCount = 0;
    int m_nFrameType = -1;
    int m_bAutoDark = 0;
    int m_nFilterIdx = -1;
    int m_nCenterIdx = -1;
    int m_bEditBatch = 0;
    CString m_strAngle;
    int m_bSubArray = 0;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    CSize m_szPixelArray;
    CRect m_rcSelection;

    BOOL m_bBusy = FALSE;
    int m_bMainExist = 0, m_bSubExist = 0;
    int m_nCcd = 0;  // camera in use: 0 imaging, 1 guide
    CCcdCamera m_Camera;
    CCatShot m_Shot;
    CCatBatch m_Batch;
    CameraValues m_Values[2];

protected:
    int m_nQuiet = 0;  // > 0 while the window writes its own controls
};
