// The chart's macro toolbar: replay of the three user macros and the macro dialog.
#pragma once

#include "VelToolBar.h"

class CCmdUI;
class CFrameWnd;

class CBarMacro : public CVelToolBar {
    DECLARE_DYNAMIC(CBarMacro)
public:
    enum : UINT { IDR_BARMACRO = 2407, IDS_TITLE = 2433 };

    CBarMacro() = default;
    ~CBarMacro() override = default;

    BOOL Create(CFrameWnd* frame);

    int m_nEnable = 1;

protected:
    afx_msg void OnUpdateMacro(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()
};
