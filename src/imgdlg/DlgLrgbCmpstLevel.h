// The tone adjustment of the LRGB composite's luminance image: its level (minimum and maximum over a
// two-thumb slider whose range follows the values) and its tone curve, previewed on a small grey picture of
// the L image beside one of the colour image. The dialog changes neither image: after OK the caller reads
// the level and the curves and applies them itself.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "ComboImage.h"
#include "CtrlThumbnail.h"
#include "HstAxis.h"
#include "PicDialog.h"
#include "Piccve.h"

struct NMHDR;

class CDlgLrgbCmpstLevel : public CPicDialog {
public:
    enum { IDD = 8054 };
    static constexpr int kSliderPositions = 2000;

    explicit CDlgLrgbCmpstLevel(CWnd* parent = nullptr);
    ~CDlgLrgbCmpstLevel() override;

    // The images shown (borrowed): the L image whose level and curve are chosen, and the colour image
    // (with its document, chosen in the image list when it is open).
    void Set(CDocument* document, CVelImage* lImage, CDocument* rgbDocument, CVelImage* rgbImage);

    double m_dMin = 0.0;
    double m_dMax = 0.0;
    // After OK: the control's sample count and one curve per plane of the L image (curve data arrays of
    // the control's layout; only the first is edited here, the others come back as the control gave them).
    int m_nSample = 0;
    std::array<std::vector<float>, 4> m_Curves;

    CHstAxis m_Axis;      // the slider's value range over its positions
    double m_dGap = 0.0;  // minimum and maximum stay this far apart through the slider

    CVelImage* GetDisplayImage() const { return m_pDisplay; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnDestroy();
    afx_msg void OnSelectRgb();
    afx_msg void OnChangeValue();
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnThumb1(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnThumb2(WPARAM wParam, LPARAM lParam);
    void OnToneCurveChanged();
    DECLARE_MESSAGE_MAP()

private:
    int Planes() const;
    void ShowL();
    void ShowRgb(CVelImage* image);
    // The L picture again after a change of the level or the curve: slider range and thumbs, the small
    // display image with the level and the curve applied.
    void UpdateL();
    void Show();
    void FreeImages();

    CDocument* m_pLDoc = nullptr;
    CVelImage* m_pL = nullptr;
    CDocument* m_pRgbDoc = nullptr;
    CVelImage* m_pRgb = nullptr;

    // What the L thumbnail shows: the L image itself while it is grey and untouched, else an owned copy.
    CVelImage* m_pDisplay = nullptr;
    std::unique_ptr<CVelImage> m_pOwnedDisplay;
    std::unique_ptr<CVelImage> m_pWork;     // the display image before level and curve
    std::unique_ptr<CVelImage> m_pRgbGrey;  // grey copy of a colour RGB image

    CComboImage m_Combo;
    CCtrlThumbnail m_ThumbL, m_ThumbRgb;
    CPiccve m_Ctrl;
    std::array<std::vector<float>, 4> m_Curve;
    std::vector<float> m_Zeros;
    int m_nLength = 0;
    BOOL m_bUpdating = FALSE;
};
