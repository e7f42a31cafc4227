// False colour: the value range minimum .. maximum (chosen on the histogram, kept a gap apart) mapped onto
// one of six palettes, repeated a number of times, into a colour result.
#pragma once

#include "PicHstDialog.h"

class CDlgFalseColor : public CPicHstDialog {
public:
    enum { IDD = 8017 };
    explicit CDlgFalseColor(CWnd* parent = nullptr);

    double m_dMin = 0.0;
    double m_dMax = 0.0;
    int m_nPalette = 0;
    int m_nRepeat = 1;
    double m_dGap = 0.0;  // the least distance of minimum and maximum through spins and thumbs

    void UpdateRegistry(BOOL save, const char* section) override;
    // Nothing is computed while minimum is not below maximum: FALSE, so OK leaves the picture as it was.
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CVelImage* HistogramSource() override;
    void ShowThumbs() override;
    void ThumbMoved(int thumb, int position) override;
    void HistogramPainted() override;
    afx_msg void OnChangeRange();
    afx_msg void OnChanged();
    afx_msg void OnSpinMin(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinMax(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinRepeat(NMHDR* header, LRESULT* result);
    afx_msg void OnEnlarge();
    afx_msg void OnReduce();
    afx_msg void OnPreviewCheck();
    DECLARE_MESSAGE_MAP()

private:
    void RangeChanged();
    void EnableButtons();
};
