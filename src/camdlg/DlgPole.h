// The Polaris reticle window: the polar-scope reticle (CCtrlPole) with its pattern and zoom.
#pragma once

#include "PicDialog.h"
#include "WndMsgMap.h"

// A forward declaration is enough for the pointer below; the deletion needs the full type and
// stays in the source file.
class CCtrlPole;

class CDlgPole : public CPicDialog {
public:
    enum { IDD = 21230 };
    enum : UINT { IDC_RETICLE = 318, IDC_PATTERN = 4235, IDC_ZOOM = 4236 };

    explicit CDlgPole(CWnd* parent = nullptr);
    CDlgPole(double latitude, double longitude, double altitude, double timeZone, CWnd* parent = nullptr);
    ~CDlgPole() override;

    int m_bZoom = 0;
    // Owned by the dialog and null once DestroyWindow has run.
    CCtrlPole* m_pPole = nullptr;
    // Pattern number, from 0 to CCtrlPole::kPatterns - 1 when valid.
    int m_nPattern = 0;

    BOOL DestroyWindow() override;
    void UpdateRegistry(BOOL save, const char* section) override;
    afx_msg void OnSelchangeCmbPattern();
    afx_msg void OnChkZoom();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
