// The guide status bar: the status word's handling, the levels, the direction labels, and guiding on the
// simulated SBIG camera from start to a lost star and the end.
#include <gtest/gtest.h>

#include <cstring>

#include "BarAOGuideStatus.h"
#include "Busy.h"
#include "Controls.h"
#include "DlgAutoGuideHistory.h"
#include "GuideFixtures.h"
#include "GuideTestSupport.h"
#include "SliderCtl.h"
#include "VelImage.h"

namespace {

// Opens the status word and the guide record to the tests, which can then play the worker's part
// by writing a status and letting the bar's timer handler pick it up.
class TestBar : public CBarAOGuideStatus {
public:
    using CBarAOGuideStatus::CBarAOGuideStatus;
    using CBarAOGuideStatus::m_nStatus;
    using CBarAOGuideStatus::m_Record;
};

// Waits with the window's timers running.
bool Pumped(const std::function<bool()>& pred, int limitMs)
{
    // Messages are pumped before each look at the condition, because the bar's timers run in this
    // thread's message loop; without that, a condition that depends on a tick would not come true.
    return WaitUntil([&] {
        AfxPumpMessages();
        return pred();
    }, limitMs);
}

// Runs the status handler at once and returns when it is done, so a test decides exactly how many
// ticks take place.
void TickStatus(CWnd* bar) { bar->SendMessage(WM_TIMER, CBarAOGuideStatus::kStatusTimer, 0); }

}  // namespace

TEST(GuideStatusBar, DirectionLabelsFollowTheCameraDirectionBits)
{
    struct Case {
        BYTE bits;
        const char* left;
        const char* right;
        const char* top;
        const char* bottom;
    };
    // The three bits act independently. Bit 1 puts declination on the horizontal axis and RA on
    // the vertical one, bit 2 reverses the RA pair and bit 4 the declination pair. So 5 = 1 + 4
    // gives a horizontal axis reading DEC-, DEC+ and leaves the vertical one at RA+, RA-.
    const Case cases[] = {
        {0, "RA+", "RA-", "DEC+", "DEC-"}, {2, "RA-", "RA+", "DEC+", "DEC-"}, {4, "RA+", "RA-", "DEC-", "DEC+"},
        {1, "DEC+", "DEC-", "RA+", "RA-"}, {3, "DEC+", "DEC-", "RA-", "RA+"}, {5, "DEC-", "DEC+", "RA+", "RA-"},
        {6, "RA-", "RA+", "DEC-", "DEC+"},
    };
    for (const Case& c : cases) {
        const char* l[4];
        // The labels come back in the order left, right, top, bottom.
        CBarAOGuideStatus::DirectionLabels(c.bits, l);
        EXPECT_STREQ(l[0], c.left) << int(c.bits);
        EXPECT_STREQ(l[1], c.right) << int(c.bits);
        EXPECT_STREQ(l[2], c.top) << int(c.bits);
        EXPECT_STREQ(l[3], c.bottom) << int(c.bits);
    }
}

TEST(GuideStatusBar, SliderPositionsAndLevels)
{
    // Positions 25 and 125 stand for the two reference levels, 100 steps apart, with room beyond
    // them on the slider. With 100 and 1100 a step is 10 counts, so position 0 gives 100 - 25 * 10
    // = -150.
    EXPECT_EQ(CBarAOGuideStatus::PositionToLevel(100, 1100, 25), 100.0);
    EXPECT_EQ(CBarAOGuideStatus::PositionToLevel(100, 1100, 125), 1100.0);
    EXPECT_EQ(CBarAOGuideStatus::PositionToLevel(100, 1100, 0), -150.0);
    // The way back: (600 - 100) / 10 = 50 steps above position 25 gives 75.
    EXPECT_EQ(CBarAOGuideStatus::LevelToPosition(100, 1100, 600), 75);
    EXPECT_EQ(CBarAOGuideStatus::LevelToPosition(100, 1100, 1100), 125);
    EXPECT_EQ(CBarAOGuideStatus::LevelToPosition(0, 0, 500), 25) << "no reference: no division by zero";
}

TEST_F(GuideTest, StatusWordValuesPauseGuidingWithTheirSoundsAndMessages)
{
    cat->SetShowMsgBox(FALSE);
    struct Case {
        int status;
        int showMessage;
        std::vector<int> sounds;
        const char* message;  // null: no box
        bool paused;
    };
    // The flag decides about the box alone: a lost star without it still sounds and pauses.
    // Statuses 2 and -4 pause with the abort sound and bring no box even with the flag set.
    const Case cases[] = {
        {0, 1, {}, nullptr, false},
        {-1, 0, {GUIDE_SOUND_LOST_STAR, GUIDE_SOUND_ABORT}, nullptr, true},
        {-1, 1, {GUIDE_SOUND_LOST_STAR, GUIDE_SOUND_ABORT}, "ガイド星を見失いました。オートガイドを停止します。", true},
        {-2, 1, {GUIDE_SOUND_CORRECTION_OVER, GUIDE_SOUND_ABORT},
         "オートガイドの補正値が上限を超えました。オートガイドを停止します。", true},
        {2, 1, {GUIDE_SOUND_ABORT}, nullptr, true},
        {-4, 1, {GUIDE_SOUND_ABORT}, nullptr, true},
    };
    // One bar goes through the cases in turn, so each opening must also bring back guiding after
    // the pause of the case before.
    TestBar bar(cat.get(), nullptr, nullptr);
    for (const Case& c : cases) {
        ASSERT_TRUE(bar.Show(&owner, TRUE));
        EXPECT_FALSE(Enabled(&bar, CBarAOGuideStatus::IDC_CLOSE)) << "no closing while guiding";
        // Set after Show, so that opening the bar cannot replace the case's value.
        bar.m_Record.AbortIfLost = c.showMessage;
        sounds.clear();
        boxes.clear();
        bar.m_nStatus = c.status;
        // The handler takes the word and puts it back to 0, so further ticks must not repeat the
        // sounds or the box; the exact comparisons below would catch it.
        for (int i = 0; i < 3; ++i) TickStatus(&bar);
        EXPECT_EQ(bar.m_nStatus, 0) << c.status;
        EXPECT_EQ(sounds, c.sounds) << c.status;
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << c.status;
        if (c.message) {
            EXPECT_EQ(boxes[0].text, c.message);
        }
        // Guiding state, button label and close button must change together: a paused bar offers
        // the start and may be closed, a guiding one offers the stop and may not.
        EXPECT_EQ(bar.IsGuiding(), !c.paused) << c.status;
        EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_STOP_START), c.paused ? "開始(&S)" : "停止(&S)");
        EXPECT_EQ(Enabled(&bar, CBarAOGuideStatus::IDC_CLOSE), c.paused);
        if (c.status == -1 || c.status == -2) {
            EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_PROGRESS_TEXT), "ｵｰﾄｶﾞｲﾄﾞ中止");
        }
        EXPECT_TRUE(bar.Show(nullptr, FALSE));
        EXPECT_FALSE(bar.IsShown());
    }
}

// A star lost with the show-message flag on, the box shown for real and the bar's own status timer
// ticking: while the box stands the worker reports the loss once more. Guiding ends once with one box, and
// started again with 開始 it goes on (the report of the loss it ended on brings neither a box nor a pause).
TEST_F(GuideTest, AStarLostWhileItsBoxStandsEndsGuidingOnceAndTheNextStartGoesOn)
{
    cat->SetShowMsgBox(FALSE);
    CRegistry::Write("AutoGuide", "StatusInterval", 50);  // several ticks while a box stands
    TestBar bar(cat.get(), nullptr, nullptr);
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    bar.m_Record.AbortIfLost = 1;
    answer = [](const AfxMessageBoxCall&) { return 0; };  // every box shown for real
    RealBoxes real(kBoxStandsMs);
    // The word is set to lost again while the first box is still up. The bar's timer keeps ticking
    // in the box's own message loop, so without protection a tick there could open a second box.
    real.onShown = [&] { bar.m_nStatus = -1; };  // the worker, still guiding, loses the star again
    // This is the first loss, written once guiding is running; the timer picks it up during the
    // pumping below.
    bar.m_nStatus = -1;
    // Both conditions are needed: the box has been answered, and the handler has gone on to end
    // guiding.
    ASSERT_TRUE(Pumped([&] { return real.Answered() == 1 && !bar.IsGuiding(); }, 10000));
    EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_STOP_START), "開始(&S)");
    // The second report may still stand in the status word at this point, and the restart must not
    // act on it.
    ASSERT_TRUE(AfxTestClick(&bar, CBarAOGuideStatus::IDC_STOP_START));
    EXPECT_TRUE(bar.IsGuiding());
    // The status timer's ticks for as long as a box would stand, and more.
    Pumped([] { return false; }, 3 * kBoxStandsMs);
    EXPECT_TRUE(bar.IsGuiding()) << "the loss guiding ended on does not end it again";
    answer = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ガイド星を見失いました。オートガイドを停止します。");
    EXPECT_EQ(real.Answered(), 1);
    bar.Show(nullptr, FALSE);
}

TEST_F(GuideTest, FirstUpdateIsSkippedAndSamplesNeedAHistory)
{
    // The record is not switched to AO guiding, so the narrower relay width is expected.
    TestBar bar(cat.get(), nullptr, nullptr);
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    CRect r;
    bar.GetClientRect(&r);
    EXPECT_EQ(r.Width(), CBarAOGuideStatus::kWidthRelay);
    // Without a history the samples go nowhere and the button does nothing.
    bar.m_nStatus = 1;
    TickStatus(&bar);
    EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_DX), "") << "the first update after the start is skipped";
    bar.m_nStatus = 1;
    TickStatus(&bar);
    EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_DX), "+0.00");
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_HISTORY, 0);

    CDlgAutoGuideHistory history(&owner);
    bar.SetDlgAutoGuideHistory(&history);
    // Showing the bar again counts as a new start, so the skip of the first update applies once
    // more: three updates leave two samples.
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    for (int i = 0; i < 3; ++i) {
        bar.m_nStatus = 1;
        TickStatus(&bar);
    }
    EXPECT_EQ(history.GetData().GetCount(), 2);
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_HISTORY, 0);
    EXPECT_TRUE(history.IsWindowVisible());
    EXPECT_TRUE(bar.Show(nullptr, FALSE));
    EXPECT_FALSE(history.IsWindowVisible()) << "closing hides the history";
}

TEST_F(GuideTest, ThumbsBeforeTheFirstGuideFrameLeaveTheLevelsAlone)
{
    TestBar bar(cat.get(), nullptr, nullptr);
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    EXPECT_FALSE(Enabled(&bar, CBarAOGuideStatus::IDC_LEVEL_SLIDER));
    // The thumb messages are sent straight to the bar, past the disabled slider, so its handler
    // has to check for a reference by itself. Without one a position has no level to stand for,
    // and the fields must stay empty.
    bar.SendMessage(CUSTOM_SLIDER_THUMB1, 80, CBarAOGuideStatus::IDC_LEVEL_SLIDER);
    bar.SendMessage(CUSTOM_SLIDER_THUMB2, 140, CBarAOGuideStatus::IDC_LEVEL_SLIDER);
    EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_LEVEL_MIN), "");
    EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_LEVEL_MAX), "");
    EXPECT_FALSE(bar.HasLevelReference());
    bar.Show(nullptr, FALSE);
}

TEST_F(GuideTest, EscAsksBeforeClosingLikeTheCloseButton)
{
    // The question before closing depends on this flag; the tests that switch it off close the bar
    // without being asked.
    cat->SetShowMsgBox(TRUE);
    TestBar bar(cat.get(), nullptr, nullptr);
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    // The answer must be in place before the command, since the box is answered while SendMessage
    // is still running.
    answer = [](const AfxMessageBoxCall&) { return IDNO; };
    bar.SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "オートガイドを終了しますか？");
    EXPECT_TRUE(bar.IsShown());
    answer = [](const AfxMessageBoxCall&) { return IDYES; };
    bar.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(GuideTest, CloseGivesUpOnAWorkerThatKeepsGuidingAndStaysOpen)
{
    // Stands in for a worker that does not stop: WorkerGuiding reports TRUE until the test clears
    // the flag, and the wait limit is opened so that it can be shortened.
    class StuckBar : public TestBar {
    public:
        using TestBar::TestBar;
        using TestBar::m_nCloseWaitMs;
        BOOL WorkerGuiding() override { return stuck; }
        BOOL stuck = TRUE;
    };
    cat->SetShowMsgBox(FALSE);
    StuckBar bar(cat.get(), nullptr, nullptr);
    // Closing waits for the worker up to this limit, so 300 ms keeps the failing attempt short.
    bar.m_nCloseWaitMs = 300;
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    // Guiding is paused first, as closing is not offered while it runs.
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_STOP_START, 0);
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_CLOSE, 0);
    // The one box is the failure message; with message boxes switched off no question comes before
    // it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.Find("オートガイドが終了しませんでした。"), -1);
    EXPECT_TRUE(bar.IsShown());
    EXPECT_TRUE(bar.IsWindowVisible());
    // Once the worker has stopped, closing works.
    bar.stuck = FALSE;
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_CLOSE, 0);
    EXPECT_FALSE(bar.IsShown());
}

// Guiding on the tracking chip from the status bar: the star and its deviations, the history, pause and
// resume, a lost star, and the end.
TEST_F(GuideSbigTest, GuidingShowsTheStarUntilItIsLost)
{
    Watchdog dog(std::chrono::seconds(120));
    CRegistry::Write("AutoGuide", "StatusInterval", 100);
    Connect();
    cat->SetShowMsgBox(FALSE);
    CCcdAutoGuide g = SimTrackingGuideSettings();
    g.OutputLog = 0;
    g.AbortIfLost = 1;
    g.PpsRAplus = g.PpsRAminus = g.PpsDECplus = g.PpsDECminus = 3.0;
    CVelImage frame, dark;
    dog.Step("guide star");
    // The settings go to the camera side before the shot, and again after the reference has been
    // filled in, since both steps work from them.
    ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);
    int shot = 0;
    // Registers the address of shot so that the end of the exposure can be waited for. The
    // variable is local, so the registration is taken back with nullptr once the star has been
    // found.
    cat->CcdSetAGFlag(&shot, 18, 1);
    ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &frame, &dark, 1), 1);
    ASSERT_TRUE(WaitUntil([&]() -> bool { return OneShotDone(shot); }, 20000));
    // Detection is repeated until it succeeds with more than 10000 counts, so that a frame still
    // incomplete or a faint false hit does not become the reference.
    ASSERT_TRUE(WaitUntil([&] { return cat->CcdAutoGuideDetectStar(&g, &frame, 1) == 1 && g.Count > 10000; }, 20000));
    cat->CcdSetAGFlag(nullptr, 18, 1);
    // The position just measured becomes the reference, so the deviations start out near zero.
    g.RefX = g.CoordX, g.RefY = g.CoordY, g.RefCount = g.Count;
    ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);
    cat->CcdSetAGInterval(0.5);

    dog.Step("guiding");
    CDlgAutoGuideHistory history(&owner);
    TestBar bar(cat.get(), nullptr, &owner);
    bar.SetDlgAutoGuideHistory(&history);
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    ASSERT_TRUE(Pumped([&] { return history.GetData().GetCount() >= 2; }, 30000));
    // Nothing is pumped between reading this text and reading the last sample, so both belong to
    // the same update.
    const CString dx = AfxTestText(&bar, CBarAOGuideStatus::IDC_DX);
    ASSERT_FALSE(dx.IsEmpty());
    EXPECT_TRUE(dx[0] == '+' || dx[0] == '-') << dx.GetString();
    // The text carries two decimals, so it may differ from the sample by half of the last one,
    // 0.005.
    EXPECT_NEAR(std::strtod(dx.GetString(), nullptr), history.GetData().GetAt(history.GetData().GetCount() - 1).dX,
                0.005);
    ASSERT_TRUE(Pumped([&] { return Enabled(&bar, CBarAOGuideStatus::IDC_LEVEL_SLIDER); }, 30000))
        << "a guide frame arrived";
    EXPECT_TRUE(bar.HasLevelReference());
    EXPECT_FALSE(AfxTestText(&bar, CBarAOGuideStatus::IDC_LEVEL_MAX).IsEmpty());
    // A thumb moved after the first frame sets its level from the frame's reference.
    const CString before = AfxTestText(&bar, CBarAOGuideStatus::IDC_LEVEL_MAX);
    // Position 75 is halfway between the two references, at 25 and 125, so the upper level has to
    // move away from where the frame put it.
    bar.SendMessage(CUSTOM_SLIDER_THUMB2, 75, CBarAOGuideStatus::IDC_LEVEL_SLIDER);
    EXPECT_NE(AfxTestText(&bar, CBarAOGuideStatus::IDC_LEVEL_MAX), before);
    EXPECT_NE(AfxTestText(&bar, CBarAOGuideStatus::IDC_LEVEL_MAX), "0");

    dog.Step("pause and resume");
    // The same button pauses and resumes; closing is possible in between, and the label returns to
    // the stop text afterwards.
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_STOP_START, 0);
    EXPECT_FALSE(bar.IsGuiding());
    EXPECT_TRUE(Enabled(&bar, CBarAOGuideStatus::IDC_CLOSE));
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_STOP_START, 0);
    EXPECT_TRUE(bar.IsGuiding());
    EXPECT_EQ(AfxTestText(&bar, CBarAOGuideStatus::IDC_STOP_START), "停止(&S)");

    dog.Step("lost star");
    // Cleared so that the first sound recorded is the one for the lost star, not something from
    // the start or the pause.
    sounds.clear();
    // Takes the star's light away in the simulated sky, so here the loss is noticed by the real
    // worker and not written into the status word by the test.
    driver.sim.WithCamera(driver.cameraId, [](CSbigSimCamera& c) { c.Sky().m_dPeak = 0.0; });
    ASSERT_TRUE(Pumped([&] { return !bar.IsGuiding(); }, 60000));
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), GUIDE_SOUND_LOST_STAR);
    EXPECT_EQ(sounds.back(), GUIDE_SOUND_ABORT);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "ガイド星を見失いました。オートガイドを停止します。");

    dog.Step("end");
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_CLOSE, 0);
    EXPECT_FALSE(bar.IsShown());
    // Closing waits for the worker, so guiding must already be over here and Disconnect finds the
    // chip idle.
    EXPECT_EQ(cat->CcdIsInAutoGuide(1), 0);
    Disconnect();
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}

// AO guiding on the simulated AO unit: the wider window, the fan off while it runs, the AO readings, the
// dither's pause and resume, and the picture left to the worker.
TEST_F(GuideSbigTest, AOGuidingShowsTheMirrorAndSwitchesTheFan)
{
    Watchdog dog(std::chrono::seconds(120));
    CRegistry::Write("AutoGuide", "StatusInterval", 100);
    Connect();
    // Declared before the bar is shown, because the dither box is expected to be enabled for an
    // installed unit.
    cat->CcdSetAOInstalled(TRUE, 0);
    cat->SetShowMsgBox(FALSE);
    CCcdAutoGuide g = SimTrackingGuideSettings();
    g.OutputLog = 0;
    g.ExpTime = 0.05;
    ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);
    int shot = 0;
    cat->CcdSetAGFlag(&shot, 18, 1);
    CVelImage frame, dark;
    dog.Step("guide frame");
    // The star is found with an ordinary exposure; AOMode is set after it, when the position is
    // known.
    ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &frame, &dark, 1), 1);
    ASSERT_TRUE(WaitUntil([&]() -> bool { return OneShotDone(shot); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return cat->CcdAutoGuideDetectStar(&g, &frame, 1) == 1 && g.Count > 10000; }, 20000));
    cat->CcdSetAGFlag(nullptr, 18, 1);
    g.AOMode = 1;
    // Mirror travel in pixels for the four end positions, two along x and two along y. None of the
    // pairs may be zero in length, as they relate a star's shift to the mirror's movement.
    const double points[4][2] = {{20.47, 0.0}, {-20.47, 0.0}, {0.0, 20.47}, {0.0, -20.47}};
    // A plain byte copy, which relies on AOPoint having the same layout of four pairs of doubles.
    std::memcpy(g.AOPoint, points, sizeof points);
    g.TrackBox = 1;
    g.Aggressiveness = 0.5;
    g.RelayThreshold = 50;
    g.SlewRate = 500;
    g.PpsRAplus = g.PpsRAminus = g.PpsDECplus = g.PpsDECminus = 3.0;
    g.RefX = g.CoordX, g.RefY = g.CoordY, g.RefCount = g.Count;
    // Adding 0.5 before the cut rounds a positive position to the nearest pixel: 96.3 gives 96,
    // and the read-out then runs from 92 to 100, a box of 8 x 8 around the star.
    const int x = static_cast<int>(g.CoordX + 0.5), y = static_cast<int>(g.CoordY + 0.5);
    g.ReadRect = CRect(x - 4, y - 4, x + 4, y + 4);
    ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);
    // Reads the fan's state inside WithCamera, copying it out to a local instead of keeping a
    // reference to the simulated camera.
    auto fanOn = [&] {
        bool on = false;
        driver.sim.WithCamera(driver.cameraId, [&](CSbigSimCamera& c) { on = c.FanOn(); });
        return on;
    };

    dog.Step("AO guiding");
    CDlgAutoGuideHistory history(&owner);
    TestBar bar(cat.get(), nullptr, &owner);
    bar.SetDlgAutoGuideHistory(&history);
    ASSERT_TRUE(bar.Show(&owner, TRUE));
    CRect client;
    bar.GetClientRect(&client);
    EXPECT_EQ(client.Width(), CBarAOGuideStatus::kWidthAO);
    EXPECT_TRUE(Enabled(&bar, CBarAOGuideStatus::IDC_DITHER)) << "an AO unit is installed";
    EXPECT_TRUE(WaitUntil([&] { return !fanOn(); }, 5000)) << "the fan rests while the mirror works";
    ASSERT_TRUE(Pumped([&] { return history.GetData().GetCount() >= 2; }, 30000));
    const CString mirror = AfxTestText(&bar, CBarAOGuideStatus::IDC_MIRROR_X);
    ASSERT_FALSE(mirror.IsEmpty());
    // atoi takes the leading digits and gives 0 for text without them, which is why an empty field
    // is ruled out first.
    const int percent = std::atoi(mirror.GetString());
    EXPECT_TRUE(percent >= 0 && percent <= 100) << mirror.GetString();
    EXPECT_FALSE(AfxTestText(&bar, CBarAOGuideStatus::IDC_RATE).IsEmpty());
    EXPECT_FALSE(AfxTestText(&bar, CBarAOGuideStatus::IDC_RMS).IsEmpty());
    EXPECT_FALSE(Enabled(&bar, CBarAOGuideStatus::IDC_LEVEL_SLIDER)) << "the worker draws the AO picture";

    dog.Step("dither");
    // Setting the check does not run the bar's handler, so the command is sent after it, with the
    // new state already in place.
    static_cast<CButton*>(bar.GetDlgItem(CBarAOGuideStatus::IDC_DITHER))->SetCheck(BST_CHECKED);
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_DITHER, 0);
    // The dither timer is fired by hand instead of waiting for its interval.
    bar.SendMessage(WM_TIMER, CBarAOGuideStatus::kDitherTimer, 0);
    const int samples = history.GetData().GetCount();
    // A sample beyond the count taken after the dither shows that guiding has resumed and is
    // measuring again.
    ASSERT_TRUE(Pumped([&] { return history.GetData().GetCount() > samples; }, 30000));
    EXPECT_FALSE(Enabled(&bar, CBarAOGuideStatus::IDC_MIRROR_X)) << "the mirror rests between dither cycles";
    static_cast<CButton*>(bar.GetDlgItem(CBarAOGuideStatus::IDC_DITHER))->SetCheck(0);
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_DITHER, 0);

    dog.Step("end");
    // Guiding is stopped before the close command, in the order a user has to follow, since
    // closing is disabled while it runs.
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_STOP_START, 0);
    bar.SendMessage(WM_COMMAND, CBarAOGuideStatus::IDC_CLOSE, 0);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_TRUE(WaitUntil([&] { return fanOn(); }, 5000)) << "the fan runs again after guiding";
    Disconnect();
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}
