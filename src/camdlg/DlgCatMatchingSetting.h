// The image-matching settings the controller keeps: limiting magnitude, fine pairing, stars to remove,
// the catalogue, the exposure of automatic matching shots, the cool and hot pixel cuts, noise cancelling
// and the search radius. Each typed value is held in its range; OK hands them all to the controller.
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CCat;

class CDlgCatMatchingSetting : public CDialog {
public:
    enum { IDD = 21227 };
    CDlgCatMatchingSetting(CCat* cat, CWnd* parent = nullptr);

    double m_dLimitMag = 14.0;
    int m_bPairing = 0;
    int m_nRemoveStar = 0;
    CString m_strGscPath;
    double m_dAutoExp = 1.0;
    double m_dCoolThreshold = 0.1;
    double m_dHotThreshold = 0.1;
    int m_bCutCool = 0;
    int m_bCutHot = 0;
    int m_bNoiseCancel = 0;
    double m_dSearchRadius = 1.0;

    afx_msg void OnChangeEdtSearchRadius() { Hold(4249, 0, true); }
    afx_msg void OnChangeEdtMagLimit() { Hold(4238, 0, true); }
    afx_msg void OnChangeEdtRemoveStar() { Hold(4239, 0, true); }
    afx_msg void OnChangeEdtAutoExp() { Hold(4283, 0, true); }
    afx_msg void OnChangeEdtCutCoolPix() { Hold(4278, 0, true); }
    afx_msg void OnChangeEdtCutHotPix() { Hold(4281, 0, true); }
    afx_msg void OnDeltaposSpnRadius(NMHDR* h, LRESULT* r) { Spin(4249, h, r); }
    afx_msg void OnDeltaposSpnMagLimit(NMHDR* h, LRESULT* r) { Spin(4238, h, r); }
    afx_msg void OnDeltaposSpnRemoveStar(NMHDR* h, LRESULT* r) { Spin(4239, h, r); }
    afx_msg void OnDeltaposSpnAutoExp(NMHDR* h, LRESULT* r) { Spin(4283, h, r); }
    afx_msg void OnDeltaposSpnCutCoolPix(NMHDR* h, LRESULT* r) { Spin(4278, h, r); }
    afx_msg void OnDeltaposSpnCutHotPix(NMHDR* h, LRESULT* r) { Spin(4281, h, r); }
    afx_msg void OnBtnRefGsc();
    // The focus leaves a field: its value is held in its range.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()

private:
    // Reads the controls, moves the value of edit by delta steps and holds it in its range, writing the
    // control back when it changed. typing: a text that keys at its end can still make a value in range
    // ("0." on the way to 0.5 s) is left as typed; the range holds once the field is left or taken.
    void Hold(UINT edit, int delta, bool typing = false);
    void Spin(UINT edit, NMHDR* header, LRESULT* result);
    CCat* m_pCat;
    BOOL m_bWriting = FALSE;
};
