// The read-out window of the exposure form: on or off, its upper-left and lower-right corners in binned
// pixels, and taking over the active image's selection. The caller fills the members (flag, corners,
// binning factor, selection, camera record) before DoModal and reads the corners after IDOK.
#pragma once

#include "CcdRecords.h"
#include "Dialog.h"
#include "Geometry.h"
#include "WndMsgMap.h"

struct NMHDR;

class CDlgExposureSubarray : public CDialog {
public:
    enum { IDD = 21225 };
    enum : UINT {
        IDC_SUB_CHK_SUBARRAY = 4030,
        IDC_SUB_EDT_X1 = 4016,
        IDC_SUB_EDT_Y1 = 4017,
        IDC_SUB_EDT_X2 = 4018,
        IDC_SUB_EDT_Y2 = 4019,
        IDC_SUB_SPN_X1 = 4065,
        IDC_SUB_SPN_Y1 = 4066,
        IDC_SUB_SPN_X2 = 4067,
        IDC_SUB_SPN_Y2 = 4068,
        IDC_SUB_BTN_SELECTION = 4286,
    };
    static constexpr UINT kFirstLabel = 4034, kLastLabel = 4039;

    explicit CDlgExposureSubarray(CWnd* parent = nullptr);

    int m_bSubArray = 0;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;  // binned pixels
    int m_nBinning = 1;                              // binning factor
    CRect m_rcSelection;                             // the active image's selection
    CCcdCamera m_Camera;                             // for the chip's width and height

    // The largest X and Y a corner may have at this binning.
    int MaxX() const;
    int MaxY() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChkSubarray();
    afx_msg void OnBtnSelection();
    afx_msg void OnDeltaposCorner(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeCorner();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateStatus();
    // Holds the corners inside the binned chip; TRUE when one moved.
    BOOL ClampCorners();
    void ReadControls();
    void WriteControls();

    int m_nQuiet = 0;  // > 0 while the dialog writes its own controls
};
