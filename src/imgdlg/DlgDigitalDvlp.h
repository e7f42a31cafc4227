// Digital development with colour enhancement: the highlight level (chosen on the histogram), the edge
// strength (0 .. 2) and, for a colour image, which of r, g, b or s drives each result plane's enhancement.
#pragma once

#include <limits>

#include "PicHstDialog.h"

class CDlgDigitalDvlp : public CPicHstDialog {
public:
    enum { IDD = 8003 };
    explicit CDlgDigitalDvlp(CWnd* parent = nullptr);

    // Set by the caller before DoModal (the display level maximum of plane 0); left unset, the dialog
    // takes that level itself.
    double m_dHighlight = std::numeric_limits<double>::quiet_NaN();
    double m_dEdge = 0.0;
    int m_nMask[3] = {0, 1, 2};  // per result plane R, G, B: 0 r, 1 g, 2 b, 3 s

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void ShowThumbs() override;
    void ThumbMoved(int thumb, int position) override;
    void HistogramPainted() override;
    afx_msg void OnChangeHighlight();
    afx_msg void OnSpinHighlight(NMHDR* header, LRESULT* result);
    afx_msg void OnMask();
    DECLARE_MESSAGE_MAP()

private:
    void HighlightChanged();
};
