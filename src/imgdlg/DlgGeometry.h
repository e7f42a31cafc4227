// The plain dialogs that change the geometry of the document's image: canvas size, resolution, rotation,
// scroll and soft binning. Each resets the image's reference points when it succeeds.
#pragma once

#include "PicDialog.h"

struct NMHDR;

class CDlgResize : public CPicDialog {
public:
    enum { IDD = 8009 };
    explicit CDlgResize(CWnd* parent = nullptr);
    int m_nWidth = 0;
    int m_nHeight = 0;
    COLORREF m_crBackground = 0;  // the main frame's background colour, set by the caller
    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSpinWidth(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinHeight(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

class CDlgResolution : public CPicDialog {
public:
    enum { IDD = 8007 };
    enum { UNIT_PIXEL = 0, UNIT_PERCENT = 1 };
    enum { ASPECT_FIXED = 0, ASPECT_FREE = 1, ASPECT_ST6 = 2 };
    explicit CDlgResolution(CWnd* parent = nullptr);
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_dWidthPercent = 100.0;
    double m_dHeightPercent = 100.0;
    int m_nUnit = UNIT_PIXEL;
    int m_nAspect = ASPECT_FIXED;
    int m_nMethod = 1;  // 0 bicubic, 1 bilinear
    double m_dRatio = 1.0;  // height / width of the image
    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void WidthChanged();
    void HeightChanged();
    // The fields of the unit not in use follow those in use; then the controls.
    void FollowOtherUnit();
    void ShowUnit();
    afx_msg void OnChangeWidth();
    afx_msg void OnChangeHeight();
    afx_msg void OnSpinWidth(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinHeight(NMHDR* header, LRESULT* result);
    afx_msg void OnUnit();
    afx_msg void OnAspect();
    afx_msg void OnMethod();
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;  // the dialog writes its own edits
};

class CDlgRotate : public CPicDialog {
public:
    enum { IDD = 8016 };
    explicit CDlgRotate(CWnd* parent = nullptr);
    double m_dAngle = 0.0;
    int m_nClock = 0;      // 0 clockwise, 1 counterclockwise
    BOOL m_bSizeFixed = FALSE;
    COLORREF m_crBackground = 0;
    BOOL CheckValue() override { UpdateData(TRUE); return TRUE; }
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSpinAngle(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

class CDlgScroll : public CPicDialog {
public:
    enum { IDD = 8049 };
    explicit CDlgScroll(CWnd* parent = nullptr);
    int m_nDirection = 0;  // 0 up, 1 down, 2 right, 3 left
    int m_nShift = 0;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSpinShift(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

class CDlgSoftBinning : public CPicDialog {
public:
    enum { IDD = 8024 };
    explicit CDlgSoftBinning(CWnd* parent = nullptr);
    int m_nBinX = 1;
    int m_nBinY = 1;
    BOOL m_bLevel = TRUE;
    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSpinX(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinY(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
