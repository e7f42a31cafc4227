// The main frame's creation: its settings, the status bar, the stored layout, the display gamma, the chart
// bar, the observation controller with the hand pad, and the chart clock. The toolbars and level bar,
// the camera, focus and guiding windows, the measuring windows and the palettes join as they are built.
#include <algorithm>

#include "Cat.h"
#include "DlgTelPad.h"
#include "Gamma.h"
#include "Keys.h"
#include "MainFrame.h"
#include "Registry.h"

BOOL CMainFrame::s_bCreateController = TRUE;

namespace {
constexpr int kMinPositionIntervalMs = 100;
constexpr int kMaxPositionIntervalMs = 3600 * 1000;
constexpr int kDefaultPositionIntervalMs = 500;

// Shift held while the program starts or ends leaves the stored bar layout alone.
BOOL ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
}  // namespace

CRect CMainFrame::FirstStartRect(const CRect& workArea)
{
    // A twentieth of the area is left on each side, for the window's own border and title.
    const int dx = workArea.Width() / 20, dy = workArea.Height() / 20;
    return CRect(workArea.left + dx, workArea.top + dy, workArea.right - dx, workArea.bottom - dy);
}

void CMainFrame::ReadSettings()
{
    CRegistry::Read("General", "SkydeckCount", 0, &m_nSkydeckCount);
    CRegistry::Read("General", "NewImageWhenRGB", 1, &m_nNewImageWhenRGB);
    CRegistry::Read("General", "AutoWindowSize", 0, &m_nAutoWindowSize);
    CRegistry::Read("General", "UndoDefault", 2, &m_nUndoDefault);
    CRegistry::Read("Color", "Foreground", RGB(255, 255, 255), &m_crForeground);
    CRegistry::Read("Color", "Background", RGB(0, 0, 0), &m_crBackground);
    CRegistry::Read("Color", "Position", RGB(128, 255, 0), &m_crPosition);
    CRegistry::Read("Color", "PSF", RGB(0, 255, 0), &m_crPsf);
    CRegistry::Read("General", "AutoLevelOnOpen", 1, &m_nAutoLevelOnOpen);
    CRegistry::Read("IO", "FitsBottomUp", 0, &m_nFitsBottomUp);
    // A count that went negative in a damaged store counts as a first start.
    m_nSkydeckCount = std::max(m_nSkydeckCount, 0);
    m_nSavedNewImageWhenRGB = m_nNewImageWhenRGB;
    m_nSavedAutoWindowSize = m_nAutoWindowSize;
    m_nSavedUndoDefault = m_nUndoDefault;
    CVmManager::GetVmStatus(&m_vmStatus);
}

BOOL CMainFrame::CheckBarState(LPCSTR name)
{
    CDockState state;
    state.LoadState(name);
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
        const auto* info = static_cast<const CControlBarInfo*>(state.m_arrBarInfo[i]);
        for (INT_PTR j = 0; j < info->m_arrBarID.GetSize(); ++j) {
            UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(info->m_arrBarID[j]));
            if (id > 0xFFFF) id &= 0xFFFF;
            if (id && !GetControlBar(id)) return FALSE;
        }
        if (!info->m_bFloating && !GetControlBar(info->m_nBarID)) return FALSE;
    }
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    ReadSettings();
    // The image windows ask this frame from now on.
    SetImageShell(this);
    if (!m_pGamma) m_pGamma = new CGamma;
    if (!CreateStatusBar()) return -1;
    if (!CreateToolBars()) return -1;
    // The measuring windows are hidden tool windows: they are made once the first window is shown.

    // The stored layout after the first run, unless Shift is held; a missing, damaged or foreign layout
    // leaves the built-in one.
    const BOOL restoreLayout = m_nSkydeckCount != 0 && !ShiftDown();
    if (restoreLayout) LoadBarState("ControlBar");
    m_pGamma->Load();
    // The chart bar; its creation also restores the stored layout a second time, with the bar in it.
    if (!CreateChartBar(restoreLayout)) return -1;

    if (s_bCreateController) {
        m_pCat = new CCat(this);
        m_pCat->Start();
        m_pTelPad = new CDlgTelPad(m_pCat->TelGetCtrl());
    }
    OnChartControlChanged();
    CreateGuideWindows();
    // The camera windows, without windows until first shown, and their links.
    CreateFocusWindows();
    // The chart clock's timer; every tick also looks for Esc.
    SetTimer(TIMER_CHART, kChartTimerMs);
    m_wndCorVel.ChangeTimeSeries(FALSE);
    if (m_pCat) m_pCat->SetCorVel(m_pCorVel);
    CreateCameraWindows();
    LinkCameraWindows();
    CreateSequentialWindow();
    if (m_pCat) m_pCat->AddEventHandler(this);

    CRegistry::Read("Telescope", "GetPositionInterval", kDefaultPositionIntervalMs, &m_nGetPositionInterval);
    // A damaged interval would make the telescope timer spin or never tick.
    if (m_nGetPositionInterval < kMinPositionIntervalMs || m_nGetPositionInterval > kMaxPositionIntervalMs)
        m_nGetPositionInterval = kDefaultPositionIntervalMs;
    return 0;
}
