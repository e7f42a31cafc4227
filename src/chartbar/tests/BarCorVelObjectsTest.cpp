#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "App.h"
#include "BarCorVel.h"
#include "ChartFixture.h"
#include "CmdTarget.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "TestControls.h"

namespace {

// The comet and minor-planet lists from the bar: the list of the kind on the bar's engine, the animation
// stopped while it is open and resumed afterwards; the commands are enabled while the bar is shown.
TEST(ChartBarObjects, TheListsOpenOnTheBarsEngineWithTheAnimationStopped)
{
    CWinApp app("Skytest");
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW));
    app.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 1000, 800);  // the bar keeps its placement: the size the other bar tests use
    frame->ShowWindow(SW_SHOW);
    auto* chart = new ScriptedChart;
    auto bar = std::make_unique<CBarCorVel>(chart);
    ASSERT_TRUE(bar->Create("星図ｳｨﾝﾄﾞｳ", frame, CSize(900, 700), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP));

    CCmdUI ui;
    bar->OnUpdateCorVelObjAdf(&ui);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 0);

    chart->replies["? Animation.Stop"] = "FALSE";
    for (const auto& [comet, title] : {std::pair{true, "彗星"}, std::pair{false, "小惑星"}}) {
        chart->sent.clear();
        CString shown;
        AfxTestWhenModal([&](CWnd* dialog) {
            dialog->GetWindowText(shown);
            AfxTestClick(dialog, IDCANCEL);
        });
        if (comet)
            bar->OnCorVelObjComet();
        else
            bar->OnCorVelObjAsteroid();
        EXPECT_STREQ(shown, title);
        ASSERT_FALSE(chart->sent.empty());
        EXPECT_EQ(chart->sent.front(), "? Animation.Stop");
        EXPECT_EQ(std::count(chart->sent.begin(), chart->sent.end(), "Stop Velar"), 1);
        EXPECT_EQ(chart->sent.back(), "Play Velar");
        EXPECT_TRUE(chart->Sent(comet ? "? solar.COMET.count" : "? solar.MINORPLANET.count"));
    }

    bar->ShowWindow(SW_HIDE);
    bar->OnUpdateCorVelObjAdf(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
    bar->DestroyWindow();
    bar.reset();
    frame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
