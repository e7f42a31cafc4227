// A preview dialog that chooses values on the value axis of the picture's histogram: the histogram drawn
// into a static item, a two-thumb slider under it on the same scale, the range ends written above it and
// the document's eyedropper samples marked on it.
//
// The derived dialog sets m_Axis (the value range shown) when it opens, calls InitHistogram, moves the
// thumbs in ShowThumbs and reacts to them in ThumbMoved. Widening or narrowing the range invalidates
// the histogram, which is computed again at the next paint.
#pragma once

#include "HstAxis.h"
#include "HstDisplay.h"
#include "PicValueDialog.h"

class CPrcSpuit;

class CPicHstDialog : public CPicValueDialog {
public:
    CPrcSpuit* m_pSpuit = nullptr;  // the document's eyedropper samples, set by the caller; borrowed

    CHstDisplay m_Hst;
    CHstAxis m_Axis;
    CString m_strLowText;
    CString m_strHighText;

protected:
    struct Ids {
        int histogram;
        int slider;
        int lowText;
        int highText;
    };
    CPicHstDialog(UINT templateId, CWnd* parent, const Ids& ids);

    // Binds the histogram item (the bin count becomes the axis's), sets the slider's range and the markers.
    void InitHistogram();
    HWND Slider();
    BOOL HasView() const;
    // Widens the range to take value in (downwards too when asked); TRUE when it did.
    BOOL Widen(double value, BOOL downwards);
    // Halves the range around the middle of minimum .. maximum, keeping both inside it.
    void EnlargeAround(double minimum, double maximum);
    // Widens the range by a fifth of its width on each side.
    void Shrink();
    // The range buttons: enlarge while the range is wider than minimum .. maximum, shrink while the two
    // lie more than 10 positions apart.
    void EnableRangeButtons(int enlargeId, int shrinkId, double minimum, double maximum);

    // The picture the histogram counts and the plane (-1 all).
    virtual CVelImage* HistogramSource() { return m_pImage; }
    virtual int HistogramPlane() { return -1; }
    virtual void ShowThumbs() = 0;
    virtual void ThumbMoved(int thumb, int position) = 0;
    // After the histogram was drawn (the first preview of some dialogs starts here).
    virtual void HistogramPainted() {}

    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg LRESULT OnThumb1(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnThumb2(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    Ids m_Ids;
};
