// The chart's tool toolbar: the object search, the day's data and the chart's re-initialisation. The
// search and day's-data buttons stay pressed while their dialogs are open.
#pragma once

#include "VelToolBar.h"

class CCmdUI;
class CFrameWnd;

class CBarTool : public CVelToolBar {
    DECLARE_DYNAMIC(CBarTool)
public:
    enum : UINT { IDR_BARTOOL = 2410, IDS_TITLE = 2437 };

    CBarTool() = default;
    ~CBarTool() override = default;

    BOOL Create(CFrameWnd* frame);

    void SetToolFind(int open) { m_nFind = open; }
    void SetToolToday(int open) { m_nToday = open; }
    int* GetToolFind() { return &m_nFind; }
    int* GetToolToday() { return &m_nToday; }

    int m_nEnable = 0;  // 1 once created

protected:
    afx_msg void OnUpdateToolFind(CCmdUI* ui);
    afx_msg void OnUpdateToolToday(CCmdUI* ui);
    afx_msg void OnUpdateToolInit(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    int m_nFind = 0;
    int m_nToday = 0;
};
