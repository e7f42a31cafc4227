/*
 * One update handler serves three telescope commands: it either disables the button itself or
 * passes the decision along the command route.
 */
#include "ClickDataToolBar.h"

IMPLEMENT_DYNAMIC(CClickDataToolBar, CVelToolBar)

BEGIN_MESSAGE_MAP(CClickDataToolBar, CVelToolBar)
    ON_UPDATE_COMMAND_UI(ID_TELESCOPE_POSITION, OnUpdateNeedsTelescope)
    ON_UPDATE_COMMAND_UI(ID_TEL_GOTO, OnUpdateNeedsTelescope)
    ON_UPDATE_COMMAND_UI(ID_TEL_SYNC, OnUpdateNeedsTelescope)
END_MESSAGE_MAP()

void CClickDataToolBar::OnUpdateNeedsTelescope(CCmdUI* ui)
{
    if (!m_bTelescopeConnected) {
        // Without ContinueRouting the routing ends here, so the frame cannot enable the button
        // again.
        ui->Enable(FALSE);
        return;
    }
    // Connected: the frame's rule (not slewing, an object clicked) decides.
    ui->ContinueRouting();
}
