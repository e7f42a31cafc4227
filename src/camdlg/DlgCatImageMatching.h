// Image matching of one camera frame against the star catalogue: shows where the telescope points, runs
// the controller's matching worker with a progress window, shows the solved place and roll, and syncs or
// re-points the telescope from it.
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CCat;
class CDataExchange;
class CVelImage;

// Decimals shown: right-ascension minutes to 0.01 (0.6 s of time), declination minutes to 0.1 (6 arc
// seconds), the roll to 0.01 degree.
constexpr int kMatchingRaMinuteDecimals = 2;
constexpr int kMatchingDecMinuteDecimals = 1;
constexpr int kMatchingRollDecimals = 2;

// Splits hours or degrees into the whole part and minutes rounded to the decimals shown, a rounding up to
// 60 carried into the whole part (24 h wraps to 0 h); the sign goes to its own text for declinations.
void MatchingSplitRa(double hours, int* whole, double* minutes);
void MatchingSplitDec(double degrees, CString* whole, double* minutes);

class CDlgCatImageMatching : public CDialog {
public:
    enum { IDD = 21226 };
    CDlgCatImageMatching(CCat* cat, CVelImage* image, CWnd* parent = nullptr);

    int m_nTelRaH = 0;
    double m_dTelRaM = 0.0;
    CString m_strTelDecD;
    double m_dTelDecM = 0.0;
    int m_nResRaH = 0;
    double m_dResRaM = 0.0;
    CString m_strResDecD;
    double m_dResDecM = 0.0;
    double m_dRoll = 0.0;
    double m_dTelRa = 0.0;   // hours
    double m_dTelDec = 0.0;  // degrees
    double m_dFieldWidth = 0.0;
    double m_dFieldHeight = 0.0;
    double m_dResultRa = 0.0;
    double m_dResultDec = 0.0;
    int m_bResultValid = 0;

    afx_msg void OnBtnStart();
    afx_msg void OnBtnSetting();
    afx_msg void OnBtnSync();
    afx_msg void OnBtnRepoint();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowPositions();
    void UpdateButtons();

    CCat* m_pCat;
    CVelImage* m_pImage;
};

// The message for a match that did not succeed: the catalogue, the image or the match itself.
CString MatchingFailureText(CCat* cat);

// The modal window while the worker matches: the phase messages move its bar; it ends with OK when the
// worker is done. Cancel stops the worker and ends only once the worker has let go of the image.
class CDlgCatMatchingProgress : public CDialog {
public:
    enum { IDD = 21234 };
    static constexpr UINT kTimerId = 1701;
    static constexpr int kTimerMs = 300;
    // After this long waiting for a stopped worker the window says so.
    static constexpr int kSlowStopMs = 4000;

    CDlgCatMatchingProgress(CCat* cat, CWnd* parent = nullptr);
    int m_bSuccess = 0;
    BOOL IsStopping() const { return m_bStopping; }

    afx_msg LRESULT OnMatchDetect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMatchPair(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMatchFine(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    void OnCancel() override;
    void OnOK() override {}

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CCat* m_pCat;
    BOOL m_bStopping = FALSE;
    int m_nStopTicks = 0;
    LRESULT Phase(const char* text, WPARAM percent);
};
