// The monitor correction of the whole program: gamma, colour balance and the black and white points of
// the red, green and blue channels, kept in the main frame's CGamma. Every change is shown at once by
// having the active document's views redraw themselves band by band; no image is changed.
#pragma once

#include "Dialog.h"
#include "WndMsgMap.h"

class CDocument;
class CGamma;
class CScrollBar;
struct NMHDR;

class CDlgGamma : public CDialog {
public:
    enum { IDD = 8021 };
    enum { MODE_BLACK = 0, MODE_COLOR = 1, MODE_WHITE = 2 };
    explicit CDlgGamma(CWnd* parent = nullptr);

    int m_nGamma = 128;  // g: gamma = 100 / (g + 100)
    int m_nRed = 128, m_nGreen = 128, m_nBlue = 128;
    int m_nMode = MODE_BLACK;
    BOOL m_bCorrection = FALSE;
    int m_nEndRequest = 0;  // 1 OK, 2 Cancel asked while a redraw step runs
    BOOL m_bBusy = FALSE;
    CDocument* m_pDoc = nullptr;  // the active document (may be none)
    CGamma* m_pGamma = nullptr;

    // The dialog's values into the correction, tables recomputed. FALSE (nothing changed) for values the
    // correction cannot take: g at -100 or below, or a colour value of 0 or below in the colour mode.
    BOOL Calc();
    void SetMode();
    void SetState();
    void StartPreView();
    afx_msg LRESULT OnPreView(WPARAM wParam, LPARAM lParam);

    static constexpr int kGammaMin = -99;  // -100 would divide by zero
    static constexpr int kGammaMax = 100;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    // The values a correction can take; else shows the range message and FALSE.
    BOOL CheckRange();
    void Refresh();
    void Changed();
    afx_msg void OnChangeValue();
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnMode();
    afx_msg void OnCorrection();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
};
