// A night at the telescope: guiding. The emulated camera has no guide chip and no relay output, so the
// observer connects the tracking chip of the SBIG camera the program finds on USB1 as the guide camera on the sub
// port; the emulated camera stays the main camera for the series. The mount's drift, periodic error and the
// chip's read noise are the simulator's settings in the settings file, read when the program opens the
// camera; the night's clock runs faster while the night guides, so five minutes of guiding take seconds.
#include "NightScenario.h"

#include <cmath>
#include <cstdlib>

#include "AGDataList.h"
#include "BarAOGuideStatus.h"
#include "DlgAOGuide.h"
#include "DlgAutoGuideHistory.h"
#include "DlgCatWaiting.h"
#include "SbigSimCamera.h"

namespace night {

// README step 4: the questions before each device action (connect, keep cooling at a disconnect, the relay
// guide's confirmations) are 設定 > その他設定's "表示する" switch; the night answers none of them after the
// connections.
void Night::ConfirmationsOff()
{
    MenuDialog(CMainFrame::ID_CAT_WAITING, [&](CWnd* d) {
        ASSERT_TRUE(AfxTestCheck(d, CDlgCatWaiting::IDC_WTG_CHK_MSGBOX, 0));
        Snap(d, "confirmations_off", "確認メッセージを表示しない");
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(frame->m_pCat->GetShowMsgBox(), 0);
}

// README step 9. A guide frame, the relay calibration, and five minutes of guiding with drift, periodic error and noise;
// guiding goes on into the series.
void Night::Guide()
{
    CCat* cat = frame->m_pCat;
    // The simulated mount's guiding errors, as the README sets them in the settings file: a little off the
    // pole, and a worm with a period of four minutes.
    CRegistry::Write(kSbigSimSection, "GuideDriftX", 0.02);  // pixels per second
    CRegistry::Write(kSbigSimSection, "GuideDriftY", -0.015);
    CRegistry::Write(kSbigSimSection, "GuidePeriodicX", 1.5);  // pixels
    CRegistry::Write(kSbigSimSection, "GuidePeriodSec", 240.0);
    CRegistry::Write(kSbigSimSection, "GuideNoise", 15.0);
    // The night's clock runs guideTimeScale times faster than real time at most while the night guides.
    const int guidePumpMs = std::max(0, static_cast<int>(std::lround((nightLength.guideTimeScale - kNightPace) * 0.2)));
    auto guiding = std::make_unique<TestClockPump>(guidePumpMs);

    // The device dialog: the SBIG camera's tracking chip on the sub port beside the emulated camera.
    KeyDialog(Qt::Key_E, Qt::ControlModifier, [&](CWnd* d) {
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_SUB, CCD_TYPE_SBIG_TRACKING));
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_PORT_SUB, CCD_PORT_USB1));
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_SUB);
        Snap(d, "guide_camera", "ガイド用 CCD の接続");
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    });
    ASSERT_EQ(cat->CcdIsConnected(0), 1) << "the imaging camera";
    ASSERT_EQ(cat->CcdIsConnected(1), 1) << "the tracking chip";

    // The guide window (Ctrl+G): a guide frame and its star.
    Key(Qt::Key_G, Qt::ControlModifier);
    CDlgAOGuide* guide = frame->m_pDlgAOGuide;
    ASSERT_TRUE(guide && guide->GetSafeHwnd() && guide->IsWindowVisible()) << "the guide command shows the window";
    using G = CDlgAOGuide;
    AfxTestClick(guide, G::IDC_RELAY_ONLY);
    AfxTestSetText(guide, G::IDC_EXPOSURE, "0.5");
    AfxTestSetText(guide, G::IDC_INTERVAL, "0.5");
    ASSERT_TRUE(AfxTestClick(guide, G::IDC_SHOOT));
    Pump(10);
    ASSERT_TRUE(guide->IsStarChosen())
        << "the guide frame shows a star: " << AfxTestText(guide, G::IDC_PROGRESS_TEXT).GetString();
    // The star stands in the middle of the 192 x 164 chip.
    EXPECT_NEAR(guide->GetStarX(), 96.0, 1.0);
    EXPECT_NEAR(guide->GetStarY(), 82.0, 1.0);
    EXPECT_FALSE(AfxTestText(guide, G::IDC_STAR_X).IsEmpty());
    Snap(guide, "guide_frame", "ガイド星");

    // The relay calibration at the mount's declination.
    AfxTestClick(guide, G::IDC_CALIB_PANEL);
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    CString declination;
    declination.Format("%.0f", dec);
    AfxTestSetText(guide, G::IDC_DECLINATION, declination);
    ASSERT_TRUE(AfxTestClick(guide, G::IDC_CALIB_START));
    ASSERT_TRUE(guide->IsCalibrating()) << "the calibration starts";
    Snap(guide, "guide_calibrating", "リレーのキャリブレーション");
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(guide, G::kTimer);
        return !guide->IsCalibrating();
    }, 120000)) << "the calibration never ended";
    Pump(5);
    const CGuideCalibData& calib = guide->GetCalibData();
    ASSERT_TRUE(calib.m_bCalibrated) << AfxTestText(guide, G::IDC_CALIB_STATE).GetString();
    for (double speed : {calib.m_dPpsRAplus, calib.m_dPpsRAminus, calib.m_dPpsDECplus, calib.m_dPpsDECminus})
        EXPECT_GT(speed, 0.0) << "every relay moves the star";
    Snap(guide, "guide_calibrated", "キャリブレーション完了");

    // Guiding from the window's start: the status bar takes over and guides.
    AfxTestClick(guide, IDOK);
    Pump(5);
    CBarAOGuideStatus* bar = frame->m_pBarAOGuideStatus;
    CDlgAutoGuideHistory* history = frame->m_pDlgAutoGuideHistory;
    ASSERT_TRUE(bar && bar->IsShown() && bar->IsGuiding()) << "the guide status bar guides";
    EXPECT_FALSE(guide->IsWindowVisible()) << "the guide window makes way for the status bar";
    ASSERT_TRUE(WaitUntil([&] {
        Pump(1);
        return cat->CcdIsInAutoGuide(1) == 1;
    }, 10000)) << "the guide camera guides";
    // A guiding camera is busy: the device dialog does not disconnect it.
    KeyDialog(Qt::Key_E, Qt::ControlModifier, [&](CWnd* d) {
        boxes.clear();
        answers.push_back(IDOK);
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_SUB);
        EXPECT_EQ(boxes, std::vector<CString>{"CCDは使用中です。切断できません。"});
        EXPECT_EQ(cat->CcdIsConnected(1), 1) << "the guide camera stays";
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    });
    answers.clear();
    ASSERT_EQ(cat->CcdIsInAutoGuide(1), 1) << "guiding goes on";
    AfxTestClick(bar, CBarAOGuideStatus::IDC_HISTORY);
    ASSERT_TRUE(history && history->GetSafeHwnd() && history->IsWindowVisible()) << "the guide history";
    // The night styles switched while guiding, each after a guide frame came: guiding goes on, its windows
    // stand, and the next guide frames reach the history.
    int guideFrames = history->GetData().GetCount();
    ASSERT_NO_FATAL_FAILURE(SwitchStylesWhileWorking([&] {
        AfxTestFireTimer(bar, CBarAOGuideStatus::kStatusTimer);
        return history->GetData().GetCount() != guideFrames;
    }, [&] {
        guideFrames = history->GetData().GetCount();
        EXPECT_TRUE(bar->IsShown() && bar->IsGuiding());
        EXPECT_TRUE(history->IsWindowVisible());
        EXPECT_EQ(cat->CcdIsInAutoGuide(1), 1) << "guiding goes on";
    }));

    // Five minutes on the night's clock, the deviations read as the history shows them.
    const double begin = AfxGetUnixTime();
    std::vector<CAGData> samples;
    int seen = 0;
    const auto collect = [&] {
        AfxTestFireTimer(bar, CBarAOGuideStatus::kStatusTimer);
        const CAGDataList& data = history->GetData();
        if (data.GetCount() < seen) seen = 0;  // the history starts again when full
        for (; seen < data.GetCount(); ++seen) samples.push_back(data.GetAt(seen));
    };
    const double watchSec = nightLength.guideMinutes * 60.0;
    const int realLimitMs = 60000 + static_cast<int>(3000.0 * watchSec / nightLength.guideTimeScale);
    ASSERT_TRUE(WaitUntil([&] {
        collect();
        return AfxGetUnixTime() - begin >= watchSec;
    }, realLimitMs)) << nightLength.guideMinutes << " minutes of guiding";
    collect();
    EXPECT_TRUE(bar->IsGuiding());
    ASSERT_GE(samples.size(), 10u) << "guide frames in five minutes";
    // The first frames pull the star back after the calibration's last pulse.
    double sum = 0;
    size_t used = 0;
    for (size_t i = 2; i < samples.size(); ++i, ++used) sum += samples[i].dX * samples[i].dX + samples[i].dY * samples[i].dY;
    guideRms = std::sqrt(sum / static_cast<double>(used));
    guideSamples = static_cast<int>(used);
    EXPECT_LE(guideRms, 0.5) << "guiding RMS in pixels over " << used << " frames";
    // The status bar's on/off repetition works an AO unit of the imaging camera; the emulated camera has
    // none, so relay guiding offers no such cycle.
    EXPECT_FALSE(bar->GetDlgItem(CBarAOGuideStatus::IDC_DITHER)->IsWindowEnabled());
    // Relay guiding shows the last deviation (ずれの量 X and Y); the RMS belongs to AO guiding and stays empty.
    EXPECT_FALSE(AfxTestText(bar, CBarAOGuideStatus::IDC_DX).IsEmpty());
    EXPECT_FALSE(AfxTestText(bar, CBarAOGuideStatus::IDC_DY).IsEmpty());
    EXPECT_TRUE(AfxTestText(bar, CBarAOGuideStatus::IDC_RMS).IsEmpty());
    EXPECT_FALSE(bar->GetDlgItem(CBarAOGuideStatus::IDC_RMS)->IsWindowEnabled());
    Snap(bar, "guiding", "オートガイド中");
    Snap(history, "guide_history", "ガイドの履歴");

    // The night's clock goes back to its pace; guiding goes on through the series. Between the frames of
    // a series the controller lets guiding settle (ten seconds unless set); the night's guiding is steady,
    // so the observer shortens that wait in the waiting dialog.
    guiding.reset();
    MenuDialog(CMainFrame::ID_CAT_WAITING, [&](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, CDlgCatWaiting::IDC_WTG_EDT_AG), "10.0");
        AfxTestSetText(d, CDlgCatWaiting::IDC_WTG_EDT_AG, nightLength.guideSettle);
        Snap(d, "guide_settle_wait", "ガイド時の撮影待機時間");
        AfxTestClick(d, IDOK);
    });
    EXPECT_DOUBLE_EQ(cat->GetWaitingAutoGuideSteady(), std::atof(nightLength.guideSettle));
    guideFramesBeforeSeries = static_cast<int>(samples.size());
    guideHistorySeen = seen;
}

// After the series: guiding went on all the while, and now ends from the status bar.
void Night::StopGuiding()
{
    CCat* cat = frame->m_pCat;
    CBarAOGuideStatus* bar = frame->m_pBarAOGuideStatus;
    CDlgAutoGuideHistory* history = frame->m_pDlgAutoGuideHistory;
    ASSERT_TRUE(bar && bar->IsShown());
    AfxTestFireTimer(bar, CBarAOGuideStatus::kStatusTimer);
    EXPECT_TRUE(bar->IsGuiding()) << "the series left guiding alone";
    EXPECT_EQ(cat->CcdIsInAutoGuide(1), 1);
    EXPECT_NE(history->GetData().GetCount(), guideHistorySeen) << "guide frames came in during the series";
    Snap(bar, "guiding_after_series", "連続撮影の後もガイド中");
    // The window closes only while guiding is paused.
    using B = CBarAOGuideStatus;
    EXPECT_FALSE(bar->GetDlgItem(B::IDC_CLOSE)->IsWindowEnabled()) << "no closing while guiding";
    ASSERT_TRUE(AfxTestClick(bar, B::IDC_STOP_START));
    Pump(5);
    EXPECT_EQ(AfxTestText(bar, B::IDC_STOP_START), "開始(&S)") << "guiding paused";
    ASSERT_TRUE(bar->GetDlgItem(B::IDC_CLOSE)->IsWindowEnabled()) << "a paused guide can be closed";
    ASSERT_TRUE(AfxTestClick(bar, B::IDC_CLOSE));  // the night's confirmations are off: no question
    Pump(5);
    EXPECT_FALSE(bar->IsShown()) << "the status bar closes";
    EXPECT_EQ(cat->CcdIsInAutoGuide(1), 0) << "guiding ended";
    if (history->GetSafeHwnd() && history->IsWindowVisible()) CloseWindow(history);
}

}  // namespace night
