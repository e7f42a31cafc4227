// The blur dialog: mean, edge-sparing mean, median or Gaussian filter with a size and (for the means) a
// weight, one pair for all planes or, on a colour image, one pair each for red, green and blue.
#pragma once

#include <array>

#include "PicPreviewDialog.h"

class CScrollBar;

class CDlgBlur : public CPicPreviewDialog {
public:
    enum { IDD = 8069 };
    explicit CDlgBlur(CWnd* parent = nullptr);

    struct Pair {
        double size;
        double weight;
    };
    int m_nFilter = 0;   // 0 mean, 1 mean without edges, 2 median, 3 Gaussian
    int m_nChannel = 0;  // 0 all planes, 1 red, 2 green, 3 blue
    double m_dSize = 0.1;
    double m_dWeight = 0.0;
    std::array<Pair, 4> m_Pair{{{0.1, 0.0}, {0.1, 0.0}, {0.1, 0.0}, {0.1, 0.0}}};

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // Rows per band shrink with the square of the size: 2500 / size^2, 1 to 50.
    static int PreviewAmount(double size);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg void OnChangeSize();
    afx_msg void OnChangeWeight();
    afx_msg void OnDeltaposSize(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposWeight(NMHDR* header, LRESULT* result);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnChannel();
    afx_msg void OnSelchangeFilter();
    afx_msg void OnReset();
    afx_msg void OnChkPreviewBlur();
    DECLARE_MESSAGE_MAP()

    void Store() { m_Pair[m_nChannel] = {m_dSize, m_dWeight}; }
    void Load() { m_dSize = m_Pair[m_nChannel].size, m_dWeight = m_Pair[m_nChannel].weight; }
    void EnableControls();
    void MoveSliders();
    void Changed();  // after a value changed: store, show, amount, preview
    void ShowPair();  // the selected channel's pair into the controls, then the preview
    bool Colour() const;
    bool m_bInit = false;
};
