// The small toolbar inside the chart bar: centre and keep centred the clicked object, the telescope's
// position, goto, sync and stop. Its telescope buttons stay disabled while no telescope is connected; for
// the rest the main frame's update handlers decide.
#pragma once

#include "CmdTarget.h"
#include "VelToolBar.h"

class CClickDataToolBar : public CVelToolBar {
    DECLARE_DYNAMIC(CClickDataToolBar)
public:
    enum : UINT {
        IDR_CLICKDATA = 2401,
        ID_CLICKDATA_LOOK = 2471,
        ID_CLICKDATA_TRACK = 2472,
        ID_TELESCOPE_POSITION = 2487,
        ID_TEL_GOTO = 23104,
        ID_TEL_SYNC = 23106,
        ID_TEL_ABORT = 23107,
    };

    void SetTelescopeConnected(BOOL connected) { m_bTelescopeConnected = connected; }
    BOOL IsTelescopeConnected() const { return m_bTelescopeConnected; }

protected:
    afx_msg void OnUpdateNeedsTelescope(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bTelescopeConnected = FALSE;
};
