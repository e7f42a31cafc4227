// Small handlers of the frame: the current mouse tool's context menu on a right click, and F1, which
// gives way to an open menu.
#include "App.h"
#include "Dialog.h"
#include "MainFrame.h"
#include "Menu.h"

namespace {
// The context menu of each mouse tool (0 select ... 13 PSF star); 0: none.
constexpr UINT kToolMenus[] = {1120, 1125, 1123, 1124, 1118, 1118, 1126, 1126, 1121, 1103, 1126, 0, 1113, 1122};
}  // namespace

UINT CMainFrame::ToolMenu(int tool)
{
    if (tool < 0 || tool >= static_cast<int>(sizeof kToolMenus / sizeof kToolMenus[0])) return 0;
    return kToolMenus[tool];
}

void CMainFrame::OnRButtonUp(UINT, CPoint point)
{
    if (const UINT id = ToolMenu(GetCurrentTool())) {
        CMenu menu;
        if (menu.LoadMenu(id)) {
            if (CMenu* popup = menu.GetSubMenu(0)) {
                ClientToScreen(&point);
                popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
            }
        }
    }
    Default();
}

void CMainFrame::OnHelp()
{
    // F1 inside an open menu belongs to the menu.
    if (m_nMenuLoop) return;
    if (CWinApp* app = AfxGetApp()) app->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr);
}
