// The splash window shown while the program starts: a frameless window, always on top, just large enough
// for its picture (bitmap 1200), centred on the screen. It closes itself after 2 s unless start-up
// destroys it first.
#pragma once

#include "Dialog.h"
#include "GdiObject.h"

class CDlgSplash : public CDialog {
public:
    enum { IDD = 1000 };
    enum : UINT { IDC_PICTURE = 10801, IDB_SPLASH = 1200 };
    static constexpr UINT_PTR kCloseTimer = 1;
    static constexpr UINT kCloseMs = 2000;

    explicit CDlgSplash(CWnd* parent = nullptr);
    ~CDlgSplash() override;
    using CDialog::Create;
    // Makes and shows the window, without a parent.
    BOOL Create();

    UINT_PTR GetTimerId() const { return m_nTimer; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    void OnOK() override {}
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    UINT_PTR m_nTimer = 0;
};
