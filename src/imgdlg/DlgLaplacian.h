// Edge detection with one of three Laplacian patterns.
#pragma once

#include "FilterDialog.h"

class CDlgLaplacian : public CFilterDialog {
public:
    enum { IDD = 8034 };
    explicit CDlgLaplacian(CWnd* parent = nullptr);
    // Index of the checked radio button, passed unchanged to LaplacianFilter and kept in the
    // registry, with 0 as the default.
    int m_nPattern = 0;  // 0..2
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
