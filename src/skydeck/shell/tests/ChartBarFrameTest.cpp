// The chart bar in the main frame: its creation and stored placement, the chart clock and the engine's
// data notices, a click handed to the controller, and goto and sync on the simulated mount.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

#include "App.h"
#include "BarCorVel.h"
#include "Cat.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "FwClock.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "ShellTestEvents.h"
#include "TelCtrl.h"
#include "TelSimMount.h"
#include "TestControls.h"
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
        ASSERT_TRUE(frame->LoadFrame(0));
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

}  // namespace
