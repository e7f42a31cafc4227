// The chart bar in the main frame: its creation and stored placement, the chart clock and the engine's
// data notices, a click handed to the controller, and goto and sync on the simulated mount.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QMainWindow>
#include <QMenu>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "App.h"
#include "BarCorVel.h"
#include "BarSearch.h"
#include "Cat.h"
#include "ChartCommandIds.h"
#include "ChartRenderer.h"
#include "ChartWidget.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "DlgCatConfig.h"
#include "DlgCommand.h"
#include "DlgDate.h"
#include "DlgObs.h"
#include "FwClock.h"
#include "MainFrame.h"
#include "MenuAccessKeys.h"
#include "MsgBox.h"
#include "Registry.h"
#include "ShellTestEvents.h"
#include "TelCtrl.h"
#include "TelSimMount.h"
#include "TestControls.h"
#include "ToolBar.h"
#include "VelMessages.h"

namespace {

using shelltest::Deliver;

TEST(ChartBarSize, SeventyByseventyFivePercentOfTheClientArea)
{
    const struct {
        CRect client;
        CSize size;
    } cases[] = {{CRect(0, 0, 1000, 600), CSize(700, 450)}, {CRect(0, 0, 999, 601), CSize(699, 450)}, {CRect(), CSize()}};
    for (const auto& c : cases) EXPECT_EQ(CMainFrame::ChartBarDefaultSize(c.client), c.size) << c.client.Width();
}

class ChartBarFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRegistry::DeleteSection(CRegistry::keyProduct, "BarCorVel");
        CRegistry::Write("General", "SkydeckCount", 0);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            if (answers.empty()) return (call.type & 0xF) == MB_YESNO ? IDYES : IDOK;
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        app = std::make_unique<CWinApp>("Orbivane");
    }
    void TearDown() override
    {
        Close();
        app.reset();
        AfxSetMessageBoxResponder({});
        AfxClearTestClock();
    }
    void Open()
    {
        frame = new CMainFrame;
        // With the program's menu and keys (resource 1100).
        ASSERT_TRUE(frame->LoadFrame(1100, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 1200, 800);
        frame->ShowWindow(SW_SHOW);
        Deliver();
        cat = frame->m_pCat;
        ASSERT_NE(cat, nullptr);
        cat->SetShowMsgBox(0);
    }
    void Close()
    {
        if (cat && cat->TelIsConnected()) cat->TelDisconnect();
        if (frame && IsWindow(frame)) frame->DestroyWindow();
        Deliver();
        frame = nullptr;
        cat = nullptr;
    }
    CBarCorVel& Bar() { return frame->m_wndCorVel; }
    CCorVelEx* Chart() { return Bar().m_pCorVel; }
    BOOL Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui.m_bEnabled;
    }
    // A point high in the south, above the horizon whatever the time and site.
    void ClickHighInTheSouth()
    {
        Bar().OnCorVelClickData("Hrz(0,60)");
        ASSERT_EQ(Bar().GetClickDataObject(), "Hrz(0,60)");
    }
    void ConnectMount()
    {
        ASSERT_TRUE(cat->TelConnectVelorr(CTelCtrl::kSimulatorDriver, CTelCtrl::kSimulatorDriver, "COM1"));
        frame->SendMessage(WM_TEL_CONNECTION, 0, 1);
    }

    // The main menu's item of a command, after its popup's update pass (null when no item has it).
    QAction* MenuItem(UINT id)
    {
        // The frame's bar host, which also holds the chart bar's dock widget.
        auto* host = qobject_cast<QMainWindow*>(Bar().GetDockWidget()->parentWidget());
        if (!host) return nullptr;
        std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions()) {
                if (a->menu()) {
                    if (QAction* inner = find(a->menu())) return inner;
                } else if (!a->isSeparator() && a->data().toUInt() == id) {
                    return a;
                }
            }
            return nullptr;
        };
        for (QAction* top : host->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu) continue;
            emit menu->aboutToShow();
            QAction* a = find(menu);
            emit menu->aboutToHide();
            if (a) return a;
        }
        return nullptr;
    }
    // A key pressed on the main frame's window, where the frame's shortcuts are read.
    void FrameKey(int key, Qt::KeyboardModifiers modifiers) { WindowKey(frame, key, modifiers); }
    // A key pressed while the window (a dialog of its own) has the focus.
    void WindowKey(CWnd* window, int key, Qt::KeyboardModifiers modifiers)
    {
        const QPointer<QWindow> handle = window->GetWidget()->windowHandle();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(handle, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        // The key may have closed the window: the releases then reach the main window.
        QWindow* after = handle ? handle.data() : frame->GetWidget()->windowHandle();
        QCoreApplication::sendEvent(after, &release);
        if (modifiers & Qt::ControlModifier) {
            // As a keyboard reports it: the state before the release (Qt takes Control out).
            QKeyEvent control(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
            QCoreApplication::sendEvent(after, &control);
        }
        Deliver();
    }
    // A button of a toolbar, after the toolbar's update pass.
    QAction* ToolButton(CToolBar& bar, UINT id)
    {
        bar.OnUpdateCmdUI(frame, TRUE);
        return bar.GetButtonAction(bar.CommandToIndex(id));
    }
    CString StatusLine()
    {
        CString status;
        Bar().m_wndStatus.GetWindowText(status);
        return status;
    }
    // The chart clock's tick ten seconds on.
    void Tick()
    {
        AfxAdvanceTestClock(10000);
        ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART));
    }
    int ChartInt(const char* query) { return std::atoi(Chart()->Doit(query)); }

    std::unique_ptr<CWinApp> app;
    CMainFrame* frame = nullptr;
    CCat* cat = nullptr;
    std::vector<CString> boxes;
    std::vector<int> answers;
};

TEST_F(ChartBarFrame, AFirstStartFloatsTheBarAndLendsItsEngine)
{
    Open();
    EXPECT_EQ(frame->GetControlBar(CMainFrame::kChartBarId), &Bar());
    EXPECT_TRUE(Bar().IsFloating());
    EXPECT_EQ(Bar().GetDockWidget()->pos(), QPoint(10, 10));
    EXPECT_TRUE(Bar().IsVisible());
    EXPECT_EQ(frame->m_bShowCorVel, 1);
    ASSERT_NE(Chart(), nullptr);
    EXPECT_EQ(frame->m_pCorVel, Chart());
    EXPECT_EQ(cat->GetCorVel(), Chart());
    EXPECT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART)) << "the chart clock runs";
    // The site went to the chart with its zone, without a redraw.
    EXPECT_NEAR(std::atof(Chart()->Doit("? location.Longitude")), cat->GetCurrentObsLng(), 1e-6);
    EXPECT_DOUBLE_EQ(Bar().m_dTimeZone, cat->GetCurrentObsTz());

    // The message asks the bar for its engine again.
    frame->m_pCorVel = nullptr;
    frame->SendMessage(WM_CHART_CONTROLCHANGED, 0, 0);
    EXPECT_EQ(frame->m_pCorVel, Chart());
}

TEST_F(ChartBarFrame, ThePlacementIsStoredAtCloseAndRestoredAtTheNextStart)
{
    Open();
    frame->DockControlBar(&Bar(), AFX_IDW_DOCKBAR_RIGHT);
    frame->ShowControlBar(&Bar(), FALSE, FALSE);
    frame->SendMessage(WM_CLOSE);
    Deliver();
    EXPECT_EQ(CRegistry::Read("BarCorVel", "Visible", -1), 0);
    EXPECT_EQ(CRegistry::Read("BarCorVel", "Floating", -1), 0);
    frame = nullptr;
    cat = nullptr;

    Open();
    EXPECT_FALSE(Bar().IsFloating());
    auto* host = qobject_cast<QMainWindow*>(Bar().GetDockWidget()->parentWidget());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->dockWidgetArea(Bar().GetDockWidget()), Qt::RightDockWidgetArea);
    EXPECT_FALSE(Bar().IsVisible());
    EXPECT_EQ(frame->m_bShowCorVel, 0);
    Close();

    // Floating at a stored place.
    CRegistry::Write("BarCorVel", "Floating", 1, CRegistry::flag);
    CRegistry::Write("BarCorVel", "Visible", 1);
    CRegistry::Write("BarCorVel", "Position", CRect(40, 60, 400, 500));
    Open();
    EXPECT_TRUE(Bar().IsFloating());
    EXPECT_TRUE(Bar().IsVisible());
    EXPECT_EQ(Bar().GetDockWidget()->pos(), QPoint(40, 60));
}

// The telescope marker and its camera field follow the mount across a restart: the chart's kept look
// brings no marker back while no mount is connected.
TEST_F(ChartBarFrame, TheTelescopeMarkerGoesWithTheMountAcrossARestart)
{
    auto shown = [this] {
        Deliver();
        AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
        return Chart()->Doit("? TelescopePos.Visible").CompareNoCase("TRUE") == 0;
    };
    // 設定 > 機器の接続・設定: the simulated mount's 接続.
    auto connectInDialog = [this] {
        bool ran = false;
        AfxTestWhenModal([&](CWnd* d) {
            ran = true;
            AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE);
            QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CAT_CONFIG);
        return ran && cat->TelIsConnected();
    };
    Open();
    ASSERT_NE(Chart(), nullptr);
    ASSERT_TRUE(connectInDialog());
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE));
    ASSERT_TRUE(shown()) << "the marker shows the mount";
    frame->SendMessage(WM_CLOSE);
    Deliver();
    frame = nullptr;
    cat = nullptr;

    Open();
    ASSERT_NE(Chart(), nullptr);
    EXPECT_FALSE(cat->TelIsConnected());
    EXPECT_FALSE(shown()) << "no mount, no marker";

    // The mount connected again: the marker is back.
    ASSERT_TRUE(connectInDialog());
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE));
    EXPECT_TRUE(shown());
}

TEST_F(ChartBarFrame, TheChartTimerWritesTheStatusLineAndTellsEachDataNoticeOnce)
{
    Open();
    QTemporaryDir dir;
    QFile bad(QDir(dir.path()).filePath("bad.eld"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(300, 'x'));
    bad.close();
    Chart()->Doit(("solar.comet.file = " + QDir(dir.path()).filePath("bad.eld")).toUtf8().constData());
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART));
    CString status;
    Bar().m_wndStatus.GetWindowText(status);
    EXPECT_EQ(status.Find(" 月齢"), 0) << status.GetString();
    const CString pane = frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MESSAGE);
    EXPECT_EQ(pane.Find("星図ﾃﾞｰﾀの一部を使えません: "), 0) << pane.GetString();
    EXPECT_NE(pane.Find("bad.eld"), -1) << pane.GetString();
    frame->SetMessageText("");
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_TRUE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MESSAGE).IsEmpty());

    // At a ten-second tick the chart takes the computer's time only while the frame's real-time flag is set.
    AfxSetTestClock(1718452800.0, 0);  // 2024-06-15 12:00:00 UT
    Chart()->Doit("Time = UT(2001,1,1,0,0,0)");
    frame->m_bRealTime = 0;
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_EQ(std::atoi(Chart()->Doit("? Time.Year")), 2001);
    frame->m_bRealTime = 1;
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_EQ(std::atoi(Chart()->Doit("? Time.Year")), 2024);
}

TEST_F(ChartBarFrame, AClickBecomesTheTargetAndGotoAndSyncReachTheMount)
{
    Open();
    AfxSetTestClock(AfxGetUnixTime(), 0);
    // Without a click goto and sync ask for one and send nothing.
    ConnectMount();
    EXPECT_FALSE(Enabled(CMainFrame::ID_TEL_GOTO));
    frame->SendMessage(WM_TEL_COMMAND, CMainFrame::TEL_COMMAND_GOTO);
    frame->SendMessage(WM_TEL_COMMAND, CMainFrame::TEL_COMMAND_SYNC);
    EXPECT_EQ(boxes, (std::vector<CString>{"天体をｸﾘｯｸで指定してください。", "天体をｸﾘｯｸで指定してください。"}));
    EXPECT_FALSE(cat->TelIsBusy());

    ClickHighInTheSouth();
    const double ra = Bar().GetClickDataRA(), dec = Bar().GetClickDataDec();
    EXPECT_TRUE(Enabled(CMainFrame::ID_TEL_GOTO));
    EXPECT_TRUE(Enabled(CMainFrame::ID_TEL_SYNC));

    // Sync: the mount reports the clicked place at once.
    boxes.clear();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_SYNC);
    ASSERT_EQ(boxes.size(), 1u) << "sync asks first";
    double at[2] = {};
    cat->TelGetPos(&at[0], &at[1]);
    EXPECT_NEAR(std::remainder(at[0] - ra, 24.0), 0.0, 1e-3);
    EXPECT_NEAR(at[1], dec, 1e-3);

    // Goto a place an hour of right ascension away; the mount slews there.
    Bar().OnCorVelClickData("Hrz(20,55)");
    const double ra2 = Bar().GetClickDataRA(), dec2 = Bar().GetClickDataDec();
    boxes.clear();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_GOTO);
    ASSERT_EQ(boxes.size(), 1u) << "goto asks first";
    EXPECT_TRUE(cat->TelIsBusy());
    EXPECT_FALSE(Enabled(CMainFrame::ID_TEL_GOTO)) << "not while slewing";
    AfxAdvanceTestClock(120000);
    EXPECT_FALSE(cat->TelIsBusy());
    cat->TelGetPos(&at[0], &at[1]);
    EXPECT_NEAR(std::remainder(at[0] - ra2, 24.0), 0.0, 1e-2);
    EXPECT_NEAR(at[1], dec2, 1e-2);
}

TEST_F(ChartBarFrame, AGotoThatCannotStartSaysWhy)
{
    Open();
    AfxSetTestClock(AfxGetUnixTime(), 0);
    auto goto_ = [&] {
        boxes.clear();
        frame->SendMessage(WM_TEL_COMMAND, CMainFrame::TEL_COMMAND_GOTO);
        return boxes.empty() ? CString() : boxes.back();
    };

    // No mount.
    ClickHighInTheSouth();
    EXPECT_NE(goto_().Find("接続されていない"), -1) << boxes.size();

    // Below the horizon at the site in use, which the message names.
    ConnectMount();
    Bar().OnCorVelClickData("Hrz(0,-30)");
    const CString below = goto_();
    EXPECT_NE(below.Find("地平線下"), -1) << below.GetString();
    EXPECT_NE(below.Find(cat->GetObsName(cat->GetCurrentObs())), -1) << below.GetString();
    EXPECT_FALSE(cat->TelIsBusy());

    // A mount that refuses the target (here: above its own horizon limit).
    const CTelSimOptions options = CTelSimMount::GetOptions();
    CTelSimOptions high = options;
    high.horizonLimitDeg = 70.0;
    CTelSimMount::SetOptions(high);
    ClickHighInTheSouth();
    EXPECT_NE(goto_().Find("受け付けませんでした"), -1);
    EXPECT_FALSE(cat->TelIsBusy());
    CTelSimMount::SetOptions(options);

    // Already slewing: the first goto runs, the second is refused with the reason.
    EXPECT_EQ(goto_().Find("受け付け"), -1);
    ASSERT_TRUE(cat->TelIsBusy());
    Bar().OnCorVelClickData("Hrz(20,55)");
    EXPECT_NE(goto_().Find("導入中"), -1);
    cat->TelAbort();
}

TEST_F(ChartBarFrame, GotoAtAChosenDateAsksToComeBackToThePresent)
{
    Open();
    ConnectMount();
    ClickHighInTheSouth();
    frame->m_bRealTime = 0;
    Chart()->Doit("Time = UT(2001,1,1,0,0,0)");
    answers = {IDNO};
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_GOTO);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ﾘｱﾙﾀｲﾑ運転が解除されています。\nﾀｰｹﾞｯﾄの天体を現在時刻の位置で導入しますか");
    EXPECT_EQ(frame->m_bRealTime, 0);
    EXPECT_FALSE(cat->TelIsBusy());
    EXPECT_EQ(std::atoi(Chart()->Doit("? Time.Year")), 2001) << "the chosen date stays";

    answers = {IDYES, IDCANCEL};  // back to the present, then the controller's own goto question
    boxes.clear();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_GOTO);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(frame->m_bRealTime, 1);
    EXPECT_GE(std::atoi(Chart()->Doit("? Time.Year")), 2024);
}

TEST_F(ChartBarFrame, TheClickDataButtonsFollowTheTelescopeAndTheFrame)
{
    Open();
    CClickDataToolBar& tb = Bar().m_wndClickData;
    auto enabled = [&](UINT id) {
        frame->OnIdleUpdateCmdUI();
        return tb.GetButtonAction(tb.CommandToIndex(id))->isEnabled();
    };
    ClickHighInTheSouth();
    for (UINT id : {2487u, 23104u, 23106u, 23107u}) EXPECT_FALSE(enabled(id)) << id;
    // Centring and keeping centred need no telescope.
    for (UINT id : {2471u, 2472u}) EXPECT_TRUE(enabled(id)) << id;
    ConnectMount();
    EXPECT_TRUE(tb.IsTelescopeConnected());
    EXPECT_TRUE(enabled(23104));
    EXPECT_TRUE(enabled(23106));
    EXPECT_FALSE(enabled(23107)) << "not slewing";
    EXPECT_TRUE(enabled(2471));
    frame->SendMessage(WM_TEL_CONNECTION, 0, 0);
    EXPECT_FALSE(enabled(23104));
}

// An evening planned in daylight: the chart menu's date dialog takes the chart to another night, which
// stays past the clock's ticks; the set toolbar's "現在時刻" brings the present back, and the clock moves
// the chart again.
TEST_F(ChartBarFrame, TheChartMenuTakesTheChartToAnotherNightAndTheToolbarBringsItBack)
{
    Open();
    AfxSetTestClock(1797379200.0, 0);  // 2026-12-16 00:00:00 UT
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART));
    ASSERT_EQ(ChartInt("? Time.Year"), 2026);

    QAction* date = MenuItem(ID_CORVEL_SET_DATE);
    ASSERT_NE(date, nullptr) << "the chart menu has the date dialog";
    EXPECT_TRUE(date->isEnabled());
    EXPECT_FALSE(date->isChecked());
    date->trigger();
    CDlgDate* dialog = Bar().GetDateDialog();
    ASSERT_TRUE(dialog && ::IsWindow(dialog));
    EXPECT_TRUE(dialog->IsWindowVisible()) << "the dialog shows";
    EXPECT_TRUE(MenuItem(ID_CORVEL_SET_DATE)->isChecked()) << "ticked while open";
    // Local standard time of the site: 2027-01-15 22:00:00.
    ASSERT_TRUE(AfxTestCheck(dialog, 1089));
    const struct {
        int id;
        const char* text;
    } fields[] = {{1000, "2027"}, {1002, "1"}, {1001, "15"}, {1083, "22"}, {1009, "0"}, {1011, "0"}};
    for (const auto& f : fields) ASSERT_TRUE(AfxTestSetText(dialog, f.id, f.text)) << f.id;
    EXPECT_EQ(frame->m_bRealTime, 0) << "a chosen date leaves the clock";
    EXPECT_FALSE(MenuItem(ID_CORVEL_REALTIME_ON)->isChecked());
    EXPECT_TRUE(MenuItem(ID_CORVEL_REALTIME_ON)->isEnabled());
    Tick();
    Tick();
    EXPECT_EQ(ChartInt("? Time.Year"), 2027);
    EXPECT_EQ(ChartInt("? Time.Month"), 1);
    EXPECT_EQ(ChartInt("? Time.Day"), 15);
    EXPECT_EQ(ChartInt("? Time.Hour"), 22);
    EXPECT_EQ(ChartInt("? Time.Minute"), 0);

    // Orion's nebula stands high that evening: the search bar finds it without a "below the horizon" box.
    CBarSearch& search = Bar().GetSearchBar();
    boxes.clear();
    ASSERT_TRUE(AfxTestSetText(&search, CBarSearch::IDC_SEARCH_TEXT, "M42"));
    frame->SendMessage(WM_COMMAND, IDOK);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].GetString());
    EXPECT_FALSE(Bar().GetClickDataObject().IsEmpty());

    // Ctrl+D closes the dialog and opens it again, pressed in the main window or in the dialog itself (in
    // one of its fields too); the dialog's other keys stay its own.
    FrameKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(Bar().GetDateDialog()));
    FrameKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(::IsWindow(Bar().GetDateDialog()));
    EXPECT_TRUE(Bar().GetDateDialog()->IsWindowVisible());
    WindowKey(Bar().GetDateDialog(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(Bar().GetDateDialog())) << "Ctrl+D in the dialog closes it";
    FrameKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(::IsWindow(Bar().GetDateDialog()));
    CWnd* year = Bar().GetDateDialog()->GetDlgItem(1000);
    ASSERT_NE(year, nullptr);
    year->SetFocus();
    WindowKey(Bar().GetDateDialog(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(::IsWindow(Bar().GetDateDialog())) << "a key of the field's own";
    WindowKey(Bar().GetDateDialog(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(Bar().GetDateDialog())) << "Ctrl+D in the dialog's field closes it";

    // The set toolbar's "現在時刻": the present, and the ticks follow the clock again.
    QAction* now = ToolButton(frame->m_wndBarSet, ID_CORVEL_SET_NOW);
    ASSERT_NE(now, nullptr) << "the set toolbar has the present-time button";
    EXPECT_TRUE(now->isEnabled());
    now->trigger();
    EXPECT_EQ(frame->m_bRealTime, 1);
    EXPECT_TRUE(MenuItem(ID_CORVEL_REALTIME_ON)->isChecked());
    EXPECT_EQ(ChartInt("? Time.Year"), 2026);
    const int minute = ChartInt("? Time.Minute");
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_EQ(ChartInt("? Time.Minute"), (minute + 1) % 60) << "a minute on";
    ASSERT_NE(ToolButton(frame->m_wndBarSet, ID_CORVEL_SET_DATE), nullptr);
}

// The menu's real-time pair: "ﾘｱﾙﾀｲﾑ解除" leaves the clock, "ﾘｱﾙﾀｲﾑ" follows it again; the click modes are
// items of the same menu.
TEST_F(ChartBarFrame, TheChartMenuSwitchesRealTimeAndTheClickMode)
{
    Open();
    AfxSetTestClock(1797379200.0, 0);
    // Each look-up fills the popup again, so an item is used right after it is found.
    QAction* on = MenuItem(ID_CORVEL_REALTIME_ON);
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(on->isEnabled());
    QAction* off = MenuItem(ID_CORVEL_REALTIME_OFF);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(off->isEnabled());
    off->trigger();
    Chart()->Doit("Time = UT(2001,1,1,0,0,0)");
    Tick();
    EXPECT_EQ(ChartInt("? Time.Year"), 2001);
    on = MenuItem(ID_CORVEL_REALTIME_ON);
    EXPECT_FALSE(on->isChecked());
    ASSERT_TRUE(on->isEnabled());
    on->trigger();
    Tick();
    EXPECT_EQ(ChartInt("? Time.Year"), 2026);

    QAction* measure = MenuItem(ID_CORVEL_CUR_MEASURE);
    ASSERT_NE(measure, nullptr);
    measure->trigger();
    EXPECT_EQ(Chart()->Doit("? Measure.Visible").CompareNoCase("TRUE"), 0);
    EXPECT_TRUE(MenuItem(ID_CORVEL_CUR_MEASURE)->isChecked());
    QAction* normal = MenuItem(ID_CORVEL_CUR_NORMAL);
    ASSERT_NE(normal, nullptr);
    normal->trigger();
    EXPECT_NE(Chart()->Doit("? Measure.Visible").CompareNoCase("TRUE"), 0);
    EXPECT_TRUE(MenuItem(ID_CORVEL_CUR_NORMAL)->isChecked());
}

// A time typed into the command input stays past the clock's ticks; Ctrl+Enter sends it and keeps the
// input open, as Control with OK does.
TEST_F(ChartBarFrame, ATimeTypedIntoTheCommandInputStaysAndCtrlEnterSendsIt)
{
    Open();
    AfxSetTestClock(1797379200.0, 0);
    bool stayed = false;
    AfxTestWhenModal([&](CWnd* d) {
        ASSERT_TRUE(AfxTestSetText(d, CDlgCommand::IDC_COMMAND, "Time = UT(2001,1,1,0,0,0)"));
        QWidget* edit = d->GetDlgItem(CDlgCommand::IDC_COMMAND)->GetWidget();
        if (QWidget* inner = edit->focusProxy()) edit = inner;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::sendEvent(edit, &release);
        stayed = ::IsWindow(d);
        AfxTestClick(d, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, ID_CORVEL_COMMAND);
    EXPECT_TRUE(stayed) << "Ctrl+Enter keeps the input open";
    EXPECT_EQ(ChartInt("? Time.Year"), 2001) << "Ctrl+Enter sent the statement";
    EXPECT_EQ(frame->m_bRealTime, 0);
    Tick();
    Tick();
    EXPECT_EQ(ChartInt("? Time.Year"), 2001);

    // A query or a zone leaves the clock in charge.
    const struct {
        const char* line;
        BOOL sets;
    } cases[] = {{"Time = UT(2001,1,1,0,0,0)", TRUE}, {"view.angle = 30; time.jd = 2451545", TRUE},
                 {" TIME=LST(2027,1,15,22,0,0,9)", TRUE}, {"Time.Lock = TRUE", TRUE},
                 {"Time.Timezone = -5", FALSE}, {"? Time.Year", FALSE}, {"Star.Name.Visible = TRUE", FALSE},
                 {"Timer = 1", FALSE}};
    for (const auto& c : cases) EXPECT_EQ(CDlgCommand::SetsChartTime(c.line), c.sets) << c.line;
}

// The clock's label follows the site's zone: "JST" at Tokyo, "LST" and New York's hour after the chart's
// site dialog moved the site there.
TEST_F(ChartBarFrame, TheClockLabelFollowsTheSitesZone)
{
    Open();
    AfxSetTestClock(1797379200.0, 0);  // 2026-12-16 00:00:00 UT
    Chart()->Doit("time.Timezone = 9");
    Bar().m_dTimeZone = 9.0;
    Bar().ChangeTimeSeries(FALSE);
    Tick();
    EXPECT_NE(StatusLine().Find("09:00:10 JST"), -1) << StatusLine().GetString();

    AfxTestWhenModal([&](CWnd* d) {
        ASSERT_TRUE(AfxTestSetText(d, CDlgObs::IDC_TZ_HOUR, "5"));
        ASSERT_TRUE(AfxTestSetText(d, CDlgObs::IDC_TZ_MIN, "0"));
        ASSERT_TRUE(AfxTestCheck(d, CDlgObs::IDC_TZ_MINUS));
        AfxTestClick(d, IDOK);
    });
    QAction* site = MenuItem(ID_CORVEL_SET_OBS);
    ASSERT_NE(site, nullptr);
    site->trigger();
    EXPECT_NEAR(std::atof(Chart()->Doit("? time.Timezone")), -5.0, 1e-9);
    Tick();
    EXPECT_NE(StatusLine().Find("2026/12/15 19:00:20 LST"), -1) << StatusLine().GetString();
    EXPECT_EQ(StatusLine().Find("JST"), -1);
}

// The main menu as the user opens it: in every popup each access key leads to one item, and the chart's
// commands sit in the chart menu's popups for objects, view and tools under their own keys.
TEST_F(ChartBarFrame, EveryPopupOfTheMenuBarGivesEachAccessKeyToOneItem)
{
    Open();
    auto* host = qobject_cast<QMainWindow*>(Bar().GetDockWidget()->parentWidget());
    ASSERT_NE(host, nullptr);
    std::vector<shelltest::MenuEntry> entries;
    std::map<UINT, QString> placeOf;  // command -> "popup > popup > item"
    const std::function<void(QMenu*, int, const QString&)> walk = [&](QMenu* menu, int depth, const QString& path) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            entries.push_back({depth, a->text()});
            if (a->menu()) walk(a->menu(), depth + 1, path + " > " + a->text());
            else placeOf[a->data().toUInt()] = path + " > " + a->text();
        }
    };
    for (QAction* top : host->menuBar()->actions()) {
        entries.push_back({0, top->text()});
        QMenu* menu = top->menu();
        if (!menu) continue;
        emit menu->aboutToShow();
        walk(menu, 1, top->text());
        emit menu->aboutToHide();
    }
    ASSERT_GT(entries.size(), 200u);
    for (const std::string& clash : shelltest::AccessKeyClashes(entries)) ADD_FAILURE() << clash;

    const struct {
        UINT id;
        const char* place;
    } items[] = {
        {ID_CORVEL_WINDOW, "星図(&O) > 星図ｳｨﾝﾄﾞｳ(&D)..."},
        {ID_CORVEL_SET_MODE, "星図(&O) > 表示形式(&Y)...\tCtrl+Y"},
        {ID_CORVEL_OBJ_STAR, "星図(&O) > 天体(&O) > 恒星(&S)..."},
        {23062, "星図(&O) > 天体(&O) > 星雲星団(&N)..."},
        {23064, "星図(&O) > 天体(&O) > 太陽・月(&U)..."},
        {23067, "星図(&O) > 天体(&O) > 彗星(&O)..."},
        {ID_CORVEL_OBJ_VIEWCIRCLE, "星図(&O) > 天体(&O) > 視野円・写野角(&V)..."},
        {ID_CORVEL_VIEW_VIEW, "星図(&O) > 表示(&V) > 表示範囲(&R)...\tCtrl+R"},
        {ID_CORVEL_VIEW_1, "星図(&O) > 表示(&V) > &7  1度"},
        {ID_CORVEL_LOOK_NORTH, "星図(&O) > 表示(&V) > 北(&N)"},
        {ID_CORVEL_MIRROR_MIRROR, "星図(&O) > 表示(&V) > 左右反転(&O)"},
        {ID_CORVEL_TOOL_FIND, "星図(&O) > ﾂｰﾙ(&T) > 名前で検索(&F)...\tCtrl+F"},
        {ID_CORVEL_TOOL_INIT, "星図(&O) > ﾂｰﾙ(&T) > 初期化(&I)"},
        {23084, "星図(&O) > ﾃﾞｰﾀ更新(&U)..."},
    };
    for (const auto& item : items) EXPECT_EQ(placeOf[item.id], QString(item.place)) << item.id;
    // The date keeps its shortcut wherever its item went.
    FrameKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(::IsWindow(Bar().GetDateDialog()));
    FrameKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(Bar().GetDateDialog()));
}

// The view toolbar's compass buttons centre the chart on the horizon: the sky above it, the ground below,
// as a centre half a degree up or down draws them.
TEST_F(ChartBarFrame, TheCompassButtonsDrawTheSkyAboveTheHorizonAndTheGroundBelow)
{
    Open();
    chart::ChartWidget* view = Chart()->GetChartWidget();
    ASSERT_NE(view, nullptr);
    for (UINT id : {ID_CORVEL_LOOK_EAST, ID_CORVEL_LOOK_WEST, ID_CORVEL_LOOK_SOUTH, ID_CORVEL_LOOK_NORTH}) {
        QAction* button = ToolButton(frame->m_wndBarView, id);
        ASSERT_NE(button, nullptr) << id;
        button->trigger();
        Deliver();
        view->grab();
        // The ground alone, on black.
        chart::RenderSnapshot snap = view->LastFrame();
        ASSERT_GT(snap.width, 100) << id;
        snap.marks.clear();
        snap.lines.clear();
        snap.areas.clear();
        snap.background = {0, 0, 0};
        QImage image(snap.width, snap.height, QImage::Format_RGB32);
        QPainter painter(&image);
        chart::PaintSnapshot(painter, snap);
        painter.end();
        auto blackShare = [&image](int y0, int y1) {
            int black = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < image.width(); ++x) black += image.pixelColor(x, y) == QColor(0, 0, 0);
            return double(black) / (image.width() * (y1 - y0));
        };
        const int h = image.height();
        EXPECT_GT(blackShare(0, h / 2 - 2), 0.99) << id << ": sky above the horizon";
        EXPECT_LT(blackShare(h / 2 + 2, h), 0.01) << id << ": ground below it";
    }
}

// Keeping the centre on an object, then a press on a scroll-bar arrow or its trough: the release question
// comes once however long the user takes to answer, Cancel keeps the object in the centre, OK moves the view
// by one step, and the arrow's auto-repeat has ended with the question. Dragging the thumb asks nothing.
TEST_F(ChartBarFrame, AScrollStepWhileKeptCentredAsksOnceAndEndsTheRepeat)
{
    Open();
    Bar().m_pCorVel->Doit("View.Mode = Mode(HRZ)");
    // The chart stops following the clock, so a tick cannot turn the sky under the fixed horizon meanwhile.
    QAction* realTimeOff = MenuItem(ID_CORVEL_REALTIME_OFF);
    ASSERT_NE(realTimeOff, nullptr);
    if (realTimeOff->isEnabled()) realTimeOff->trigger();
    CBarSearch& search = Bar().GetSearchBar();
    ASSERT_TRUE(AfxTestSetText(&search, CBarSearch::IDC_SEARCH_TEXT, "Polaris"));  // never sets in the north
    frame->SendMessage(WM_COMMAND, IDOK);
    ASSERT_FALSE(Bar().GetClickDataObject().IsEmpty());
    QScrollBar* bar = qobject_cast<QScrollBar*>(Bar().m_wndVScroll.GetWidget());
    ASSERT_NE(bar, nullptr);
    bar->parentWidget()->window()->show();
    Deliver();

    int asked = 0, answer = IDCANCEL;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall&) {
        ++asked;
        QTest::qWait(700);  // the user reads the question; the event loop and the scroll bar's timers run
        return answer;
    });
    auto keepCentred = [&] {
        if (Chart()->Doit("? View.Center.Track").CompareNoCase("TRUE") == 0) return;
        frame->OnChartIdle();  // the bar reads the chart's state, as after any command
        QAction* track = ToolButton(Bar().m_wndClickData, ID_CORVEL_CLICKDATA_TRACK);
        ASSERT_NE(track, nullptr);
        track->trigger();
        ASSERT_EQ(Chart()->Doit("? View.Center.Track").CompareNoCase("TRUE"), 0);
    };
    // The trough's end away from the thumb.
    const bool thumbLow = bar->value() - bar->minimum() > (bar->maximum() - bar->minimum()) / 2;
    const QPoint arrow(bar->width() / 2, bar->height() - 4),
        trough(bar->width() / 2, thumbLow ? bar->width() + 3 : bar->height() - bar->width() - 3);
    const struct {
        QPoint at;
        int answer;
        const char* what;
    } presses[] = {{arrow, IDCANCEL, "arrow, Cancel"}, {arrow, IDOK, "arrow, OK"}, {trough, IDOK, "trough, OK"}};
    for (const auto& p : presses) {
        keepCentred();
        asked = 0;
        answer = p.answer;
        const CString before = Chart()->Doit("? View.Center");
        QTest::mousePress(bar, Qt::LeftButton, {}, p.at);
        QTest::qWait(200);
        const CString answered = Chart()->Doit("? View.Center");
        QTest::qWait(900);  // the button still held: a running repeat would go on moving the view
        EXPECT_EQ(Chart()->Doit("? View.Center"), answered) << p.what << ": the repeat ended";
        QTest::mouseRelease(bar, Qt::LeftButton, {}, p.at);
        Deliver();
        EXPECT_EQ(asked, 1) << p.what;
        if (p.answer == IDCANCEL) {
            EXPECT_EQ(answered, before) << p.what;
            EXPECT_EQ(Chart()->Doit("? View.Center.Track").CompareNoCase("TRUE"), 0) << p.what;
        } else {
            EXPECT_NE(answered, before) << p.what << ": one step";
            EXPECT_NE(Chart()->Doit("? View.Center.Track").CompareNoCase("TRUE"), 0) << p.what;
        }
    }
    // The thumb moves the view without a question.
    keepCentred();
    asked = 0;
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->minimum() + (bar->maximum() - bar->minimum()) / 3);
    bar->setSliderDown(false);
    Deliver();
    EXPECT_EQ(asked, 0);
}

// The chart bar docks on the left or the right only: a double click on the floating bar's caption docks it
// on its side, and a restart brings it back on the side it had.
TEST_F(ChartBarFrame, TheBarDocksLeftOrRightAndComesBackOnItsSide)
{
    Open();
    QDockWidget* dock = Bar().GetDockWidget();
    ASSERT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // A double click on the floating window's caption (drawn by the window system).
    const QPointF caption(dock->width() / 2.0, -8.0);
    QMouseEvent click(QEvent::NonClientAreaMouseButtonDblClick, caption, dock->mapToGlobal(caption), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dock, &click);
    Deliver();
    auto* host = qobject_cast<QMainWindow*>(dock->parentWidget());
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(dock->isFloating()) << "the caption's double click docks the bar";
    EXPECT_EQ(host->dockWidgetArea(dock), Qt::RightDockWidgetArea);

    frame->DockControlBar(&Bar(), AFX_IDW_DOCKBAR_LEFT);
    frame->SendMessage(WM_CLOSE);
    Deliver();
    frame = nullptr;
    cat = nullptr;
    for (int start = 0; start < 2; ++start) {
        Open();
        dock = Bar().GetDockWidget();
        host = qobject_cast<QMainWindow*>(dock->parentWidget());
        EXPECT_FALSE(dock->isFloating()) << start;
        EXPECT_EQ(host->dockWidgetArea(dock), Qt::LeftDockWidgetArea) << start;
        Close();
    }
}

// The floating chart comes back exactly where it was, start after start, and stays above the main window.
TEST_F(ChartBarFrame, TheFloatingBarComesBackWhereItWasAboveTheMainWindow)
{
    CRegistry::Write("BarCorVel", "Floating", 1, CRegistry::flag);
    CRegistry::Write("BarCorVel", "Position", CRect(590, 320, 1000, 700));
    for (int start = 0; start < 3; ++start) {
        Open();
        QDockWidget* dock = Bar().GetDockWidget();
        ASSERT_TRUE(dock->isFloating());
        EXPECT_EQ(dock->frameGeometry().topLeft(), QPoint(590, 320)) << start;
        ASSERT_NE(dock->windowHandle(), nullptr);
        EXPECT_EQ(dock->windowHandle()->transientParent(), frame->GetWidget()->window()->windowHandle()) << start;
        frame->SendMessage(WM_CLOSE);
        Deliver();
        frame = nullptr;
        cat = nullptr;
    }
}

}  // namespace

namespace {

// 名前で検索 (Ctrl+F) sets no target while the user picks a kind and an object; OK on a constellation
// centres the chart on it and makes it the target where it stands, never at 0h, 0 degrees. An object the
// chart gives no place for makes no target.
TEST_F(ChartBarFrame, TheSearchSetsATargetOnlyOnOkAndOnlyWhereTheObjectStands)
{
    Open();
    QAction* find = MenuItem(ID_CORVEL_TOOL_FIND);
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isEnabled());
    const auto target = [this] {
        CString t;
        Bar().m_wndTarget.GetWindowText(t);
        return t;
    };
    CString chosen;
    AfxTestWhenModal([&](CWnd* d) {
        for (int kind : {1064, 1058, 1062, 1066, 1059}) {
            AfxTestClick(d, kind);
            Deliver();
            EXPECT_EQ(target(), "") << "kind " << kind;
        }
        auto* list = static_cast<CListBox*>(d->GetDlgItem(1007));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount() && chosen.IsEmpty(); ++i) {
            CString text;
            list->GetText(i, text);
            if (text.Find(" \t") != 0) continue;  // below the horizon
            chosen = text.Mid(2);
            AfxTestSelect(d, 1007, i);
        }
        Deliver();
        EXPECT_EQ(target(), "") << "chosen, not yet searched";
        AfxTestClick(d, IDOK);
        if (::IsWindow(d) && d->IsWindowVisible()) AfxTestClick(d, IDCANCEL);  // the search was refused
    });
    find->trigger();
    Deliver();
    ASSERT_FALSE(chosen.IsEmpty()) << "a constellation stands above the horizon";
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].GetString());
    const CString object = Bar().GetClickDataObject();
    ASSERT_EQ(object.Find("Constellation."), 0) << object.GetString();
    const double ra = std::atof(Chart()->Doit("? " + object + ".Position.RA"));
    const double dec = std::atof(Chart()->Doit("? " + object + ".Position.Dec"));
    EXPECT_NEAR(Bar().GetClickDataRA(), ra, 1e-6);
    EXPECT_NEAR(Bar().GetClickDataDec(), dec, 1e-6);
    EXPECT_GT(std::hypot(ra, dec), 0.1) << "not the place 0h, 0 degrees";
    EXPECT_NE(target().Find(chosen), -1) << target().GetString();
    EXPECT_EQ(target().Find(" 00h00.00m"), -1) << target().GetString();
    // The chart stands centred on it.
    EXPECT_NEAR(std::atof(Chart()->Doit("? View.Center.Position.RA")), ra, 0.01);
    EXPECT_NEAR(std::atof(Chart()->Doit("? View.Center.Position.Dec")), dec, 0.01);

    Bar().OnCorVelClickData("Solar.Comet.No99999");
    EXPECT_EQ(Bar().GetClickDataObject(), "");
    EXPECT_EQ(target(), "");
    EXPECT_FALSE(Enabled(CMainFrame::ID_TEL_GOTO));
}

}  // namespace
