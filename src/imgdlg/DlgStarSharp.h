// Star sharpening: stars above a threshold are drawn in to a rank of their neighbourhood.
#pragma once

#include "FilterDialog.h"

class CDlgStarSharp : public CFilterDialog {
public:
    enum { IDD = 8062 };
    explicit CDlgStarSharp(CWnd* parent = nullptr);
    double m_dN = 0.2;          // star size, 0.1 .. 1
    double m_dThreshold = 1.0;  // percent
    double m_dRadius = 1.0;
    BOOL m_bLeaveCenter = TRUE;
    double m_dRangeN = 0.6;     // kept in the settings only
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // The rank position handed to the filter, a fraction within 0 .. Nmax - 1.
    double RankPosition() const;
    static int PreviewAmount(double radius);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void ValueChanged(int index, Change how) override;
    DECLARE_MESSAGE_MAP()
};
