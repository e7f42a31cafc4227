// Small handlers of the frame: the current mouse tool's context menu on a right click, and F1, which
// gives way to an open menu.
#include "App.h"
#include "Dialog.h"
#include "DlgEnvironment.h"
#include "DlgExposureAutoSave.h"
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

// The dialog stores its own settings; its answer is not needed here.
void CMainFrame::OnAutoSaveSettings()
{
    CDlgExposureAutoSave dialog(nullptr);
    dialog.DoModal();
}

void CMainFrame::OnImageProcessingSettings()
{
    CDlgEnvironment dialog(this);
    dialog.m_bNewImageWhenRGB = m_nSavedNewImageWhenRGB;
    dialog.m_bAutoWindowSize = m_nSavedAutoWindowSize;
    dialog.m_bFitsBottomUp = m_nFitsBottomUp;
    dialog.m_bAutoLevelOnOpen = m_nAutoLevelOnOpen;
    // The timing in effect for this run, not the one chosen for the next.
    dialog.m_nUndoTiming = m_nUndoDefault != 0 ? 1 : 0;
    dialog.m_strSwapDrive = CString(m_vmStatus.szSwapDrive).Left(1);
    dialog.m_dwMaxDiskSize = m_vmStatus.dwMaxDiskSize;
    dialog.m_dwBlockSize = m_vmStatus.dwBlockSize;
    dialog.m_dwSystemReserve = m_vmStatus.dwSystemReserve;
    dialog.m_dwMemoryRatio = m_vmStatus.dwMemoryRatio;
    if (dialog.DoModal() != IDOK) return;
    // Stored at exit; they take effect at the next start.
    m_nSavedNewImageWhenRGB = dialog.m_bNewImageWhenRGB;
    m_nSavedAutoWindowSize = dialog.m_bAutoWindowSize;
    m_nFitsBottomUp = dialog.m_bFitsBottomUp;
    m_nAutoLevelOnOpen = dialog.m_bAutoLevelOnOpen;
    m_nSavedUndoDefault = dialog.m_nUndoTiming == 1 ? 2 : 0;
    if (!dialog.m_strSwapDrive.IsEmpty()) {
        m_vmStatus.szSwapDrive[0] = dialog.m_strSwapDrive[0];
        m_vmStatus.szSwapDrive[1] = 0;
    }
    m_vmStatus.dwMaxDiskSize = dialog.m_dwMaxDiskSize;
    m_vmStatus.dwBlockSize = dialog.m_dwBlockSize;
    m_vmStatus.dwSystemReserve = dialog.m_dwSystemReserve;
    m_vmStatus.dwMemoryRatio = dialog.m_dwMemoryRatio;
}
