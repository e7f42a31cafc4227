// The telescope hand pad: a modeless window over a CTelCtrl. It registers itself with the control when made
// and unregisters when destroyed, so CTelCtrl::ShowPad shows and hides it and never reaches a pad that is
// gone. Holding a direction button slews that way (Control(3) on the press, every 100 ms while held, and
// once with state 0 on the release) at the chosen speed; Stop aborts every motion; the position and the
// mount's state are read every 500 ms while the pad shows. Its placement is kept in "DlgTelPad"/"Position".
#pragma once

#include "Dialog.h"
#include "TelCtrl.h"

class CDlgTelPad : public CDialog, public CTelPadView {
public:
    enum { IDD = 18100 };
    enum : UINT {
        IDC_NORTH = 1001, IDC_SOUTH = 1002, IDC_EAST = 1003, IDC_WEST = 1004, IDC_STOP = 1005,
        IDC_SPEED = 1006, IDC_RA = 1007, IDC_DEC = 1008, IDC_STATE = 1009
    };
    static constexpr UINT kPositionTimer = 1;
    static constexpr UINT kPositionMs = 500;
    static constexpr UINT kRepeatTimer = 2;
    static constexpr UINT kRepeatMs = 100;

    explicit CDlgTelPad(CTelCtrl* control, CWnd* parent = nullptr);
    ~CDlgTelPad() override;
    using CDialog::Create;
    // Makes the window, hidden.
    BOOL Create();

    void ShowPadView(int show) override;
    // The direction held now (1 N, 2 S, 3 E, 4 W), 0 none.
    int HeldDirection() const { return m_held; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnStop();
    DECLARE_MESSAGE_MAP()

private:
    void Press(int direction);
    void Release();
    void Slew(int state);
    void ShowPosition();
    CTelCtrl* m_control;
    CWnd* m_parentWnd;
    int m_held = 0;
};
