// The guiding facade: every request refuses a camera without control, requests reach the control of the
// camera they name, and guiding on the simulated SBIG camera starts and stops through the facade.
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>

#include "CatTestSupport.h"
#include "CcdCtrl.h"
#include "GuideFixtures.h"
#include "TestClockPump.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// The test clock's pace while guiding runs: fifteen times real time, so the guide frames and intervals pass
// quickly.
constexpr int kGuidePumpStepMs = 3;

// Gives requests with different parameters one common shape, so that a single loop can try them
// all. A wrapper ignores the arguments its request does not take, and name identifies the request
// in a failure message.
struct GuideCall {
    const char* name;
    std::function<int(CCat&, CCcdAutoGuide*, CVelImage*, int)> call;
};

// Every request of the facade that names a camera.
const GuideCall kGuideCalls[] = {
    {"CalibStart", [](CCat& c, CCcdAutoGuide* g, CVelImage* i, int x) { return c.CcdAutoGuideCalibStart(g, i, x); }},
    {"StarInfo", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdGetAutoGuideStarInfo(g, x); }},
    {"CalibResult", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdGetAutoGuideCalibResult(g, x); }},
    {"Start",
     [](CCat& c, CCcdAutoGuide* g, CVelImage* i, int x) { return c.CcdAutoGuideStart(g, i, x, nullptr, nullptr); }},
    {"Pause", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdAutoGuidePause(g, x); }},
    {"End", [](CCat& c, CCcdAutoGuide*, CVelImage*, int x) { return c.CcdAutoGuideEnd(x); }},
    {"Resume", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdAutoGuideResume(g, x); }},
    {"DetectStar", [](CCat& c, CCcdAutoGuide* g, CVelImage* i, int x) { return c.CcdAutoGuideDetectStar(g, i, x); }},
    {"SetInfo", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdSetAutoGuideInfo(g, x); }},
    {"CalibEnd", [](CCat& c, CCcdAutoGuide*, CVelImage*, int x) { return c.CcdAutoGuideCalibEnd(x); }},
    {"GetInfo", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdGetAutoGuideInfo(g, x); }},
    {"Result", [](CCat& c, CCcdAutoGuide* g, CVelImage* i, int x) { return c.CcdGetAutoGuideResult(g, i, x); }},
    {"OneShot",
     [](CCat& c, CCcdAutoGuide* g, CVelImage* i, int x) { return c.CcdAutoGuide1ShotStar(g, i, i, x); }},
    {"CalibAbort", [](CCat& c, CCcdAutoGuide*, CVelImage*, int x) { return c.CcdAutoGuideCalibAbort(x); }},
    {"CopyDark", [](CCat& c, CCcdAutoGuide*, CVelImage* i, int x) { return c.CcdAutoGuideCopyDark(i, x); }},
    {"AOCalibStart", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdAutoGuideAOCalibStart(g, x); }},
    {"AOPause", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdAOGuidePause(g, x); }},
    {"AOResume", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdAOGuideResume(g, x); }},
    {"FanOn", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdEnableFan(g, x); }},
    {"FanOff", [](CCat& c, CCcdAutoGuide* g, CVelImage*, int x) { return c.CcdDisableFan(g, x); }},
};

}  // namespace

TEST_F(CatTest, GuideRequestsFailWithoutACameraControl)
{
    CCcdAutoGuide guide;
    CVelImage image;
    for (const GuideCall& c : kGuideCalls) {
        // Indexes 0 and 1 are the two cameras, neither connected here; 2 and -1 lie outside them.
        // All four have to give 0, so a bad index is refused just as a missing control is.
        for (int index : {0, 1, 2, -1}) EXPECT_EQ(c.call(*cat, &guide, &image, index), 0) << c.name << " " << index;
    }
    int flags = 0;
    cat->CcdSetAGFlag(&flags, 4, 1);
    EXPECT_EQ(cat->CcdAutoGuideRelay(0.1, 0.0, 0.0, 0.0), 0);
    EXPECT_EQ(cat->CcdSetAOTilt(1000, 3000, 0), 0);
    // A refused request must not leave the controller marked as working.
    EXPECT_FALSE(cat->IsBusy());
}

TEST_F(CatTest, GuideRequestsGoToTheNamedCameraOnly)
{
    UseCatEmulation();
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    CCcdAutoGuide guide;
    // Only the main camera has a control: the sub camera's requests fail, the main camera's are taken.
    EXPECT_EQ(cat->CcdGetAutoGuideCalibResult(&guide, 1), 0);
    EXPECT_EQ(cat->CcdAutoGuideEnd(1), 0);
    // The same call that just failed for index 1 succeeds for index 0, so the answer depends on
    // the index and not on whether some camera is connected.
    EXPECT_EQ(cat->CcdGetAutoGuideCalibResult(&guide, 0), 1);
    EXPECT_EQ(cat->CcdGetAutoGuideStarInfo(&guide, 0), 1);
    EXPECT_EQ(cat->CcdAutoGuideCalibAbort(0), 1);
    // Relay pulses go to the sub camera, which is not there.
    EXPECT_EQ(cat->CcdAutoGuideRelay(0.1, 0.0, 0.0, 0.0), 0);
    cat->CcdDisconnect(0);
    EXPECT_EQ(cat->CcdGetAutoGuideCalibResult(&guide, 0), 0) << "a disconnected camera is refused again";
}

class CatGuideSbigTest : public CatTest {
protected:
    void SetUp() override
    {
        // The clock, the settings and the simulated star are put in place before CatTest::SetUp,
        // so that whatever the base fixture creates finds them from its start.
        AfxSetTestClock(1704065400.0, 9 * 60);
        CRegistry::Write("AutoGuide", "ThreadInterval", 1);
        CRegistry::Write("AutoGuide", "UsePseudoStar", 0);
        CRegistry::Write("Ccd", "SbigST7Chip", 2);
        CRegistry::Write("AutoGuide", "LogPath", (dir.path() + "/").toStdString().c_str());
        // This noise and star position are the numbers the tests measure against: 96.3 returns as
        // the guide star's x, 15.0 as the spread of a single dark frame.
        driver.sim.WithCamera(driver.cameraId, [](CSbigSimCamera& c) {
            c.Sky().m_dNoise = 15.0;
            c.Sky().Place(96.3, 82.6);
        });
        CatTest::SetUp();
    }
    void TearDown() override
    {
        // The base fixture is taken down first, while the test clock still runs the show; real
        // time comes back only afterwards.
        CatTest::TearDown();
        AfxClearTestClock();
    }

    // Connects both chips of the simulated camera on one link and starts guiding on the tracking chip
    // through the facade, as the guiding dialog does.
    void StartGuiding(Watchdog& dog)
    {
        // A failing ASSERT ends only this helper, not the test that called it. The main camera is
        // connected before the sub camera, which uses the same port.
        ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
        ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 1);
        cat->CcdSetAGInterval(1.0);
        // Hands over the address of status, which therefore has to stay valid until EndGuiding
        // replaces it with a null pointer.
        cat->CcdSetAGFlag(&status, 4, 1);
        g = SimTrackingGuideSettings();
        g.OutputLog = 0;
        g.PpsRAplus = g.PpsRAminus = g.PpsDECplus = g.PpsDECminus = 3.0;  // as if calibrated
        ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);

        dog.Step("one-shot guide frame");
        ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &display, &dark, 1), 1);
        // The star is found once the one-shot frame is in (detection waits for the camera meanwhile).
        ASSERT_TRUE(WaitUntil([&] { return cat->CcdAutoGuideDetectStar(&g, &display, 1) == 1 && g.Count > 10000; },
                                 10000));
        // The wait above also asks for a count over 10000, so by now g holds a clear detection,
        // and its place can be compared with where the star was put.
        EXPECT_NEAR(g.CoordX, 96.3, 1.0);
        // The measured count becomes the reference that guiding starts with, so this has to follow
        // detection and come before the start.
        g.RefCount = g.Count;

        dog.Step("guiding");
        ASSERT_EQ(cat->CcdAutoGuideStart(&g, &display, 1, &frameLock, nullptr), 1);
        ASSERT_TRUE(WaitUntil([&] { return cat->CcdIsInAutoGuide(1) == 1; }, 10000)) << "idle refresh sees guiding";
    }
    void EndGuiding()
    {
        ASSERT_EQ(cat->CcdAutoGuideEnd(1), 1);
        // The end is only requested by the call above. Both the mode and the running state have to
        // drop to 0 before the test may disconnect cameras or let go of the buffers.
        ASSERT_TRUE(WaitUntil(
            [&] { return cat->CcdIsInAutoGuideMode(1) == 0 && cat->CcdIsInAutoGuide(1) == 0; }, 10000));
        cat->CcdSetAGFlag(nullptr, 4, 1);
    }

    QTemporaryDir dir;
    CatSbigDriver driver;
    // These are members and not locals of StartGuiding because their addresses are handed to
    // guiding, which goes on after that function has returned.
    int status = 0;
    CCcdAutoGuide g;
    CVelImage display, dark;
    CCriticalSection frameLock;
};

TEST_F(CatGuideSbigTest, GuidingStartsAndStopsThroughTheFacade)
{
    Watchdog dog(std::chrono::seconds(60));
    // The pump moves the test clock on while the test waits; otherwise exposures and guide
    // intervals measured by that clock would not pass. The watchdog limits the whole test to 60
    // seconds.
    TestClockPump pump(kGuidePumpStepMs);
    StartGuiding(dog);
    CCcdAutoGuide result;
    // A null image asks for the numbers only, without a copy of the guide frame.
    EXPECT_EQ(cat->CcdGetAutoGuideResult(&result, nullptr, 1), 1);
    EXPECT_NEAR(result.RefX, 96.3, 1.5);
    dog.Step("ending guiding");
    EndGuiding();
    // Disconnected in the reverse order of connecting, as both cameras share one link.
    cat->CcdDisconnect(1);
    cat->CcdDisconnect(0);
}

TEST_F(CatGuideSbigTest, LaterShotsOfABatchWaitForGuidingToSettle)
{
    Watchdog dog(std::chrono::seconds(60));
    // The handler adds to events and the test reads them at the end; both take this lock.
    std::mutex mutex;
    std::vector<std::string> events;  // "frame" or a progress text, in arrival order
    owner.SetHandler([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        std::lock_guard<std::mutex> lock(mutex);
        // The text is copied into a string at once, since the handler has no claim on the pointer
        // after it returns.
        if (message == WM_STATUS_BAR_GAUGE && wParam == PROGRESS_MSG && lParam)
            events.emplace_back(reinterpret_cast<const char*>(lParam));
        if (message == WM_CAT_NEWIMAGE) {
            events.emplace_back("frame");
            // The message passes ownership of the shot to the window, so the handler has to delete
            // it.
            delete reinterpret_cast<CCatShot*>(lParam);
        }
        return 0;
    });
    TestClockPump pump(kGuidePumpStepMs);
    StartGuiding(dog);
    // The batch exposes on the active camera, the main one, while guiding goes on with the sub
    // camera.
    cat->CcdSetActive(0);

    CCatBatch batch;
    for (int i = 0; i < 2; ++i) {
        CCatShot shot;
        shot.m_Exposure.m_rcImage = CRect(0, 0, 64, 48);
        shot.m_Exposure.m_dExpTime = 0.5;
        batch.Add(&shot);
    }
    cat->CcdBatch(&batch);
    dog.Step("batch while guiding");
    ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 20000));

    std::lock_guard<std::mutex> lock(mutex);
    // Holds positions in events, so comparing two numbers compares arrival order. For example
    // "frame", waiting text, "frame" gives frames 0 and 2 and settles 1.
    std::vector<int> frames, settles;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "frame") frames.push_back(int(i));
        else if (events[i].find("ｵｰﾄｶﾞｲﾄﾞ再開準備中") != std::string::npos) settles.push_back(int(i));
    }
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_FALSE(settles.empty()) << "the second shot waits for guiding to settle";
    EXPECT_GT(settles.front(), frames[0]) << "the first shot does not wait";
    // Together with the check before it, this places all the waiting texts between the two frames,
    // and none after the second.
    EXPECT_LT(settles.back(), frames[1]);
    dog.Step("ending guiding");
    EndGuiding();
}

// The AO guide frame's dark is the mean of "AOGuide"/"AvrDark" dark frames: the background level of one
// frame, its read noise shrinking with the square root of their number.
TEST_F(CatGuideSbigTest, TheAOGuideFramesDarkIsTheMeanOfItsDarks)
{
    Watchdog dog(std::chrono::seconds(60));
    TestClockPump pump(kGuidePumpStepMs);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 1);
    // One frame should leave a spread of 15, three about 8.66 and six about 6.12.
    for (int frames : {1, 3, 6}) {
        dog.Step("darks");
        CRegistry::Write("AOGuide", "AvrDark", frames);
        g = SimTrackingGuideSettings();
        g.OutputLog = 0;
        g.ExpTime = 0.05;
        g.AOMode = 1;
        g.NeedDark = 1;
        ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);
        // Flag 18 points the controller at this local, and it is set from another thread. It is a
        // plain int, hence the atomic_ref for reading it while waiting.
        int word = 0;
        cat->CcdSetAGFlag(&word, 18, 1);
        CVelImage light, averaged;
        ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &light, &averaged, 1), 1);
        ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<int>(word).load() != 0; }, 30000));
        // word ends with this pass of the loop, so the controller has to drop its address first.
        cat->CcdSetAGFlag(nullptr, 18, 1);
        EXPECT_EQ(word, 1) << frames << " darks: the frame came";
        ASSERT_FALSE(averaged.IsEmpty()) << frames;
        ASSERT_EQ(averaged.GetWidth(), 192);
        double sum = 0, squares = 0;
        const int n = averaged.GetWidth() * averaged.GetHeight();
        for (int y = 0; y < averaged.GetHeight(); ++y)
            for (int x = 0; x < averaged.GetWidth(); ++x) {
                const double v = averaged.GetRowAdr(y, 0)[x];
                sum += v;
                squares += v * v;
            }
        // The spread is the root of the mean square less the squared mean, which needs one pass
        // over the pixels and no second one for the deviations.
        const double mean = sum / n, sigma = std::sqrt(squares / n - mean * mean);
        EXPECT_NEAR(mean, 100.0, 3.0) << frames << " darks: one frame's background";
        // A tolerance of 20 percent keeps the cases apart: six frames may give 4.90 to 7.35, so
        // the 8.66 of only three averaged frames would fail.
        EXPECT_NEAR(sigma, 15.0 / std::sqrt(frames), 0.2 * 15.0 / std::sqrt(frames)) << frames << " darks";
    }
    // Removes the setting written in the loop, so that later tests start from the default number
    // of darks.
    CRegistry::DeleteSection(CRegistry::keyProduct, "AOGuide");
    cat->CcdDisconnect(1);
    cat->CcdDisconnect(0);
}
