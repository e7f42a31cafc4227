// The AO calibration: measures in the camera worker how far the guide star moves when the mirror is driven
// to its limits, and shows, adjusts, saves ("aocalib.ini") and loads the four points X+, X-, Y+, Y- in polar
// form. Run modally by the guide settings window on a copy of the guide record, which it edits in place.
#pragma once

#include "CcdRecords.h"
#include "PicDialog.h"

class CCat;

class CDlgAOCalib : public CPicDialog {
public:
    enum { IDD = 1780 };
    enum : UINT {
        IDC_AMP_XPLUS = 295, IDC_AMP_XMINUS = 299, IDC_AMP_YPLUS = 296, IDC_AMP_YMINUS = 300,
        IDC_DIR_XPLUS = 301, IDC_DIR_XMINUS = 302, IDC_DIR_YPLUS = 303, IDC_DIR_YMINUS = 304,
        IDC_AMP_XPLUS_SPIN = 3033, IDC_AMP_XMINUS_SPIN = 3034, IDC_AMP_YPLUS_SPIN = 3035, IDC_AMP_YMINUS_SPIN = 3040,
        IDC_DIR_XPLUS_SPIN = 3036, IDC_DIR_XMINUS_SPIN = 3037, IDC_DIR_YPLUS_SPIN = 3038, IDC_DIR_YMINUS_SPIN = 3041,
        IDC_PROGRESS_TEXT = 3042, IDC_PROGRESS = 3043,
        IDC_START = 287, IDC_LOAD = 298, IDC_SAVE = 297,
    };
    static constexpr UINT kPollTimer = 1;
    static constexpr UINT kPollMs = 100;

    CDlgAOCalib(CCat* cat, CCcdAutoGuide* record, BOOL starChosen, CWnd* parent = nullptr);

    BOOL IsCalibrating() const { return m_bCalibrating; }
    // Amplitude and direction (degrees, 0 .. 360) of a point, and back.
    static void ToPolar(double x, double y, double* r, double* theta);
    static void FromPolar(double r, double theta, double* x, double* y);

    // The calibration files; FALSE when the file cannot be written / is refused (nothing changed).
    BOOL SaveFile(const CString& path);
    BOOL LoadFile(const CString& path);
    // The worker reported the end (the record's state 2): the result is reported, the fields keep the new
    // points after a success and the previous ones otherwise.
    void OnCalibEnd();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnStart();
    afx_msg void OnLoad();
    afx_msg void OnSave();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ShowPoints();
    void ReadPoints();
    void UpdateControls();
    void Poll();

    CCat* m_pCat;
    CCcdAutoGuide* m_pRecord;
    BOOL m_bStarChosen;
    BOOL m_bCalibrating = FALSE;
    int m_nPolling = 0;
};
