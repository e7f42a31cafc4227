// The chart's commands in the main frame: every command id of the chart menu, the five chart toolbars,
// the click-data toolbar and the search bar goes to the chart bar's handler of the same purpose, and its
// update request to the bar's update handler; the chart window switch, the real-time switches, the command
// input, scrolling and the chart toolbars' show and hide commands are the frame's own. The frame also makes
// and docks the five chart toolbars in the second row.
#include "BarCorVel.h"
#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "DlgCommand.h"
#include "MainFrame.h"

namespace {

using Command = void (CBarCorVel::*)();
using Update = void (CBarCorVel::*)(CCmdUI*);

// One row ties a range of command ids, both ends included, to the chart bar's handlers. Each row
// of the table below has first equal to last. A wider range would suit an update handler, which
// can read the id from its CCmdUI, but a command handler takes no argument and could not tell
// which id was chosen.
struct ChartCommand {
    UINT first, last;
    // Must not be null: OnCmdMsg calls it without a test, unlike update.
    Command command;
    Update update;  // null: the item keeps the framework's default (enabled, not ticked)
};

// clang-format off
const ChartCommand kChartCommands[] = {
    // date, site, display mode, click meaning, toolbar choices
    {ID_CORVEL_SET_DATE, ID_CORVEL_SET_DATE, &CBarCorVel::OnCorVelSetDate, &CBarCorVel::OnUpdateCorVelSetDate},
    {ID_CORVEL_SET_NOW, ID_CORVEL_SET_NOW, &CBarCorVel::OnCorVelSetNow, nullptr},
    {ID_CORVEL_SET_OBS, ID_CORVEL_SET_OBS, &CBarCorVel::OnCorVelSetObs, nullptr},
    {ID_CORVEL_SET_MODE, ID_CORVEL_SET_MODE, &CBarCorVel::OnCorVelSetMode, &CBarCorVel::OnUpdateCorVelSetMode},
    {ID_CORVEL_SET_TOOLBAR_SET, ID_CORVEL_SET_TOOLBAR_SET, &CBarCorVel::OnCorVelSetToolbarSet, nullptr},
    {ID_CORVEL_SET_TOOLBAR_VIEW, ID_CORVEL_SET_TOOLBAR_VIEW, &CBarCorVel::OnCorVelSetToolbarView, nullptr},
    {ID_CORVEL_SET_TOOLBAR_OBJ, ID_CORVEL_SET_TOOLBAR_OBJ, &CBarCorVel::OnCorVelSetToolbarObj, nullptr},
    {ID_CORVEL_SET_TOOLBAR_MACRO, ID_CORVEL_SET_TOOLBAR_MACRO, &CBarCorVel::OnCorVelSetToolbarMacro, nullptr},
    {ID_CORVEL_CUR_NORMAL, ID_CORVEL_CUR_NORMAL, &CBarCorVel::OnCorVelCurNormal, &CBarCorVel::OnUpdateCorVelCurNormal},
    {ID_CORVEL_CUR_MEASURE, ID_CORVEL_CUR_MEASURE, &CBarCorVel::OnCorVelCurMeasure, &CBarCorVel::OnUpdateCorVelCurMeasure},
    {ID_CORVEL_MODE_HRZ, ID_CORVEL_MODE_HRZ, &CBarCorVel::OnCorVelModeHrz, &CBarCorVel::OnUpdateCorVelMode},
    {ID_CORVEL_MODE_EQT, ID_CORVEL_MODE_EQT, &CBarCorVel::OnCorVelModeEqt, &CBarCorVel::OnUpdateCorVelMode},
    {ID_CORVEL_MODE_PLNS, ID_CORVEL_MODE_PLNS, &CBarCorVel::OnCorVelModePlns, &CBarCorVel::OnUpdateCorVelMode},
    // view
    {ID_CORVEL_ZOOM_STEP, ID_CORVEL_ZOOM_STEP, &CBarCorVel::OnCorVelZoomStep, &CBarCorVel::OnUpdateCorVelZoomStep},
    {ID_CORVEL_ZOOM_UP, ID_CORVEL_ZOOM_UP, &CBarCorVel::OnCorVelZoomUp, &CBarCorVel::OnUpdateZoom},
    {ID_CORVEL_ZOOM_DOWN, ID_CORVEL_ZOOM_DOWN, &CBarCorVel::OnCorVelZoomDown, &CBarCorVel::OnUpdateZoom},
    {ID_CORVEL_VIEW_VIEW, ID_CORVEL_VIEW_VIEW, &CBarCorVel::OnCorVelViewView, &CBarCorVel::OnUpdateZoom},
    {ID_CORVEL_VIEW_120, ID_CORVEL_VIEW_120, &CBarCorVel::OnCorVelView120, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_VIEW_90, ID_CORVEL_VIEW_90, &CBarCorVel::OnCorVelView90, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_VIEW_60, ID_CORVEL_VIEW_60, &CBarCorVel::OnCorVelView60, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_VIEW_30, ID_CORVEL_VIEW_30, &CBarCorVel::OnCorVelView30, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_VIEW_10, ID_CORVEL_VIEW_10, &CBarCorVel::OnCorVelView10, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_VIEW_5, ID_CORVEL_VIEW_5, &CBarCorVel::OnCorVelView5, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_VIEW_1, ID_CORVEL_VIEW_1, &CBarCorVel::OnCorVelView1, &CBarCorVel::OnUpdateCorVelViewPreset},
    {ID_CORVEL_LOOK_HRZ, ID_CORVEL_LOOK_HRZ, &CBarCorVel::OnCorVelViewLookHrz, &CBarCorVel::OnUpdateCorVelViewLookHrz},
    {ID_CORVEL_LOOK_EAST, ID_CORVEL_LOOK_EAST, &CBarCorVel::OnCorVelViewLookEast, &CBarCorVel::OnUpdateLook},
    {ID_CORVEL_LOOK_WEST, ID_CORVEL_LOOK_WEST, &CBarCorVel::OnCorVelViewLookWest, &CBarCorVel::OnUpdateLook},
    {ID_CORVEL_LOOK_NORTH, ID_CORVEL_LOOK_NORTH, &CBarCorVel::OnCorVelViewLookNorth, &CBarCorVel::OnUpdateLook},
    {ID_CORVEL_LOOK_SOUTH, ID_CORVEL_LOOK_SOUTH, &CBarCorVel::OnCorVelViewLookSouth, &CBarCorVel::OnUpdateLook},
    {ID_CORVEL_LOOK_ZENITH, ID_CORVEL_LOOK_ZENITH, &CBarCorVel::OnCorVelViewLookZenith, &CBarCorVel::OnUpdateCorVelViewLookZenith},
    {ID_CORVEL_MIRROR_NORMAL, ID_CORVEL_MIRROR_NORMAL, &CBarCorVel::OnCorVelViewMirrorNormal, &CBarCorVel::OnUpdateCorVelViewMirror},
    {ID_CORVEL_MIRROR_180, ID_CORVEL_MIRROR_180, &CBarCorVel::OnCorVelViewMirror180, &CBarCorVel::OnUpdateCorVelViewMirror},
    {ID_CORVEL_MIRROR_MIRROR, ID_CORVEL_MIRROR_MIRROR, &CBarCorVel::OnCorVelViewMirrorMirror, &CBarCorVel::OnUpdateCorVelViewMirror},
    {ID_CORVEL_MIRROR_FLIP, ID_CORVEL_MIRROR_FLIP, &CBarCorVel::OnCorVelViewMirrorFlip, &CBarCorVel::OnUpdateCorVelViewMirror},
    // layers, star limit, fields
    // object settings dialogs
    {23060, 23060, &CBarCorVel::OnCorVelObjStar, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23061, 23061, &CBarCorVel::OnCorVelObjCons, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23062, 23062, &CBarCorVel::OnCorVelObjNebula, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23063, 23063, &CBarCorVel::OnCorVelObjMilkyway, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23064, 23064, &CBarCorVel::OnCorVelObjSun, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23065, 23065, &CBarCorVel::OnCorVelObjPlanet, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23066, 23066, &CBarCorVel::OnCorVelObjSat, &CBarCorVel::OnUpdateCorVelObjSat},
    {23067, 23067, &CBarCorVel::OnCorVelObjComet, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23068, 23068, &CBarCorVel::OnCorVelObjAsteroid, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23069, 23069, &CBarCorVel::OnCorVelObjEtc, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23070, 23070, &CBarCorVel::OnCorVelObjAdf, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23071, 23071, &CBarCorVel::OnCorVelObjASat, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23072, 23072, &CBarCorVel::OnCorVelObjGrid, &CBarCorVel::OnUpdateCorVelObjAdf},
    {23073, 23073, &CBarCorVel::OnCorVelObjViewcircle, &CBarCorVel::OnUpdateCorVelObjAdf},
    {ID_CORVEL_OBJ_MAG_DOWN, ID_CORVEL_OBJ_MAG_DOWN, &CBarCorVel::OnCorVelObjMagDown, &CBarCorVel::OnUpdateCorVelObjMag},
    {ID_CORVEL_OBJ_MAG_UP, ID_CORVEL_OBJ_MAG_UP, &CBarCorVel::OnCorVelObjMagUp, &CBarCorVel::OnUpdateCorVelObjMag},
    {ID_CORVEL_SHOW_CONSLINE, ID_CORVEL_SHOW_CONSLINE, &CBarCorVel::OnCorVelObjShowConsline, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_CONSNAME, ID_CORVEL_SHOW_CONSNAME, &CBarCorVel::OnCorVelObjShowConsname, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_CONSPICT, ID_CORVEL_SHOW_CONSPICT, &CBarCorVel::OnCorVelObjShowConspict, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_DAYLIGHT, ID_CORVEL_SHOW_DAYLIGHT, &CBarCorVel::OnCorVelObjShowDaylight, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_EQTGRID, ID_CORVEL_SHOW_EQTGRID, &CBarCorVel::OnCorVelObjShowEqtgrid, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_HRZGRID, ID_CORVEL_SHOW_HRZGRID, &CBarCorVel::OnCorVelObjShowHrzgrid, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_MILKYWAY, ID_CORVEL_SHOW_MILKYWAY, &CBarCorVel::OnCorVelObjShowMilkyway, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_NEBULA, ID_CORVEL_SHOW_NEBULA, &CBarCorVel::OnCorVelObjShowNebula, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_NEBULANAME, ID_CORVEL_SHOW_NEBULANAME, &CBarCorVel::OnCorVelObjShowNebulaname, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_PHOTOFIELD, ID_CORVEL_SHOW_PHOTOFIELD, &CBarCorVel::OnCorVelObjShowPhotofield, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_CENTER_PHOTOFIELD, ID_CORVEL_CENTER_PHOTOFIELD, &CBarCorVel::OnCorVelObjCenterPhotofield, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_MOSAICFIELD, ID_CORVEL_SHOW_MOSAICFIELD, &CBarCorVel::OnCorVelObjShowMosaicfield, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_CENTER_MOSAICFIELD, ID_CORVEL_CENTER_MOSAICFIELD, &CBarCorVel::OnCorVelObjCenterMosaicfield, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_PLANETNAME, ID_CORVEL_SHOW_PLANETNAME, &CBarCorVel::OnCorVelObjShowPlanetname, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_STARNAME, ID_CORVEL_SHOW_STARNAME, &CBarCorVel::OnCorVelObjShowStarname, &CBarCorVel::OnUpdateCorVelObjShow},
    {ID_CORVEL_SHOW_VIEWCIRCLE, ID_CORVEL_SHOW_VIEWCIRCLE, &CBarCorVel::OnCorVelObjShowViewcircle, &CBarCorVel::OnUpdateCorVelObjShow},
    // tools, macros, click data, the search bar (its button, and Enter in it)
    {ID_CORVEL_TOOL_FIND, ID_CORVEL_TOOL_FIND, &CBarCorVel::OnCorVelToolFind, &CBarCorVel::OnUpdateCorVelTool},
    {ID_CORVEL_TOOL_TODAY, ID_CORVEL_TOOL_TODAY, &CBarCorVel::OnCorVelToolToday, &CBarCorVel::OnUpdateCorVelTool},
    {ID_CORVEL_TOOL_INIT, ID_CORVEL_TOOL_INIT, &CBarCorVel::OnCorVelToolInit, &CBarCorVel::OnUpdateCorVelTool},
    {ID_CORVEL_MACRO_01, ID_CORVEL_MACRO_01, &CBarCorVel::OnCorVelMacro01, &CBarCorVel::OnUpdateCorVelMacro},
    {ID_CORVEL_MACRO_02, ID_CORVEL_MACRO_02, &CBarCorVel::OnCorVelMacro02, &CBarCorVel::OnUpdateCorVelMacro},
    {ID_CORVEL_MACRO_03, ID_CORVEL_MACRO_03, &CBarCorVel::OnCorVelMacro03, &CBarCorVel::OnUpdateCorVelMacro},
    {ID_CORVEL_DLG_MACRO, ID_CORVEL_DLG_MACRO, &CBarCorVel::OnCorVelDlgMacro, &CBarCorVel::OnUpdateCorVelMacro},
    {ID_CORVEL_CLICKDATA_LOOK, ID_CORVEL_CLICKDATA_LOOK, &CBarCorVel::OnCorVelClickDataLook, nullptr},
    {ID_CORVEL_CLICKDATA_TRACK, ID_CORVEL_CLICKDATA_TRACK, &CBarCorVel::OnCorVelClickDataTrack, &CBarCorVel::OnUpdateCorVelClickDataTrack},
    {ID_CORVEL_SEARCH, ID_CORVEL_SEARCH, &CBarCorVel::OnBtnSearch, nullptr},
    {IDOK, IDOK, &CBarCorVel::OnBtnSearch, nullptr},
};
// clang-format on

const ChartCommand* FindChartCommand(UINT id)
{
    // The first row that fits wins, so an id listed twice, or inside an earlier range, would use
    // the earlier row's handlers. The search is linear and runs again for each update request that
    // the frame's own handlers leave open.
    for (const ChartCommand& c : kChartCommands)
        if (id >= c.first && id <= c.last) return &c;
    // Null tells OnCmdMsg that the id is not the chart's, and the framework is then told that
    // nobody here handled it.
    return nullptr;
}

}  // namespace

// MFC comes here for three things: to run a command, to update a menu item or button, and, with
// info set, to ask whether a command has a handler. TRUE ends the routing. FALSE means not
// handled, and for an update it leads the framework to ask the third question and to enable or
// grey the item by the answer.
BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // The active image window and the frame's own map first: the site command 23031 is the frame's.
    if (CMDIFrameWnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    if (code == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
        auto* ui = static_cast<CCmdUI*>(extra);
        if (!ui) return FALSE;
        // The frame's own update handlers go first, as they do for commands below. Ids that they
        // do not know, such as the scroll commands, go on to the table, are not found there either
        // and end in FALSE.
        if (OnUpdateChartFrameCommand(ui)) return TRUE;
        const ChartCommand* c = FindChartCommand(id);
        // FALSE for a row without an update handler is what gives the default state. For
        // ID_CORVEL_SET_NOW the framework then asks with CN_COMMAND and info set, gets TRUE from
        // the test further down, and enables the item.
        if (!c || !c->update) return FALSE;
        (m_wndCorVel.*(c->update))(ui);
        return TRUE;
    }
    // Other codes, such as the notifications of controls, are not for the chart, even when their
    // id equals one in the table.
    if (code != static_cast<int>(CN_COMMAND)) return FALSE;
    // The frame's list is asked before the table because ID_CORVEL_SET_DATE is in both. Going
    // straight to the table's handler would skip the step that hands the real-time flag to the
    // chart bar.
    const BOOL own = IsChartFrameCommand(id);
    const ChartCommand* c = own ? nullptr : FindChartCommand(id);
    if (!own && !c) return FALSE;
    // Must stay ahead of the two calls below: the framework asks this while it updates menus and
    // toolbars, and without the return each such question would carry out the command.
    if (info) return TRUE;  // asked only whether a handler is there
    if (own) OnChartFrameCommand(id);
    else (m_wndCorVel.*(c->command))();
    return TRUE;
}

// Has to list the same ids as OnChartFrameCommand serves. An id that is only in the switch there
// never reaches it, and one that is only here falls to its default branch and is taken for a
// toolbar command.
BOOL CMainFrame::IsChartFrameCommand(UINT id)
{
    switch (id) {
    case ID_CORVEL_WINDOW:
    case ID_CORVEL_REALTIME_ON:
    case ID_CORVEL_REALTIME_OFF:
    case ID_CORVEL_COMMAND:
    case ID_CORVEL_SET_DATE:
    case ID_CORVEL_SCROLL_UP:
    case ID_CORVEL_SCROLL_DOWN:
    case ID_CORVEL_SCROLL_LEFT:
    case ID_CORVEL_SCROLL_RIGHT:
    case ID_VIEW_BARSET:
    case ID_VIEW_BARVIEW:
    case ID_VIEW_BAROBJ:
    case ID_VIEW_BARTOOL:
    case ID_VIEW_BARMACRO: return TRUE;
    default: return FALSE;
    }
}

// Called by OnCmdMsg only for ids that IsChartFrameCommand accepts; the default branch relies on
// that.
void CMainFrame::OnChartFrameCommand(UINT id)
{
    switch (id) {
    case ID_CORVEL_WINDOW: OnChartWindow(); break;
    // Setting the flag is enough: the chart bar was given its address when it was created, so
    // there is no call to tell it of the change.
    case ID_CORVEL_REALTIME_ON: m_bRealTime = 1; break;
    case ID_CORVEL_REALTIME_OFF: m_bRealTime = 0; break;
    case ID_CORVEL_COMMAND: {
        // The dialog works on the engine that the chart bar holds at this moment and gets the
        // address of the frame's flag, so it can change the real-time state itself. Its result is
        // not used.
        CDlgCommand dlg(m_wndCorVel.m_pCorVel, this);
        dlg.SetRealTime(&m_bRealTime);
        dlg.DoModal();
        break;
    }
    case ID_CORVEL_SET_DATE:
        // The date dialog writes the flag the frame owns.
        m_wndCorVel.SetRealTime(&m_bRealTime);
        // Called only after the flag's address has been handed over, since the dialog opens within
        // this call.
        m_wndCorVel.OnCorVelSetDate();
        break;
    // The direction codes do not follow the order of the commands: 0 is left, 1 right, 2 up and 3
    // down.
    case ID_CORVEL_SCROLL_UP: m_wndCorVel.ScrollWindow(2); break;
    case ID_CORVEL_SCROLL_DOWN: m_wndCorVel.ScrollWindow(3); break;
    case ID_CORVEL_SCROLL_LEFT: m_wndCorVel.ScrollWindow(0); break;
    case ID_CORVEL_SCROLL_RIGHT: m_wndCorVel.ScrollWindow(1); break;
    // What is left are the five chart toolbar ids. OnToggleBar finds the bar through ToggledBar,
    // which asks ChartToolBar.
    default: OnToggleBar(id); break;
    }
}

// TRUE means that the item's state has been dealt with and keeps OnCmdMsg from looking in the
// table; FALSE sends it there.
BOOL CMainFrame::OnUpdateChartFrameCommand(CCmdUI* ui)
{
    switch (ui->m_nID) {
    // Sets only the tick. The item is enabled because the framework, seeing no call of Enable,
    // asks for a command handler and finds one.
    case ID_CORVEL_WINDOW: ui->SetCheck(m_bShowCorVel ? 1 : 0); return TRUE;
    case ID_CORVEL_REALTIME_ON:
        // The menu's "ﾘｱﾙﾀｲﾑ" item: ticked while the chart follows the clock.
        ui->Enable(!m_bRealTime);
        // While real time is on, this item is ticked and greyed and the off item is enabled; when
        // it is off, the reverse holds. So just one of the two can be chosen at a time.
        ui->SetCheck(m_bRealTime ? 1 : 0);
        return TRUE;
    case ID_CORVEL_REALTIME_OFF: ui->Enable(m_bRealTime != 0); return TRUE;
    // Goes to the same handler as the table row for this id. The frame has to answer here because
    // it takes the command as well.
    case ID_CORVEL_SET_DATE: m_wndCorVel.OnUpdateCorVelSetDate(ui); return TRUE;
    case ID_VIEW_BARSET:
    case ID_VIEW_BARVIEW:
    case ID_VIEW_BAROBJ:
    case ID_VIEW_BARTOOL:
    case ID_VIEW_BARMACRO: OnUpdateToggleBar(ui); return TRUE;
    default: return FALSE;
    }
}

// Turns the chart window on or off. The flag keeps the old state through all the steps and is
// flipped last. Starting from shown, the timer stops, the bar is hidden because !m_bShowCorVel is
// FALSE, and the flag becomes 0; a second call undoes all three.
void CMainFrame::OnChartWindow()
{
    if (m_bShowCorVel) {
        // A hidden chart gets no clock ticks, so its time stands still until the other branch
        // catches up.
        KillTimer(TIMER_CHART);
    } else {
        // The clock is brought up to date before the chart shows again.
        m_wndCorVel.UpdateCorVel();
        // Setting a timer id that is already running replaces that timer, so a second one cannot
        // pile up.
        SetTimer(TIMER_CHART, kChartTimerMs);
    }
    // Must come before the flip, as it derives the wanted state from the old flag. The last
    // argument, FALSE, makes the change at once.
    ShowControlBar(&m_wndCorVel, !m_bShowCorVel, FALSE);
    m_bShowCorVel = !m_bShowCorVel;
}

LRESULT CMainFrame::OnChartAngleOfField(WPARAM, LPARAM)
{
    // The message is only a signal: both parameters are ignored, and the chart bar works out the
    // new field by itself.
    m_wndCorVel.UpdateAngleOfField();
    return 0;
}

LRESULT CMainFrame::OnChartTargetUpdate(WPARAM, LPARAM)
{
    // Like the message above, this one carries no data that is used here; the chart bar finds the
    // target without help from the frame.
    m_wndCorVel.OnUpdateTarget();
    return 0;
}

// ---- the chart toolbars

BOOL CMainFrame::CreateChartToolBars()
{
    // Stops at the first bar that cannot be made, and CreateToolBars then gives up before docking.
    // The bars are made in the order in which DockChartToolBars places them, with the view bar
    // last.
    return m_wndBarSet.Create(this) && m_wndBarObj.Create(this) && m_wndBarMacro.Create(this) &&
           m_wndBarTool.Create(this) && m_wndBarView.Create(this);
}

void CMainFrame::DockChartToolBars()
{
    // The second row at the top, and the view bar on a third: the chart's bars in one row do not fit a
    // 1024-pixel screen, and a bar that does not fit hides its last buttons.
    DockControlBar(&m_wndBarSet, AFX_IDW_DOCKBAR_TOP);
    // A chain: each bar is placed by the rectangle of the one before, which must be docked
    // already. The row reads set, object, macro, tool.
    DockControlBarLeftOf(&m_wndBarObj, &m_wndBarSet);
    DockControlBarLeftOf(&m_wndBarMacro, &m_wndBarObj);
    DockControlBarLeftOf(&m_wndBarTool, &m_wndBarMacro);
    // Given no rectangle, DockControlBar opens a new row, where DockControlBarLeftOf would have
    // joined the one above.
    DockControlBar(&m_wndBarView, AFX_IDW_DOCKBAR_TOP);
}

// A new chart toolbar needs its id here, in IsChartFrameCommand and in OnUpdateChartFrameCommand;
// with one of them left out, its command or its tick does not work.
CControlBar* CMainFrame::ChartToolBar(UINT command)
{
    switch (command) {
    case ID_VIEW_BARSET: return &m_wndBarSet;
    case ID_VIEW_BARVIEW: return &m_wndBarView;
    case ID_VIEW_BAROBJ: return &m_wndBarObj;
    case ID_VIEW_BARTOOL: return &m_wndBarTool;
    case ID_VIEW_BARMACRO: return &m_wndBarMacro;
    // Null is a normal answer: ToggledBar then goes on to test for the level bar.
    default: return nullptr;
    }
}
