// The mosaic: a second open image is moved and turned onto the document's image and the two are combined
// by one of four methods; the document's image grows to hold both when the size is fitted (on the button
// and on OK). CDlgMosicSetTcolor picks the transparent colour by a click into a thumbnail of an image.
#pragma once

#include "ComboImage.h"
#include "CtrlThumbnail.h"
#include "PicPreviewDialog.h"

struct NMHDR;

class CDlgMosic : public CPicPreviewDialog {
public:
    enum { IDD = 8041 };
    explicit CDlgMosic(CWnd* parent = nullptr);
    double m_dX = 0.0, m_dY = 0.0, m_dAngle = 0.0;
    BOOL m_bAddView = FALSE;  // additive-mean display while aligning
    BOOL m_bUseLevel = TRUE;
    int m_nMethod = -1;
    int m_nBaseX = 0, m_nBaseY = 0;
    double m_dTransparent[3] = {0.0, 0.0, 0.0};
    COLORREF m_crBackground = 0;  // the main frame's background colour, set by the caller
    CVelImage* m_pSecond = nullptr;
    CComboImage m_ComboImage;

    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    // Grows the document's image to hold both pictures and sets the base offset; FALSE when the image
    // could not be resized (nothing else changed).
    BOOL FitSize();
    // The second image chosen in the list (the undo image for the document's own entry).
    void ChooseSecond(CVelImage* image);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnSelectImage();
    afx_msg void OnMethod();
    afx_msg void OnChanged();
    afx_msg void OnFitSize();
    afx_msg void OnTransparent();
    afx_msg void OnSpinAngle(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnDirection(WPARAM direction, LPARAM id);
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
};

class CDlgMosicSetTcolor : public CDialog {
public:
    enum { IDD = 8051 };
    explicit CDlgMosicSetTcolor(CWnd* parent = nullptr);
    double m_dR = 0.0, m_dG = 0.0, m_dB = 0.0;
    CVelImage* m_pImage = nullptr;
    CCtrlThumbnail m_Thumbnail;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
