// The LRGB composite: the lightness of a luminance image with the colour of a colour image, through Lab
// planes (or a faster additive mean while aligning). Each image can be moved and turned, the colour image
// magnified (also from two reference points) and blurred before its colour is taken.
#pragma once

#include "ComboImage.h"
#include "PicPreviewDialog.h"

struct NMHDR;

class CDlgLrgbCmpst : public CPicPreviewDialog {
public:
    enum { IDD = 8038 };
    explicit CDlgLrgbCmpst(CWnd* parent = nullptr);
    ~CDlgLrgbCmpst() override;
    CComboImage m_ComboL, m_ComboRgb;
    double m_dLX = 0, m_dLY = 0, m_dLAngle = 0;
    double m_dRX = 0, m_dRY = 0, m_dRAngle = 0;
    double m_dMag = 1.0;
    BOOL m_bAddView = FALSE;   // "PosFix"
    BOOL m_nAutoSize = 0;      // kept in the settings only
    BOOL m_bLevelCut = TRUE;
    double m_dBlur = 3.0;      // Gaussian radius for the colour planes
    CVelImage* m_pLWork = nullptr;   // owned copy of the L image
    CVelImage* m_pRgb = nullptr;     // borrowed
    CDocument* m_pRgbDoc = nullptr;
    CVelImage* m_pLPlane = nullptr;  // owned
    CVelImage* m_pAbPlane = nullptr; // owned

    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    void ChooseL(CVelImage* image);
    void ChooseRgb(CVelImage* image, CDocument* doc);
    // The a/b planes of the colour image made anew (blurred first unless the radius is 0 or less) and the L
    // plane made when missing; a plane that cannot be made is reported and stays absent.
    void MakePlanes(BOOL newAb, BOOL newL);
    void SizeAdjust();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void UpdateSizeButton();
    void FreeImages();
    void Show();
    afx_msg void OnSelectL();
    afx_msg void OnSelectRgb();
    afx_msg void OnChanged();
    afx_msg void OnBlur();
    // The level and tone curve of the L image from the level dialog: applied to the L working copy, whose
    // L plane is then made anew.
    afx_msg void OnToneAdjust();
    afx_msg void OnSizeAdjust() { SizeAdjust(); }
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnDirection(WPARAM direction, LPARAM id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
};

class CDlgLrgbCmpstBlur : public CPicDialog {
public:
    enum { IDD = 8061 };
    explicit CDlgLrgbCmpstBlur(CWnd* parent = nullptr);
    double m_dRadius = 3.0;
    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
