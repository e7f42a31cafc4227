// The main frame's own toolbars and the level bar: made, docked in their first row (the edit bar on the
// left; the chart toolbars in the second row), shown and hidden by their commands; the foreground colour command; night vision and the two
// 256-entry palettes of the image windows.
#include "DlgPicColor.h"
#include "MainFrame.h"
#include "Palette.h"
#include "ShellCommands.h"
#include "SysColors.h"

namespace {

// One row for each toolbar loaded from a resource. The bar is a pointer to member, so a row needs
// a frame to yield a real bar, as in this->*b.bar.
struct OwnBar {
    CToolBar CMainFrame::*bar;
    UINT id;
    UINT title;
    UINT toggle;
};
// The rows give the order of creation, not of docking. The level bar has no row, so CreateToolBars
// and ToggledBar each treat it apart.
constexpr OwnBar kOwnBars[] = {
    {&CMainFrame::m_wndFileBar, CMainFrame::IDR_FILEBAR, 1329, CMainFrame::ID_VIEW_FILEBAR},
    {&CMainFrame::m_wndEditBar, CMainFrame::IDR_EDITBAR, 1330, CMainFrame::ID_VIEW_EDITBAR},
    {&CMainFrame::m_wndToneBar, CMainFrame::IDR_TONEBAR, 1332, CMainFrame::ID_VIEW_TONEBAR},
    {&CMainFrame::m_wndFilterBar, CMainFrame::IDR_FILTERBAR, 1333, CMainFrame::ID_VIEW_FILTERBAR},
    {&CMainFrame::m_wndCompositeBar, CMainFrame::IDR_COMPOSITEBAR, 1312, CMainFrame::ID_VIEW_COMPOSITEBAR},
    {&CMainFrame::m_wndTelescopeBar, CMainFrame::IDR_TELESCOPEBAR, 1366, CMainFrame::ID_VIEW_TELESCOPEBAR},
};
constexpr UINT kForegroundTitle = 1334;

}  // namespace

// Makes all the bars before it docks one; the first failure returns FALSE with nothing docked.
BOOL CMainFrame::CreateToolBars()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                        CBRS_SIZE_DYNAMIC;
    for (const OwnBar& b : kOwnBars) {
        CToolBar& bar = this->*b.bar;
        // Being outside the table, the level bar is made when the loop reaches the telescope row;
        // without that row it would not be made at all.
        if (b.id == IDR_TELESCOPEBAR && !m_wndLevelBar.Create(this)) return FALSE;
        if (!bar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_WRAPABLE, style, CRect(1, 1, 1, 1), b.id) ||
            !bar.LoadToolBar(b.id))
            return FALSE;
        CString title;
        title.LoadString(b.title);
        bar.SetWindowText(title);
        bar.EnableDocking(CBRS_ALIGN_ANY);
    }
    if (!CreateChartToolBars()) return FALSE;
    // Must come before the first DockControlBar: this call makes the dock bars that the
    // AFX_IDW_DOCKBAR ids name.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndFileBar, AFX_IDW_DOCKBAR_TOP);
    // Each call takes its place from a bar already docked, so the order matters: the row reads
    // file, level, tone, telescope, filter, composite.
    DockControlBarLeftOf(&m_wndLevelBar, &m_wndFileBar);
    DockControlBarLeftOf(&m_wndToneBar, &m_wndLevelBar);
    DockControlBarLeftOf(&m_wndTelescopeBar, &m_wndToneBar);
    DockControlBarLeftOf(&m_wndFilterBar, &m_wndTelescopeBar);
    DockControlBarLeftOf(&m_wndCompositeBar, &m_wndFilterBar);
    DockChartToolBars();
    DockControlBar(&m_wndEditBar, AFX_IDW_DOCKBAR_LEFT);
    return TRUE;
}

void CMainFrame::DockControlBarLeftOf(CControlBar* bar, CControlBar* neighbour)
{
    // A bar docked a moment ago has no final rectangle until the layout has run.
    RecalcLayout(TRUE);
    CRect rect;
    neighbour->GetWindowRect(&rect);
    // One pixel past the neighbour's own place still overlaps it, so the bar joins the same row
    // just after it: a neighbour at x 0 to 200 gives 1 to 201.
    rect.OffsetRect(1, 0);
    const DWORD dw = neighbour->GetBarStyle();
    // Stays 0 for a neighbour aligned to no side, which lets DockControlBar take any enabled side.
    UINT side = 0;
    if (dw & CBRS_ALIGN_TOP) side = AFX_IDW_DOCKBAR_TOP;
    else if (dw & CBRS_ALIGN_BOTTOM) side = AFX_IDW_DOCKBAR_BOTTOM;
    else if (dw & CBRS_ALIGN_LEFT) side = AFX_IDW_DOCKBAR_LEFT;
    else if (dw & CBRS_ALIGN_RIGHT) side = AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(bar, side, &rect);
}

// Serves both the command and its tick, so the two mean the same bar; null for an id that belongs
// to no bar.
CControlBar* CMainFrame::ToggledBar(UINT command)
{
    for (const OwnBar& b : kOwnBars)
        if (b.toggle == command) return &(this->*b.bar);
    if (CControlBar* chart = ChartToolBar(command)) return chart;
    return command == ID_VIEW_LEVELBAR ? &m_wndLevelBar : nullptr;
}

void CMainFrame::OnToggleBar(UINT command)
{
    CControlBar* bar = ToggledBar(command);
    if (bar && IsWindow(bar)) ShowControlBar(bar, !bar->IsVisible(), FALSE);
}

void CMainFrame::OnUpdateToggleBar(CCmdUI* ui)
{
    CControlBar* bar = ToggledBar(ui->m_nID);
    ui->SetCheck(bar && IsWindow(bar) && bar->IsVisible() ? 1 : 0);
}

void CMainFrame::OnForegroundColor()
{
    CDlgPicColor dlg(m_crForeground, 0, this);
    dlg.m_strCaption.LoadString(kForegroundTitle);
    if (dlg.DoModal() == IDOK) m_crForeground = dlg.GetColor();
}

void CMainFrame::LevelBarStep(int step)
{
    // The values are matched whole, not as bits: 3 does not mean 1 and 2 together, it does
    // nothing.
    switch (step) {
    case 1: m_wndLevelBar.StepLowerUp(); break;
    case 2: m_wndLevelBar.StepLowerDown(); break;
    case 4: m_wndLevelBar.StepUpperUp(); break;
    case 8: m_wndLevelBar.StepUpperDown(); break;
    default: break;
    }
}

void CMainFrame::ShowLevels(CDocument* doc, double dataMin, double dataMax, double lower, double upper)
{
    // Levels that arrive before the bar has a window are dropped, not kept for later.
    if (!IsWindow(&m_wndLevelBar)) return;
    m_wndLevelBar.SetLevels(dataMin, dataMax, lower, upper);
    m_wndLevelBar.SetDocument(doc);
}

// ---------------------------------------------------------------- night vision and palettes

void CMainFrame::SwitchNightVision(int scheme)
{
    // Every window takes the new colours where it stands (the framework repaints them all); none is hidden
    // and shown again, which would re-initialise the focus and guide windows under their running frames.
    m_NightVision.Switch(scheme);
    // Read after the switch, so the gauges get the new scheme's face colour.
    SetGaugeClearColor(m_NightVision.GetFaceColor());
}

void CMainFrame::OnRedStyle() { SwitchNightVision(CNightVision::SCHEME_RED); }
void CMainFrame::OnBlackStyle() { SwitchNightVision(CNightVision::SCHEME_BLACK); }

void CMainFrame::OnUpdateRedStyle(CCmdUI* ui)
{
    // The scheme counts only while night vision is active; with it off, neither style is ticked.
    ui->SetCheck(m_NightVision.IsActive() && m_NightVision.GetScheme() == CNightVision::SCHEME_RED);
}

void CMainFrame::OnUpdateBlackStyle(CCmdUI* ui)
{
    ui->SetCheck(m_NightVision.IsActive() && m_NightVision.GetScheme() == CNightVision::SCHEME_BLACK);
}

namespace {
BOOL MakePalette(CPalette* palette, const PALETTEENTRY (&entries)[256])
{
    if (!palette) return FALSE;
    // LOGPALETTE already holds one entry, so 255 more make 256: 8 + 255 * 4 = 1028 bytes.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) log->palPalEntry[i] = entries[i];
    // A CPalette holds one handle, so the old one goes before the new one is attached; if creation
    // fails, the palette is left empty.
    palette->DeleteObject();
    return palette->CreatePalette(log);
}
}  // namespace

BOOL CMainFrame::CreateColorPalette(CPalette* palette)
{
    static const BYTE levels8[8] = {0, 32, 64, 96, 128, 160, 192, 255};
    static const BYTE levels4[4] = {0, 64, 128, 255};
    PALETTEENTRY entries[256];
    // Red takes the low three bits of the index, green the next three, blue the top two: 100 = 1 *
    // 64 + 4 * 8 + 4 gives 128, 128, 64.
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r) entries[b * 64 + g * 8 + r] = {levels8[r], levels8[g], levels4[b], 0};
    return MakePalette(palette, entries);
}

BOOL CMainFrame::CreateGrayPalette(CPalette* palette)
{
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        entries[i] = {v, v, v, 0};
    }
    return MakePalette(palette, entries);
}
