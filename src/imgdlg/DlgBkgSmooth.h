// Background smoothing: samples below a threshold (the background maximum, chosen on the histogram) are
// smoothed with a strength of 0 .. 5.
#pragma once

#include "PicHstDialog.h"

class CDlgBkgSmooth : public CPicHstDialog {
public:
    enum { IDD = 8000 };
    explicit CDlgBkgSmooth(CWnd* parent = nullptr);

    double m_dLevel = 0.0;     // the background maximum, data units
    double m_dStrength = 0.0;  // stored as "Blur"

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CVelImage* HistogramSource() override;
    void ShowThumbs() override;
    void ThumbMoved(int thumb, int position) override;
    afx_msg void OnChangeLevel();
    afx_msg void OnSpinLevel(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void LevelChanged();
};
