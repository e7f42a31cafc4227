// The guide status bar: the small modeless window open while the telescope is guided. It starts guiding in
// the camera worker, shows the guide star, the last deviation in X and Y and the AO unit's state, pauses and
// resumes, repeats AO on/off cycles (dither), switches the guide camera's fan and feeds the guide history.
// The worker writes the status word and copies each guide frame into the guide image under the guide lock;
// this window reads and clears the word under the same lock.
#pragma once

#include <memory>

#include "GuideLevels.h"
#include "CcdRecords.h"
#include "PicSampleDialog.h"
#include "Sync.h"

class CBrush;
class CCat;
class CDlgAutoGuideHistory;
class CVelImage;

class CBarAOGuideStatus : public CPicSampleDialog, public CGuideLevels {
public:
    enum { IDD = 1779 };
    enum : UINT {
        IDC_PROGRESS_TEXT = 3092, IDC_PROGRESS = 3093, IDC_PICTURE = 124,
        IDC_DX = 3094, IDC_DY = 3095, IDC_HISTORY = 3096, IDC_LEVEL_SLIDER = 3097,
        IDC_LEVEL_MIN = 3098, IDC_LEVEL_MIN_SPIN = 3099, IDC_LEVEL_AUTO = 3100,
        IDC_LEVEL_MAX = 3101, IDC_LEVEL_MAX_SPIN = 3102, IDC_STOP_START = 3103, IDC_CLOSE = 3104,
        IDC_DITHER = 3105, IDC_FAN_ON = 3127,
        IDC_AO_GROUP = 3091, IDC_MIRROR_LABEL = 3121, IDC_MIRROR_X = 3123, IDC_MIRROR_Y = 3124,
        IDC_MIRROR_X_LABEL = 3125, IDC_MIRROR_Y_LABEL = 3126,
        IDC_RATE_LABEL = 3106, IDC_RATE = 3107, IDC_RATE_UNIT = 3108,
        IDC_RMS_LABEL = 3109, IDC_RMS = 3110, IDC_RMS_UNIT = 3111,
        IDC_COUNT_LABEL = 3112, IDC_COUNT_RATIO = 3113,
    };
    static constexpr UINT kStatusTimer = 5454;
    static constexpr UINT kDitherTimer = 5455;
    static constexpr int kWidthAO = 535;
    static constexpr int kWidthRelay = 363;
    // How long the close sequence waits for the worker to leave guiding.
    static constexpr int kCloseWaitMs = 30000;
    static constexpr COLORREF kOverColor = RGB(255, 0, 0);

    CBarAOGuideStatus(CCat* cat, CGamma* gamma, CWnd* owner);
    ~CBarAOGuideStatus() override;

    // Template 1779; FALSE for a null parent.
    BOOL Create(CWnd* parent);
    // Show creates the window when needed, shows it and starts guiding; hide ends guiding first. FALSE when
    // the window could not be made, or when guiding did not end (the window then stays).
    BOOL Show(CWnd* parent, BOOL show);
    BOOL IsShown() const { return m_bShown; }
    void SetShow(BOOL show) { m_bShown = show; }
    BOOL IsGuiding() const { return m_bGuiding; }
    void SetCCatPtr(CCat* cat) { m_pCat = cat; }
    void SetDlgAutoGuideHistory(CDlgAutoGuideHistory* history) { m_pHistory = history; }
    void UsePseudoStar(BOOL use) { m_bPseudoStar = use; }
    void SetParameter(const CCcdAutoGuide&) {}

    // The start sequence: fields emptied, the window sized for the mode, guiding started in the worker.
    void Init();
    // The latest guide result into the fields, the history and the picture.
    void UpdateStatus();

    void InitProgress(int max);
    void SetProgressVal(int value);
    void SetProgressMsg(const char* text);
    void EndProgress();

    void UpdateRegistry(BOOL save, const char* section) override;

    // The status word read and set to 0 in one step under the guide lock.
    int TakeStatus();
    // The direction labels at the picture's left, right, top and bottom edges for the camera-direction bits.
    static void DirectionLabels(BYTE bits, const char* labels[4]);
    const CCcdAutoGuide& GetRecord() const { return m_Record; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    afx_msg void OnBaoBtnStopStart();
    afx_msg void OnBaoBtnHistory();
    afx_msg void OnBaoBtnClose();
    afx_msg void OnLevelAutoAdjust();
    afx_msg void OnBaoChkDither();
    afx_msg void OnBaoChkFanon();
    afx_msg void OnChangeBaoEdtLevelMin();
    afx_msg void OnChangeBaoEdtLevelMax();
    afx_msg void OnDeltaposBaoSpnLevel(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnSlideMin(WPARAM position, LPARAM id);
    afx_msg LRESULT OnSlideMax(WPARAM position, LPARAM id);
    afx_msg LRESULT OnAOPicture(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // The status timer's work for one value taken from the status word.
    void HandleStatus(int status);
    // Ends guiding, waiting for the worker at most kCloseWaitMs; FALSE when it did not end.
    BOOL BeforeClose();
    void Pause();
    // Whether the worker still guides (the close sequence waits for it to stop).
    virtual BOOL WorkerGuiding();

    int m_nCloseWaitMs = kCloseWaitMs;

    int m_nStatus = 0;  // written by the worker under m_GuideLock
    CCcdAutoGuide m_Record;
    std::unique_ptr<CVelImage> m_pGuideImage;  // the latest guide frame, under m_GuideLock
    CCriticalSection m_GuideLock;
    double m_dStarX = 0.0, m_dStarY = 0.0;  // the guide star in the frame

private:
    void Message(const char* text);
    void RefreshLevelFields();
    void ReadLevelFields();
    void ChangeLevel();
    void OrderAndClamp(bool minimumChanged);
    void SetThumbs();
    void EnableLevels(BOOL enable);
    void EnableAOGroup(BOOL enable);
    void DrawCameraDir(CDC* dc);

    CCat* m_pCat;
    CWnd* m_pOwner;
    CWnd* m_pParent = nullptr;
    CDlgAutoGuideHistory* m_pHistory = nullptr;
    CCcdCamera m_Camera;
    int m_nLastStatus = 0;
    BOOL m_bSkipNextUpdate = FALSE;
    BOOL m_bGuiding = FALSE;
    BOOL m_bAORunning = FALSE;
    BOOL m_bClosed = FALSE;
    BOOL m_bShown = FALSE;
    BOOL m_bTimerBusy = FALSE;
    BOOL m_bXOver = FALSE, m_bYOver = FALSE;
    BOOL m_bPseudoStar = FALSE;
    int m_nStatusInterval = 2500;
    int m_nDitherInterval = 20000;
    CMemoryDIB m_aoDib;
};
