// The mosaic settings: the centre, the layout as frames east-west by north-south or as a size in
// arcminutes, and the overlap of neighbouring frames, kept in section "DlgMosaic". With a controller the
// centre opens at the telescope's position.
#pragma once

#include "PicDialog.h"
#include "SequenceText.h"

class CCat;

class CDlgMosaic : public CPicDialog {
public:
    enum { IDD = 1768 };
    enum : UINT {
        IDC_MOS_EDT_NX = 218,
        IDC_MOS_EDT_NY = 221,
        IDC_MOS_EDT_OVERLAPX = 224,
        IDC_MOS_EDT_OVERLAPY = 227,
        IDC_MOS_RD_NUMBER = 229,
        IDC_MOS_RD_SIZE = 230,
        IDC_MOS_EDT_RAH = 231,
        IDC_MOS_EDT_RAM = 233,
        IDC_MOS_EDT_RAS = 235,
        IDC_MOS_EDT_DECD = 237,
        IDC_MOS_EDT_DECM = 239,
        IDC_MOS_EDT_MINX = 245,
        IDC_MOS_EDT_MINY = 248,
        IDC_MOS_STC_FRAMES_UNIT = 312,
        IDC_MOS_STC_SIZE_UNIT = 313,
        IDC_MOS_STC_STORED_ONLY = 4391,  // the plan is stored; nothing shoots it
    };

    explicit CDlgMosaic(CWnd* parent = nullptr);
    CDlgMosaic(CWnd* parent, CCat* cat);

    void UpdateRegistry(BOOL save, const char* section) override;

    MosaicCentre m_Centre;
    int m_nMethod = 0;  // 0 frames, 1 size
    int m_nX = 1;
    int m_nY = 1;
    double m_dMinX = 1.0;
    double m_dMinY = 1.0;
    double m_dOverlapX = 0.0;
    double m_dOverlapY = 0.0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnMosRdNumber();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyMethod();
    // The imaging camera's field in arcminutes; false without a controller, a camera or a focal length.
    bool FrameArcmin(double* width, double* height) const;
    // Fills the layout of the other method from that of method (0 frames, 1 size) when the field is known.
    void DeriveLayout(int method);

    CCat* m_pCat = nullptr;
};
