/*
 * Drives a main frame through dialogs, timers and window messages, and checks what then reaches
 * the chart engine, the device controller, the guide windows and the user. The fixture loads a
 * frame, takes the controller from it and puts a recording chart in place of the frame's own, so a
 * test can compare the exact texts the frame sends. Message boxes are answered at once and their
 * texts kept. Timers are fired by hand, so a test decides when the frame next looks at its
 * devices. The recorded texts and boxes pile up until a test clears them, so each clear marks
 * where the next check begins.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "App.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "CmdTarget.h"
#include "CorVel.h"
#include "BarAOGuideStatus.h"
#include "Busy.h"
#include "CcdGuideProgress.h"
#include "Controls.h"
#include "DlgAOGuide.h"
#include "DlgAutoGuideHistory.h"
#include "DlgCatConfig.h"
#include "DlgObs.h"
#include "SiteData.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "TelCtrl.h"
#include "TestControls.h"
#include "VelMessages.h"
#include "WaitUntil.h"

namespace {

// The chart engine with every text recorded; the marker's on-screen answer is the test's.
class CRecordingChart : public CCorVelEx {
public:
    // The text is recorded first, so queries show up in the list as well as commands. The
    // on-screen query is answered from the field and never reaches the engine; everything else
    // runs in the real one, so a site set by text can be read back later by the site dialog.
    CString Doit(const char* command) override
    {
        texts.push_back(command);
        if (CString(command) == "? TelescopePos.OnScreen") return onScreen;
        return CCorVelEx::Doit(command);
    }
    std::vector<CString> texts;
    // Tests switch this to "false" to make the frame believe the marker has left the visible
    // chart.
    CString onScreen = "TRUE";
};

// Rounding has to come before the split into hours or degrees and minutes, otherwise a line could
// read 05h60.00m. Here 59.9996 minutes round to 60.00 and carry, so 5 h becomes 06h00.00m; 35
// degrees and 59.97 minutes become +36 and 00.0.
TEST(ScopeLine, RoundsBeforeItSplits)
{
    // The other edges: -0.25 keeps its minus although its whole degrees are 0; 23 h 59.9999 m
    // carries to 24 and wraps to 00h; -0.99999 degrees is 59.9994 minutes, which carries away from
    // zero to -01 and 00.0.
    const struct {
        double ra, dec;
        BOOL busy;
        const char* line;
    } cases[] = {
        {5.5, -0.25, FALSE, " 05h30.00m, -00ﾟ15.0' "},
        {5.0 + 59.9996 / 60.0, 35.0 + 59.97 / 60.0, FALSE, " 06h00.00m, +36ﾟ00.0' "},
        {23.0 + 59.9999 / 60.0, -0.99999, TRUE, " 00h00.00m, -01ﾟ00.0' 導入中..."},
        {12.25, 89.5, FALSE, " 12h15.00m, +89ﾟ30.0' "},
    };
    for (const auto& c : cases) EXPECT_EQ(CMainFrame::FormatScopeLine(c.ra, c.dec, c.busy), c.line) << c.ra;
}

class Devices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the frame exists, so a box raised while it loads is answered too and
        // cannot hold up the test.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0));
        app->m_pMainWnd = frame;
        ASSERT_NE(frame->m_pCat, nullptr);
        cat = frame->m_pCat;
        cat->SetShowMsgBox(0);
        // Swapped in after LoadFrame, so what the frame sends while loading is not recorded. The
        // chart is a member of the fixture and the frame only points to it, so the frame's window
        // has to go before the fixture does.
        frame->m_pCorVel = &chart;
    }
    // The order matters: devices are disconnected while the frame that supplied the controller
    // still exists, then the window goes, then the application object. The responder is removed
    // last because a disconnect may still raise a box, and it must be removed because it holds a
    // pointer to this fixture.
    void TearDown() override
    {
        if (cat->TelIsConnected()) cat->TelDisconnect();
        if (cat->CcdIsConnected(0)) cat->CcdDisconnect(0);
        if (IsWindow(frame)) frame->DestroyWindow();
        app.reset();
        AfxSetMessageBoxResponder({});
    }
    // The device dialog with the step, closed with Esc.
    void RunDeviceDialog(std::function<void(CWnd*)> step)
    {
        // The step is registered before the dialog is opened, because a modal dialog keeps
        // OnCatConfig from returning until it is closed. Escape follows the step, so when this
        // method returns the frame has done its work after the dialog.
        AfxTestWhenModal([&](CWnd* d) {
            step(d);
            QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
        });
        frame->OnCatConfig();
    }
    // Compares whole texts, case included, against everything since the last clear. A command that
    // is only part of a longer text does not count, and repeats are not noticed.
    bool Sent(const char* text) const
    {
        for (const CString& t : chart.texts)
            if (t == text) return true;
        return false;
    }
    // Asks the frame as a menu would before it opens. TRUE disables a command that has no handler,
    // so a missing handler reads as disabled.
    BOOL Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui.m_bEnabled;
    }

    std::unique_ptr<CWinApp> app;
    CMainFrame* frame = nullptr;
    CCat* cat = nullptr;
    CRecordingChart chart;
    // Texts in the order the boxes came up, so comparing the whole list also proves that no other
    // box appeared.
    std::vector<CString> boxes;
};

TEST_F(Devices, AfterTheDialogTheTimersFollowTheConnectionsAndTheSiteIsPushed)
{
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_NIL);
    CCatObsItem site;
    // The current site is read, changed in two fields and written back under the same index, so
    // its other values stay as they were.
    cat->GetObsItem(cat->GetCurrentObs(), &site);
    site.m_dAltitude = 123.7;
    site.m_dLongitude = 139.5;
    cat->UpdateObsItem(cat->GetCurrentObs(), &site);
    RunDeviceDialog([](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN); });
    ASSERT_EQ(cat->CcdIsConnected(0), 1);
    EXPECT_FALSE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA).IsEmpty())
        << "the camera pane is filled at once";
    // The result tells whether the timer was set, which is how the tests see that a timer was
    // started or stopped.
    EXPECT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CAMERA));
    EXPECT_FALSE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE));
    EXPECT_TRUE(Sent("TelescopePos.visible = false; show velar"));
    // The altitude is cut to a whole number, not rounded: 123.7 gives 123, where rounding would
    // give 124. The longitude keeps six decimals.
    EXPECT_TRUE(Sent("location.Altitude = 123"));
    EXPECT_TRUE(Sent("location.Longitude = 139.500000"));
    EXPECT_EQ(chart.texts.back(), "Show Velar");

    // Disconnected in the next setup: the camera timer stops and the panes empty.
    RunDeviceDialog([](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN); });
    // The dialog's one button both connects and disconnects, so the second click undid the first.
    EXPECT_EQ(cat->CcdIsConnected(0), 0);
    EXPECT_FALSE(AfxTestFireTimer(frame, CMainFrame::TIMER_CAMERA));
    EXPECT_TRUE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA).IsEmpty());
}

TEST_F(Devices, TheSiteCommandShowsTheChartSiteAndSendsTheChosenOneBack)
{
    // No map data: the zones are the nautical bands.
    SiteSetDataDir(::testing::TempDir() + "/no-site-data");
    chart.Doit("location.Longitude = 139.5; location.Latitude = 35.25; location.Altitude = 40; time.Timezone = 9");
    // The setup text above went through the recorder as well; without this clear it would be among
    // the texts searched below.
    chart.texts.clear();
    CString shown;
    AfxTestWhenModal([&](CWnd* d) {
        shown = CString();
        for (UINT id : {CDlgObs::IDC_LNG_DEG, CDlgObs::IDC_LNG_MIN, CDlgObs::IDC_LAT_DEG, CDlgObs::IDC_ALT}) {
            CString text;
            d->GetDlgItemText(id, text);
            shown += text + " ";
        }
        // Only the degrees and the side are changed, so the 30 minutes already shown remain and
        // the result is 100 degrees 30 minutes west, -100.5. The nautical band there is -100.5 /
        // 15 = -6.7, rounded to -7.
        AfxTestSetText(d, CDlgObs::IDC_LNG_DEG, "100");
        AfxTestClick(d, CDlgObs::IDC_WEST);
        AfxTestClick(d, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CHART_SITE);
    // 139.5 degrees is shown as 139 and 30, the latitude 35.25 gives its whole degrees 35, and 40
    // is the altitude. Each field adds a space, hence the one at the end.
    EXPECT_EQ(shown, "139 30 35 40 ");
    EXPECT_TRUE(Sent("location.Longitude = -100.500000"));
    EXPECT_TRUE(Sent("location.Latitude = 35.250000"));
    EXPECT_TRUE(Sent("location.Altitude = 40"));
    EXPECT_TRUE(Sent("time.Timezone = -7.000000")) << "the zone of the place clicked to";
    EXPECT_EQ(chart.texts.back(), "Show Velar");
    EXPECT_DOUBLE_EQ(frame->m_wndCorVel.m_dTimeZone, -7.0);
    EXPECT_DOUBLE_EQ(frame->m_wndCorVel.m_dTimeSysZone, -7.0) << "the date dialog's local standard time is the site's";

    // Cancel sends nothing.
    chart.texts.clear();
    AfxTestWhenModal([&](CWnd* d) { AfxTestClick(d, IDCANCEL); });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CHART_SITE);
    // Searched by its beginning, so a longitude of whatever value would be caught.
    for (const CString& t : chart.texts) EXPECT_EQ(t.Find("location.Longitude ="), -1) << t.GetString();
    SiteSetDataDir("");
}

TEST_F(Devices, TheSiteChosenForTheChartIsTheControllersTheMountsAndTheDeviceDialogs)
{
    SiteSetDataDir(::testing::TempDir() + "/no-site-data");
    // The mount is connected before the site is chosen, so that there is one to receive the place.
    RunDeviceDialog([](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE); });
    ASSERT_EQ(cat->TelIsConnected(), 1);
    const int sitesBefore = cat->GetObsItemCount();

    // New York in the chart's site dialog: 73°58' W, 40°47' N, 10 m, UT-5.
    AfxTestWhenModal([&](CWnd* d) {
        // The degree and minute fields take plain numbers and the side buttons give the sign, so
        // 73 and 58 with west become -(73 + 58 / 60), about -73.966667.
        AfxTestClick(d, CDlgObs::IDC_WEST);
        AfxTestSetText(d, CDlgObs::IDC_LNG_DEG, "73");
        AfxTestSetText(d, CDlgObs::IDC_LNG_MIN, "58");
        AfxTestClick(d, CDlgObs::IDC_NORTH);
        AfxTestSetText(d, CDlgObs::IDC_LAT_DEG, "40");
        AfxTestSetText(d, CDlgObs::IDC_LAT_MIN, "47");
        AfxTestSetText(d, CDlgObs::IDC_ALT, "10");
        AfxTestClick(d, CDlgObs::IDC_TZ_MINUS);
        AfxTestSetText(d, CDlgObs::IDC_TZ_HOUR, "5");
        AfxTestSetText(d, CDlgObs::IDC_TZ_MIN, "0");
        AfxTestClick(d, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CHART_SITE);
    const double lng = -(73 + 58 / 60.0), lat = 40 + 47 / 60.0;
    EXPECT_NEAR(cat->GetCurrentObsLng(), lng, 1e-6);
    EXPECT_NEAR(cat->GetCurrentObsLat(), lat, 1e-6);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsAlt(), 10.0);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsTz(), -5.0);
    EXPECT_EQ(cat->GetObsItemCount(), sitesBefore + 1) << "the place joined the site list";

    // The mount was sent the place.
    CTelSky sky;
    ASSERT_TRUE(cat->TelGetCtrl() && cat->TelGetCtrl()->GetLastClock(&sky));
    EXPECT_NEAR(sky.site.longitude, lng, 1e-6);
    EXPECT_NEAR(sky.site.latitude, lat, 1e-6);

    // The device dialog shows it, and its close pushes the same place back to the chart.
    chart.texts.clear();
    CString shown;
    RunDeviceDialog([&](CWnd* d) { d->GetDlgItemText(CDlgCatConfig::IDC_OBS, shown); });
    EXPECT_EQ(shown, cat->GetObsName(cat->GetCurrentObs()));
    CString pushed;
    // Formatted with the same six decimals the frame uses, because Sent needs the exact text.
    pushed.Format("location.Longitude = %f", lng);
    EXPECT_TRUE(Sent(pushed)) << "the chart keeps New York";
    EXPECT_TRUE(Sent("time.Timezone = -5.000000"));

    // The same place again, while another site is the controller's: that site of the list is chosen again.
    cat->SetCurrentObs(cat->GetObsItemCount() - 1);
    AfxTestWhenModal([&](CWnd* d) { AfxTestClick(d, IDOK); });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CHART_SITE);
    // A place already in the list is found and selected again, so the count stays one above where
    // it began.
    EXPECT_EQ(cat->GetObsItemCount(), sitesBefore + 1);
    EXPECT_NEAR(cat->GetCurrentObsLng(), lng, 1e-6);
    SiteSetDataDir("");
}

TEST_F(Devices, TheMarkerFollowsTheMountAndRecentresOnlyOffScreen)
{
    RunDeviceDialog([](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE); });
    ASSERT_EQ(cat->TelIsConnected(), 1);
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE));
    double ra = 0, dec = 0;
    // The mount is standing, so the position read after the tick is the one the tick sent to the
    // chart.
    cat->TelGetPos(&ra, &dec);
    CString marker;
    marker.Format("TelescopePos.visible = true; TelescopePos = EQT(%f, %f) ; Show Velar", ra, dec);
    EXPECT_TRUE(Sent("TelescopePos.visible = true; TelescopePos.AngleOfField.visible = true"));
    EXPECT_EQ(chart.texts.back(), marker);
    EXPECT_EQ(frame->m_strScopeInfo, CMainFrame::FormatScopeLine(ra, dec, cat->TelIsBusy()));
    // Recognised by its beginning, since the coordinates that follow vary.
    auto recentred = [&] {
        for (const CString& t : chart.texts)
            if (t.Find("View.Center") == 0) return true;
        return false;
    };
    EXPECT_FALSE(recentred()) << "the marker is on screen";

    // The chart turned elsewhere while the mount stands stays where the user turned it; once the mount moves
    // (here a sync to another place) the chart follows it off screen.
    chart.texts.clear();
    chart.onScreen = "false";
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    EXPECT_FALSE(recentred()) << "the mount stands";
    // A sync changes the reported position without a slew. fmod wraps the right ascension, so 23.5
    // h goes to 0.5 h, and the declination moves 5 degrees towards the equator side, so it cannot
    // pass a pole: 88 goes to 83.
    ASSERT_EQ(cat->TelSync(std::fmod(ra + 1.0, 24.0), dec > 0 ? dec - 5.0 : dec + 5.0, 0), 1);
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    EXPECT_TRUE(recentred());
    EXPECT_FALSE(Sent("TelescopePos.visible = true; TelescopePos.AngleOfField.visible = true")) << "once only";

    // A mount that went away: the marker is hidden once.
    cat->TelDisconnect();
    chart.texts.clear();
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    // Two ticks and a single text: comparing the whole list shows that the second tick sent
    // nothing.
    EXPECT_EQ(chart.texts, (std::vector<CString>{"TelescopePos.visible = false; show velar"}));
}

// A goto the chart follows: while the mount slews off screen the chart recentres on a point of the way; when
// the slew has ended the chart is centred on the telescope once, though the marker is on screen again, and is
// left alone after that.
TEST_F(Devices, AGotoEndsWithTheChartCentredOnTheTelescope)
{
    RunDeviceDialog([](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE); });
    ASSERT_EQ(cat->TelIsConnected(), 1);
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    // One hour and 20 degrees away, far enough for the slew to be still running when the next line
    // asks.
    ASSERT_EQ(cat->TelLook(std::fmod(ra + 1.0, 24.0), dec > 0 ? dec - 20.0 : dec + 20.0, 0), 1);
    ASSERT_TRUE(cat->TelIsBusy());
    auto centres = [&] {
        int n = 0;
        for (const CString& t : chart.texts) n += t.Find("View.Center") == 0;
        return n;
    };
    chart.onScreen = "false";
    // Also ends when the slew does, so a chart that never recentred fails at the count below and
    // not by running out of time.
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
        return centres() > 0 || !cat->TelIsBusy();
    }, 30000));
    EXPECT_GE(centres(), 1) << "the marker left the screen on the way";
    // The marker is back on screen before the slew ends, so the last centring cannot come from the
    // off-screen rule.
    chart.onScreen = "TRUE";
    ASSERT_TRUE(WaitUntil([&] { return !cat->TelIsBusy(); }, 30000)) << "the goto never ended";
    chart.texts.clear();
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    cat->TelGetPos(&ra, &dec);
    CString centre;
    centre.Format("View.Center = Eqt(%f, %f)", ra, dec);
    EXPECT_TRUE(Sent(centre)) << "the chart ends on the telescope";
    chart.texts.clear();
    AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE);
    EXPECT_EQ(centres(), 0) << "once the slew has ended, the user's chart is the user's";
}

TEST_F(Devices, AbortTellsTheUserAndThePadToggles)
{
    EXPECT_FALSE(Enabled(CMainFrame::ID_TEL_PAD));
    EXPECT_FALSE(Enabled(CMainFrame::ID_TEL_GOTO));
    ASSERT_TRUE(cat->TelConnectVelorr(CTelCtrl::kSimulatorDriver, CTelCtrl::kSimulatorDriver, "COM1"));
    EXPECT_TRUE(Enabled(CMainFrame::ID_TEL_PAD));
    // Compared with the state found here, so the test holds whether connecting opened the pad or
    // not.
    const int before = cat->TelIsShowPad();
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_PAD);
    EXPECT_NE(cat->TelIsShowPad(), before);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_PAD);
    EXPECT_EQ(cat->TelIsShowPad(), before);

    // The handler answers 1 for a command code it knows; the unknown 999 below gets 0.
    EXPECT_EQ(frame->SendMessage(WM_TEL_COMMAND, CMainFrame::TEL_COMMAND_ABORT), 1);
    EXPECT_EQ(boxes, (std::vector<CString>{"導入を中断しました。"}));
    EXPECT_EQ(frame->SendMessage(WM_TEL_COMMAND, 999), 0);
}

TEST_F(Devices, GuideWindowsTakeTheProgressAndGoWhenACameraDisconnects)
{
    ASSERT_NE(frame->m_pDlgAOGuide, nullptr);
    ASSERT_NE(frame->m_pBarAOGuideStatus, nullptr);
    ASSERT_NE(frame->m_pDlgAutoGuideHistory, nullptr);
    // No guide camera: the guide command waits for one.
    EXPECT_FALSE(Enabled(CMainFrame::ID_AUTO_GUIDE));
    EXPECT_FALSE(Enabled(CMainFrame::ID_AUTO_GUIDE_AO));

    // Progress reaches the settings window while it is shown; texts are taken either way.
    CCcdGuideProgress progress(frame->GetSafeHwnd());
    // The settings window is still hidden here. The text waits until messages are pumped, and none
    // may be left over afterwards.
    progress.Message("ﾀﾞｰｸ撮像中...");
    AfxPumpMessages();
    EXPECT_EQ(CCcdGuideProgress::PendingTexts(), 0);
    ASSERT_TRUE(frame->m_pDlgAOGuide->Show(frame, TRUE));
    // The 500 given at the start becomes the top of the bar's range and 200 its position, both
    // read back below. The window is shown first, as progress is only displayed while it is.
    progress.Start(1, "", 500);
    progress.Value(200);
    progress.Message("ｶﾞｲﾄﾞ星撮像中...");
    AfxPumpMessages();
    CString text;
    frame->m_pDlgAOGuide->GetDlgItemText(CDlgAOGuide::IDC_PROGRESS_TEXT, text);
    EXPECT_EQ(text, "ｶﾞｲﾄﾞ星撮像中...");
    auto* bar = static_cast<CProgressCtrl*>(frame->m_pDlgAOGuide->GetDlgItem(CDlgAOGuide::IDC_PROGRESS));
    int low = 0, high = 0;
    bar->GetRange(low, high);
    EXPECT_EQ(high, 500);
    EXPECT_EQ(bar->GetPos(), 200);

    // The night-vision switch shows it again; a disconnected guide camera hides it with a word.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE);
    EXPECT_TRUE(frame->m_pDlgAOGuide->IsWindowVisible());
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE);
    // Opened so that the event below has a second window to hide.
    frame->m_pDlgAutoGuideHistory->Show(frame, TRUE);
    frame->SendMessage(WM_CAT_EVENT, 2, 0);
    EXPECT_FALSE(frame->m_pDlgAOGuide->IsShown());
    EXPECT_FALSE(frame->m_pDlgAOGuide->IsWindowVisible());
    EXPECT_FALSE(frame->m_pDlgAutoGuideHistory->IsWindowVisible());
    EXPECT_EQ(boxes, (std::vector<CString>{"ガイド用 CCD が切断されました。"}));
    boxes.clear();
    // Same event as before with 1 in both halves of the last parameter, where it was 0: the box is
    // then left out.
    frame->SendMessage(WM_CAT_EVENT, 2, MAKELPARAM(1, 1));
    EXPECT_TRUE(boxes.empty()) << "not while the device dialog is open";
}

}  // namespace
