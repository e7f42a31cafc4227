// The chart's commands in the main frame: each id reaches the chart bar, the update rules tick menu items
// and toolbar buttons, the frame's own chart switches, the search bar, and the five chart toolbars in the
// second row.
#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "App.h"
#include "BarCorVel.h"
#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "CometDialog.h"
#include "DlgASat.h"
#include "DlgCons.h"
#include "DlgEtc.h"
#include "DlgGrid.h"
#include "DlgMw.h"
#include "DlgNbl.h"
#include "DlgPlanet.h"
#include "DlgSat.h"
#include "DlgStar.h"
#include "DlgSun.h"
#include "DlgVcircle.h"
#include "MiscDlg.h"
#include "CorVel.h"
#include "DlgCommand.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "ShellTestEvents.h"
#include "TestControls.h"

namespace {

using shelltest::Deliver;

// Drives a real main frame with its built-in chart: a test sends a command id through WM_COMMAND,
// then reads the outcome from the chart itself with a "? ..." query, from the frame's update
// routing, or from a toolbar button. SetUp and TearDown give every test a fresh application and
// frame, so chart state changed by one test is not carried in a live window to the next. The
// frame's idle pass runs between a chart command and the checks of the buttons that mirror it.
// Message boxes are answered automatically and their texts kept, so none can stall a run.
class ChartCommandsFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both registry writes must come before LoadFrame, so that the frame starts without chart
        // settings left by an earlier test.
        CRegistry::DeleteSection(CRegistry::keyProduct, "BarCorVel");
        CRegistry::Write("General", "SkydeckCount", 0);
        // Installed before the frame exists, so a box raised while it loads is recorded and
        // answered with IDOK as well.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text.str());
            return IDOK;
        });
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0));
        app->m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 1200, 800);
        frame->ShowWindow(SW_SHOW);
        Deliver();
        Idle();
    }
    void TearDown() override
    {
        // TearDown also runs when the LoadFrame assertion has failed, hence the checks. Events
        // left by the destruction are delivered while the application object still exists.
        if (frame && IsWindow(frame)) frame->DestroyWindow();
        Deliver();
        app.reset();
        // The responder captures this fixture, so it has to be taken out before the fixture goes
        // away.
        AfxSetMessageBoxResponder({});
    }
    CBarCorVel& Bar() { return frame->m_wndCorVel; }
    CString Ask(const char* query) { return Bar().m_pCorVel->Doit(query); }
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
    void Idle() { frame->OnChartIdle(); }
    // The menu item's state as the frame's update routing leaves it.
    std::pair<bool, int> Item(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return {ui.m_bEnabled != FALSE, ui.m_nCheck};
    }
    // A toolbar button's state after the toolbar's update pass.
    std::pair<bool, bool> Button(CToolBar& bar, UINT id)
    {
        // Runs the bar's own update pass first, so the state read below is current and not that of
        // the last idle pass.
        bar.OnUpdateCmdUI(frame, TRUE);
        QAction* a = bar.GetButtonAction(bar.CommandToIndex(id));
        // A non-fatal check, since gtest's ASSERT macros need a void function. A missing button is
        // reported here and then reads as disabled and unchecked, so a caller's EXPECT_FALSE would
        // not notice it alone.
        EXPECT_NE(a, nullptr) << id;
        return a ? std::pair{a->isEnabled(), a->isChecked()} : std::pair{false, false};
    }

    std::unique_ptr<CWinApp> app;
    CMainFrame* frame = nullptr;
    std::vector<std::string> boxes;
};

TEST_F(ChartCommandsFrame, EveryChartIdHasItsHandler)
{
    const UINT forwarded[] = {
        23030, 23097, 23031, 23032, 23195, 23196, 23197, 23198, 23132, 23133, 23140, 23141, 23142, 23152, 23150,
        23151, 23033, 23034, 23035, 23036, 23037, 23038, 23039, 23040, 23041, 23042, 23043, 23045, 23044, 23046,
        23047, 23048, 23049, 23050, 23161, 23160, 23163, 23165, 23164, 23162, 23172, 23171, 23170, 23168, 23169,
        23174, 2479, 2482, 2483, 23167, 23166, 23173, 23091, 23093, 23055, 23180, 23181, 23182, 23185, 2471, 2472,
        23022, 23080, 23082, 23051, 2039, 1, 23210, 23211, 23212, 23213, 23059, 23074, 23075, 23076, 23077};
    for (UINT id : forwarded) {
        // Following MFC's convention, passing a handler info asks only whether a handler exists
        // and does not run it, so ids that open dialogs can be checked in one loop.
        AFX_CMDHANDLERINFO info;
        EXPECT_TRUE(frame->OnCmdMsg(id, static_cast<int>(CN_COMMAND), nullptr, &info)) << id;
    }
}

TEST_F(ChartCommandsFrame, CommandsReachTheChartAndTheIdlePassTicksItemsAndButtons)
{
    // Mirror and mode commands change the chart; the next idle pass ticks menu and toolbar alike.
    Command(ID_CORVEL_MIRROR_180);
    // A turn by 180 degrees equals a flip on both axes, so both must read TRUE.
    EXPECT_EQ(Ask("? View.Flip.Horizontal").CompareNoCase("TRUE"), 0);
    EXPECT_EQ(Ask("? View.Flip.Vertical").CompareNoCase("TRUE"), 0);
    Idle();
    EXPECT_EQ(Item(ID_CORVEL_MIRROR_180).second, 1);
    EXPECT_EQ(Item(ID_CORVEL_MIRROR_NORMAL).second, 0);
    EXPECT_TRUE(Button(frame->m_wndBarView, ID_CORVEL_MIRROR_180).second);
    EXPECT_FALSE(Button(frame->m_wndBarView, ID_CORVEL_MIRROR_NORMAL).second);

    Command(ID_CORVEL_MODE_EQT);
    EXPECT_EQ(Ask("? View.Coordinate").CompareNoCase("EquatorialDateMean"), 0);
    Idle();
    EXPECT_EQ(Item(ID_CORVEL_MODE_EQT).second, 1);
    EXPECT_TRUE(Button(frame->m_wndBarSet, ID_CORVEL_MODE_EQT).second);
    EXPECT_FALSE(Button(frame->m_wndBarSet, ID_CORVEL_MODE_HRZ).second);
    Command(ID_CORVEL_MODE_PLNS);
    EXPECT_EQ(Ask("? View.Projection").CompareNoCase("Planisphere"), 0);

    // The command toggles, so the expectation is built from the state found: a grid visible at
    // first must end with check 0 and an unpressed button, a hidden one with 1 and pressed.
    const bool grid = Ask("? CoordinatesLine.EquatorialGrid.Visible").CompareNoCase("TRUE") == 0;
    Command(ID_CORVEL_SHOW_EQTGRID);
    Idle();
    EXPECT_EQ(Item(ID_CORVEL_SHOW_EQTGRID).second, grid ? 0 : 1);
    EXPECT_EQ(Button(frame->m_wndBarObj, ID_CORVEL_SHOW_EQTGRID).second, !grid);

    // One step is 0.2 magnitudes: a limit of 6.0 must read back as 6.2. The tolerance absorbs the
    // rounding of the text reply.
    const double limit = std::atof(Ask("? Star.AutoMagnitudeLimit.Minimum"));
    Command(ID_CORVEL_OBJ_MAG_UP);
    EXPECT_NEAR(std::atof(Ask("? Star.AutoMagnitudeLimit.Minimum")), limit + 0.2, 1e-6);

    // Leaves the planisphere chosen above before the angle is set.
    Command(ID_CORVEL_MODE_HRZ);
    Command(ID_CORVEL_VIEW_10);
    EXPECT_NEAR(std::atof(Ask("? View.Angle")), 10.0, 1e-6);
    // The view bar's box shows the angle after the idle pass.
    Idle();
    frame->m_wndBarView.OnUpdateCmdUI(frame, TRUE);
    CComboBox& box = frame->m_wndBarView.GetCombo();
    CString shown;
    box.GetLBText(box.GetCurSel(), shown);
    EXPECT_EQ(shown, "10度");
    EXPECT_TRUE(box.IsWindowEnabled());
    Command(ID_CORVEL_CUR_MEASURE);
    EXPECT_EQ(Ask("? Measure.Visible").CompareNoCase("TRUE"), 0);
    // No idle pass in between: the cursor items must show the new state straight after the
    // command.
    EXPECT_EQ(Item(ID_CORVEL_CUR_MEASURE).second, 1);
    Command(ID_CORVEL_CUR_NORMAL);
    EXPECT_NE(Ask("? Measure.Visible").CompareNoCase("TRUE"), 0);
    EXPECT_EQ(Item(ID_CORVEL_CUR_NORMAL).second, 1);
}

TEST_F(ChartCommandsFrame, RealTimeSwitchesAreNeverEnabledTogether)
{
    // Each round sends whichever switch is enabled, so the state alternates. Starting with real
    // time on, the rounds send OFF, ON, OFF, and the third round's checks see the first state
    // again.
    for (int i = 0; i < 3; ++i) {
        const bool on = Item(ID_CORVEL_REALTIME_ON).first, off = Item(ID_CORVEL_REALTIME_OFF).first;
        // Exactly one may be enabled; both disabled fails just as both enabled does.
        EXPECT_NE(on, off);
        EXPECT_EQ(off, frame->m_bRealTime != 0);
        Command(on ? ID_CORVEL_REALTIME_ON : ID_CORVEL_REALTIME_OFF);
    }
}

TEST_F(ChartCommandsFrame, HidingTheChartStopsItsClockAndShowingRefreshesIt)
{
    EXPECT_EQ(Item(ID_CORVEL_WINDOW).second, 1);
    Command(ID_CORVEL_WINDOW);
    EXPECT_EQ(frame->m_bShowCorVel, 0);
    EXPECT_FALSE(Bar().IsVisible());
    EXPECT_FALSE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART));
    EXPECT_EQ(Item(ID_CORVEL_WINDOW).second, 0);
    // Hidden: the chart's toolbars and menu commands are off.
    Idle();
    EXPECT_FALSE(Item(ID_CORVEL_TOOL_FIND).first);
    EXPECT_FALSE(Button(frame->m_wndBarObj, ID_CORVEL_SHOW_EQTGRID).first);

    CString status;
    // Cleared while the chart is hidden, so the text found below must have been written by the
    // show command.
    Bar().m_wndStatus.SetWindowText("");
    Command(ID_CORVEL_WINDOW);
    Bar().m_wndStatus.GetWindowText(status);
    EXPECT_NE(status.Find("月齢"), -1) << "the clock was refreshed at once";
    // Comes after the status text was read, so firing the timer cannot be what filled it.
    EXPECT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART));
    EXPECT_EQ(frame->m_bShowCorVel, 1);
}

TEST_F(ChartCommandsFrame, EnterInTheSearchBarSearchesLikeItsButton)
{
    CBarSearch& search = Bar().GetSearchBar();
    ASSERT_TRUE(IsWindow(&search));
    // Polaris never sets at the program's sites in the north.
    Bar().m_pCorVel->Doit("Lookup = \"Polaris\"");
    // The expected object is taken from the chart's own lookup instead of being written into the
    // test.
    const CString polaris = Bar().m_pCorVel->Doit("? Lookup.No1.Object");
    ASSERT_FALSE(polaris.IsEmpty());
    search.GetCombo().SetWindowText("Polaris");
    // Enter arrives at the frame as IDOK, which it must treat as the search command.
    Command(IDOK);
    EXPECT_EQ(Bar().GetClickDataObject(), polaris);
    // Replaces the first search's result, so the next match has to come from the button's command.
    Bar().OnCorVelClickData("");
    search.GetCombo().SetWindowText("Polaris");
    Command(ID_CORVEL_SEARCH);
    EXPECT_EQ(Bar().GetClickDataObject(), polaris);
    // Covers everything since SetUp, including boxes raised while the frame loaded.
    EXPECT_TRUE(boxes.empty());
}

// Each object settings command opens its own dialog on the chart while the chart shows; Cancel closes it.
TEST_F(ChartCommandsFrame, EachObjectSettingsCommandOpensItsDialog)
{
    const struct {
        UINT id;
        std::type_index dialog;
    } cases[] = {{23060, typeid(CDlgStar)},   {23061, typeid(CDlgCons)},  {23062, typeid(CDlgNbl)},
                 {23063, typeid(CDlgMw)},     {23064, typeid(CDlgSun)},   {23065, typeid(CDlgPlanet)},
                 {23066, typeid(CDlgSat)},    {23067, typeid(CCometDialog)}, {23068, typeid(CCometDialog)},
                 {23069, typeid(CDlgEtc)},    {23070, typeid(CMiscDlg)},  {23071, typeid(CDlgASat)},
                 {23072, typeid(CDlgGrid)},   {23073, typeid(CDlgVcircle)}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Item(c.id).first) << c.id;
        // No dialog has type void, so a command that opens nothing fails the comparison.
        std::type_index opened = typeid(void);
        // Must be set before the command is sent, because a modal dialog holds Command until it
        // closes. typeid on the dereferenced pointer yields the dialog's actual class, not CWnd.
        AfxTestWhenModal([&](CWnd* d) {
            opened = typeid(*d);
            AfxTestClick(d, IDCANCEL);
        });
        Command(c.id);
        EXPECT_EQ(opened, c.dialog) << c.id;
    }
    // These are only checked for being enabled; they are not sent.
    for (UINT id : {23032u, 23033u, 23091u, 23093u, 23055u, 23185u, 23051u, 23084u}) EXPECT_TRUE(Item(id).first) << id;
}

TEST_F(ChartCommandsFrame, TheChartToolbarsStandInTheSecondRowAndShowAndHide)
{
    // Each pair holds a control bar id and the command that shows or hides that bar.
    const UINT bars[][2] = {{2412, 23059}, {2405, 23074}, {2406, 23075}, {2410, 23076}, {2407, 23077}};
    CRect file;
    frame->GetControlBar(CMainFrame::IDR_FILEBAR)->GetWindowRect(&file);
    for (const auto& b : bars) {
        CControlBar* bar = frame->GetControlBar(b[0]);
        ASSERT_NE(bar, nullptr) << b[0];
        CRect r;
        bar->GetWindowRect(&r);
        // A top edge at or below the file bar's bottom edge puts the bar in a lower row.
        EXPECT_GE(r.top, file.bottom) << b[0];
        EXPECT_EQ(Item(b[1]).second, 1) << b[1];
        Command(b[1]);
        EXPECT_FALSE(bar->IsVisible()) << b[0];
        EXPECT_EQ(Item(b[1]).second, 0) << b[1];
        // The second toggle restores the bar, so all five are visible when the layout is saved
        // below.
        Command(b[1]);
        EXPECT_TRUE(bar->IsVisible()) << b[0];
    }
    // The stored layout knows them.
    frame->SaveBarState("ChartBarsCheck");
    EXPECT_TRUE(frame->CheckBarState("ChartBarsCheck"));
}

TEST_F(ChartCommandsFrame, CommandInputOpensOnTheChart)
{
    bool opened = false;
    AfxTestWhenModal([&](CWnd* d) {
        // The dialog is recognised by its command input control, not by its class; cancelling it
        // lets Command return.
        opened = d->GetDlgItem(CDlgCommand::IDC_COMMAND) != nullptr;
        d->SendMessage(WM_COMMAND, IDCANCEL);
    });
    Command(ID_CORVEL_COMMAND);
    EXPECT_TRUE(opened);
}

}  // namespace
