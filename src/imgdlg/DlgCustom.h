// The custom filter dialog: a 5 x 5 convolution kernel with a divisor (or the kernel's sum as divisor),
// kept in the settings and in filter files.
#pragma once

#include <array>

#include "PicPreviewDialog.h"

class CDlgCustom : public CPicPreviewDialog {
public:
    enum { IDD = 8083 };
    explicit CDlgCustom(CWnd* parent = nullptr);

    static constexpr int kSide = 5;

    std::array<double, kSide * kSide> m_Kernel{};  // row by row
    double m_dScale = 1.0;
    double m_dSum = 1.0;
    BOOL m_bNormalize = FALSE;

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // The weights handed to the filter: each divided by the scale, unless the scale is 0 or 1.
    std::array<double, kSide * kSide> Weights() const;
    // The value name of a cell: "A%03d%03d" of its column and its row.
    static CString CellName(int row, int column);
    // The filter files' suggested-name counter ("filter%d.txt").
    static int s_nFileCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg void OnChangeWeight();
    afx_msg void OnChangeScale();
    afx_msg void OnNormalize();
    afx_msg void OnInitialize();
    afx_msg void OnSave();
    afx_msg void OnLoad();
    DECLARE_MESSAGE_MAP()

    void BuiltIn();
    void Sum();
    void Show();  // the members into the controls, the scale edit's read-only state with them
    double m_dLastScale = 1.0;
    bool m_bShowing = false;
};
