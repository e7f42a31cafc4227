// Sharpening by the standard, edge-only or unsharp-mask filter, with one set of radius, strength and
// threshold for all planes or, on a colour image, one set each for red, green and blue.
#pragma once

#include <array>

#include "FilterDialog.h"

class CDlgSharp : public CFilterDialog {
public:
    enum { IDD = 8070 };
    explicit CDlgSharp(CWnd* parent = nullptr);

    struct ParamSet {
        double radius;
        double weight;
        double threshold;
    };
    int m_nFilter = -1;   // 0 standard, 1 edges only, 2 unsharp mask
    int m_nChannel = -1;  // 0 all planes, 1 red, 2 green, 3 blue
    double m_dRadius = 0.1;
    double m_dWeight = 0.0;
    double m_dThreshold = 0.0;  // percent
    std::array<ParamSet, 4> m_Set{{{0.1, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.1, 0.0, 0.0}}};

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // TRUE: the shown values into the current channel's set; FALSE: that set into the shown values.
    using CPicDialog::UpdateParam;
    void UpdateParam(BOOL store);
    void CalcPreviewAmount();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void ValueChanged(int index, Change how) override;
    void FirstPreview() override;
    afx_msg void OnSelchangeFilter();
    afx_msg void OnChannel();
    afx_msg void OnReset();
    DECLARE_MESSAGE_MAP()
    void EnableControls();
    bool Colour() const;
};
