// The camera worker on real threads with the emulated camera.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "CamTestUtil.h"
#include "Fits.h"
#include "FwClock.h"
#include "SimStarSky.h"
#include "Tessel2Detect.h"
#include "VelImage.h"
#include "Watchdog.h"

namespace {

// Polls with a zero wait, so an event that is never set ends in false after ms instead of blocking
// the test.
bool Signalled(CEvent& e, int ms = 5000)
{
    return WaitUntil([&] { return e.Lock(0) == TRUE; }, ms);
}

// An emulated camera with a filter wheel whose busy state the test sets.
class WheelCamera : public CCcdEmulation {
public:
    // Atomic because the worker thread calls the overrides while the test thread reads and writes
    // these fields. 2 stands for a turning wheel, 1 for an idle one.
    std::atomic<int> busyState{2};
    std::atomic<int> slot{0};
    int SetFilterPosition(int s) override
    {
        slot = s;
        return 1;
    }
    int GetFilterPosition(short& state) override
    {
        state = static_cast<short>(busyState.load());
        return 1;
    }
};

class CcdCtrlTest : public ::testing::Test {
protected:
    // Runs before each test, so a worker created in the body finds the emulation already selected.
    void SetUp() override { UseEmulation(); }
};

// Runs one exposure to the end and transfers it into buffer; true when every step reported success.
bool ExposeAndTransfer(TestCcdCtrl& worker, double seconds, std::vector<WORD>& buffer,
                       int frameType = CCD_FRAME_LIGHT)
{
    CCcdExposure exp;
    exp.m_dExpTime = seconds;
    exp.m_nFrameType = frameType;
    // The settings are stored first; the start word below passes no record and works with the
    // stored one.
    if (!worker.Exposure(1, &exp, 1, nullptr)) return false;
    CEvent started, ended, transferred;
    if (!worker.Exposure(EXPOSURE_START, nullptr, 1, &started) || !Signalled(started)) return false;
    CCcdStatus status;
    // The exposure must be seen running before the clock moves, or the advance could fall before
    // its start and the end would never come.
    if (!worker.IsInExposure(&status, 1)) return false;
    // Moves the test clock, so 60 seconds pass without waiting. The caller must hold a TestClock.
    AfxAdvanceTestClock(static_cast<std::int64_t>(seconds * 1000));
    if (!WaitUntil([&] { return !worker.IsInExposure(&status, 1); })) return false;
    if (!worker.Exposure(EXPOSURE_END, nullptr, 1, &ended) || !Signalled(ended)) return false;
    CCcdImage image;
    // Geometry comes from the stored exposure settings, so it is asked for after they are set and
    // gives the size the buffer needs.
    if (!worker.Image(IMAGE_GEOMETRY, &image, 1, nullptr)) return false;
    buffer.assign(static_cast<size_t>(image.m_rcImage.Width()) * image.m_rcImage.Height(), 0);
    // The worker writes through this pointer from its own thread; the vector must not be resized
    // or destroyed until the transfer is over.
    image.m_pBuffer = buffer.data();
    if (!worker.Image(IMAGE_READ, &image, 1, &transferred) || !Signalled(transferred)) return false;
    int done = 0, total = 0;
    // The event alone doesn't mean that the last sample has arrived. Only an empty queue together
    // with no running read lets the caller use the buffer.
    return WaitUntil([&] { return worker.QueueSize() == 0 && !worker.IsInGetImage(done, total); });
}

}  // namespace

TEST_F(CcdCtrlTest, ConnectsOnlyWhatItSupports)
{
    Watchdog dog;
    struct Case {
        int type, port, result;
    };
    // The last row is the only accepted pair: the same type is refused on other ports, and a USB
    // port doesn't help an unknown type.
    const Case cases[] = {{CCD_TYPE_NIL, 2, 0}, {CCD_TYPE_NIL, CCD_PORT_PCI, 0}, {5, CCD_PORT_USB1, 0},
                          {CCD_TYPE_BITRAN_BT200, 4, 0}, {CCD_TYPE_NIL, CCD_PORT_USB4, 1}};
    for (const Case& c : cases) {
        TestCcdCtrl worker;
        CCcdConnection link;
        link.m_nMainType = c.type;
        link.m_nMainPort = c.port;
        EXPECT_EQ(worker.Connection(0, &link, 1), c.result) << c.type << "/" << c.port;
        EXPECT_EQ(worker.IsConnected(), c.result);
        // Also called after a refused connection, where disconnecting must do no harm.
        worker.Connection(1, &link, 1);
        EXPECT_EQ(worker.IsConnected(), 0);
    }
}

TEST_F(CcdCtrlTest, DescribesTheCameraAndChecksBinning)
{
    Watchdog dog;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    EXPECT_EQ(worker.GetCcdVender(), CCcdCtrl::VENDOR_NIL);
    CCcdCamera cam;
    ASSERT_TRUE(worker.Camera(0, &cam, 1));
    EXPECT_EQ(cam.m_nImageWidth, 768);
    EXPECT_EQ(cam.m_nColorType, 0);
    ASSERT_EQ(cam.m_Binning.size(), 2u);
    EXPECT_STREQ(cam.m_Binning[0].m_strLabel, "なし");
    EXPECT_STREQ(cam.m_Binning[1].m_strLabel, "2x2");
    EXPECT_STREQ(cam.m_strHeadLabel, "260015");
    EXPECT_EQ(cam.m_bNilInterface, 1);
    EXPECT_EQ(cam.m_bySupportedOs, 0x73);

    struct Case {
        int color, bx, by, accepted;
    };
    // The camera is monochrome with 1x1 and 2x2, so colour, unequal and 3x3 binning are refused.
    // The order matters: the 1x1 row stores 8 seconds, so the refused colour row with its 9
    // differs from what is stored. Straight after the first row, which also uses 9, the check
    // below would fail.
    const Case cases[] = {{0, 2, 2, 1}, {0, 1, 1, 1}, {1, 2, 2, 0}, {0, 3, 2, 0}, {0, 3, 3, 0}};
    for (const Case& c : cases) {
        CCcdExposure exp;
        exp.m_nColorMode = c.color;
        exp.m_nBinningX = c.bx;
        exp.m_nBinningY = c.by;
        exp.m_dExpTime = 7.0 + c.bx;
        EXPECT_EQ(worker.Exposure(1, &exp, 1, nullptr), c.accepted) << c.color << " " << c.bx << "x" << c.by;
        CCcdExposure stored;
        worker.Exposure(0, &stored, 1, nullptr);
        // A refused record must leave the stored one untouched, not half replaced.
        EXPECT_EQ(stored.m_dExpTime == exp.m_dExpTime, c.accepted == 1);
    }
    double lo = 0, hi = 0;
    ASSERT_TRUE(worker.GetExposureTimeRange(&lo, &hi, 1));
    EXPECT_DOUBLE_EQ(hi, 6500);
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, GeometryOfColourAndCentreReadOuts)
{
    Watchdog dog;
    CRegistry::Write("Ccd", "EmulationCamera", "BN-52C");  // a colour model of the camera list
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    // Put back right after connecting: the worker has taken its model by then, and the other tests
    // expect the monochrome camera under this shared setting.
    CRegistry::Write("Ccd", "EmulationCamera", "BN-51LN");
    CCcdCamera cam;
    ASSERT_TRUE(worker.Camera(0, &cam, 1));
    ASSERT_EQ(cam.m_Binning.size(), 3u);
    EXPECT_STREQ(cam.m_Binning[0].m_strLabel, "なし(ｶﾗｰ)");
    EXPECT_STREQ(cam.m_Binning[1].m_strLabel, "2x2(ｶﾗｰ)");
    // The third entry is the monochrome read-out that a colour camera offers besides its two
    // colour ones.
    EXPECT_EQ(cam.m_Binning[2].m_nColorMode, 0);
    struct Case {
        int color, bin;
        CRect rect;
        BYTE center;
        CRect expected;
        int binOut;
    };
    // Colour 2x2 is read unbinned, so its rectangle doubles, 10..110 to 20..220, and the binning
    // comes out as 1. Monochrome 2x2 stays in binned pixels: 1360 x 1024 becomes 680 x 512. An
    // empty rectangle means the full frame. Centre code 2 replaces the requested rectangle by 512
    // x 512 from the origin, and the unknown code 9 is ignored.
    const Case cases[] = {
        {1, 2, CRect(10, 20, 110, 220), 0, CRect(20, 40, 220, 440), 1},
        {0, 2, CRect(), 0, CRect(0, 0, 680, 512), 2},
        {1, 1, CRect(5, 5, 50, 50), 2, CRect(0, 0, 512, 512), 1},
        {1, 1, CRect(), 9, CRect(0, 0, 1360, 1024), 1},
    };
    for (const Case& c : cases) {
        CCcdExposure exp;
        exp.m_nColorMode = c.color;
        exp.m_nBinningX = exp.m_nBinningY = c.bin;
        exp.m_rcImage = c.rect;
        exp.m_byCenterRead = c.center;
        ASSERT_TRUE(worker.Exposure(1, &exp, 1, nullptr));
        CCcdImage image;
        ASSERT_TRUE(worker.Image(IMAGE_GEOMETRY, &image, 1, nullptr));
        EXPECT_EQ(image.m_rcImage, c.expected) << c.color << "/" << int(c.center);
        EXPECT_EQ(image.m_nBinningX, c.binOut);
        EXPECT_EQ(image.m_nColorMode, c.color);
    }
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, ExposesASeriesAndTransfers)
{
    Watchdog dog;
    TestClock clock;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    std::vector<int> rows;
    for (int i = 0; i < 3; ++i) {
        dog.Step("frame " + std::to_string(i));
        std::vector<WORD> frame;
        ASSERT_TRUE(ExposeAndTransfer(worker, 60.0, frame)) << "frame " << i;
        ASSERT_EQ(frame.size(), 768u * 512u);
        // All rows but one are at the background level of 256; the remaining row is the bright one
        // that BrightRow finds.
        EXPECT_EQ(std::count(frame.begin(), frame.end(), WORD(256)), 768 * 511);
        rows.push_back(BrightRow(frame, 768));
    }
    // The bright row moves by a multiple of 16 from frame to frame and wraps at 512: from row 500
    // to row 4 is 4 - 500 + 512 = 16. A row that stood still would pass as 0, so the next check
    // rules that out.
    EXPECT_EQ((rows[1] - rows[0] + 512) % 512 % 16, 0);
    EXPECT_NE(rows[1], rows[0]);
    CCcdExposure done;
    worker.Exposure(0, &done, 1, nullptr);
    EXPECT_DOUBLE_EQ(done.m_dActualExpTime, 60.0);
    EXPECT_DOUBLE_EQ(done.m_dTempStart, -5.2);
    EXPECT_DOUBLE_EQ(done.m_dTempEnd, -5.2);
    worker.Connection(1, nullptr, 1);
}

// The emulated camera is told each frame's kind by the controller: under a simulated mount a light shows
// the stars, a dark none, and a flat an evenly lit field without stars while the simulated sky's panel
// setting stays dark.
TEST_F(CcdCtrlTest, EmulatedCameraDrawsEachFrameKind)
{
    Watchdog dog;
    TestClock clock;
    const CSimSkyPointedAt pointed(83.8, -5.4, 800.0);  // the Orion nebula at 800 mm
    // A precondition: with the panel already lit, the flat case would not show that the frame kind
    // alone produces the even field.
    ASSERT_FALSE(SimSkyGetLook().flatPanel);
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    struct Case {
        const char* name;
        int type;
        bool stars;
    };
    // The second light follows the dark to show that the kind is set anew for each frame and
    // doesn't stick.
    for (const Case& c : {Case{"light", CCD_FRAME_LIGHT, true}, Case{"flat", CCD_FRAME_FLAT, false},
                          Case{"dark", CCD_FRAME_DARK, false}, Case{"light again", CCD_FRAME_LIGHT, true}}) {
        SCOPED_TRACE(c.name);
        dog.Step(c.name);
        std::vector<WORD> frame;
        ASSERT_TRUE(ExposeAndTransfer(worker, 2.0, frame, c.type));
        const int w = 768, h = static_cast<int>(frame.size()) / w;
        ASSERT_EQ(frame.size(), 768u * 512u);
        const std::vector<float> values(frame.begin(), frame.end());
        const size_t stars = Tessel2DetectStars(values, w, h, nullptr).size();
        if (c.stars) EXPECT_GE(stars, 5u);
        else EXPECT_EQ(stars, 0u);
        if (c.type == CCD_FRAME_FLAT) {
            const SimSkyLook look = SimSkyGetLook();
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            // The 2.0 is the exposure time passed to ExposeAndTransfer above; both must change
            // together.
            const double level = look.background + 2.0 * look.panelPerSecond;
            EXPECT_GT(*lo, level - 1000.0);
            EXPECT_LT(*hi, level + 1000.0) << "evenly lit";
        }
    }
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, FinishedExposureIsNeverReportedRunning)
{
    Watchdog dog;
    TestClock clock;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    CCcdExposure exp;
    exp.m_dExpTime = 10.0;
    ASSERT_TRUE(worker.Exposure(1, &exp, 1, nullptr));
    CEvent started;
    ASSERT_TRUE(worker.Exposure(EXPOSURE_START, nullptr, 1, &started));
    ASSERT_TRUE(Signalled(started));
    CCcdStatus status;
    EXPECT_EQ(worker.IsInExposure(&status, 1), 1);
    EXPECT_GT(status.m_dRemain, 0.0);
    AfxAdvanceTestClock(10000);
    // The clock has passed the end, but the worker may need another pass to notice, hence the
    // wait. From the first 0 on, the repeated calls must not fall back to 1, even though the end
    // word hasn't been sent yet.
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsInExposure(&status, 1); }));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(worker.IsInExposure(&status, 1), 0) << "call " << i;
    CEvent ended;
    ASSERT_TRUE(worker.Exposure(EXPOSURE_END, nullptr, 1, &ended));
    ASSERT_TRUE(Signalled(ended));
    ASSERT_TRUE(WaitUntil([&] { return worker.QueueSize() == 0; }));
    // Asked again once the end word is done, since handling that word must not revive the running
    // state either.
    EXPECT_EQ(worker.IsInExposure(&status, 1), 0);
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, AbortMidExposureKeepsTheTimeExposed)
{
    Watchdog dog;
    TestClock clock;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    CCcdExposure exp;
    exp.m_dExpTime = 10.0;
    ASSERT_TRUE(worker.Exposure(1, &exp, 1, nullptr));
    CEvent started, stopped;
    ASSERT_TRUE(worker.Exposure(EXPOSURE_START, nullptr, 1, &started));
    ASSERT_TRUE(Signalled(started));
    // Only after the start was signalled; time moved earlier would not count as exposed. 3.5 of
    // the 10 seconds pass, and the stop must store those, not the requested time.
    AfxAdvanceTestClock(3500);
    ASSERT_TRUE(worker.Exposure(EXPOSURE_STOP, nullptr, 1, &stopped));
    ASSERT_TRUE(Signalled(stopped));
    CCcdExposure after;
    worker.Exposure(0, &after, 1, nullptr);
    EXPECT_NEAR(after.m_dActualExpTime, 3.5, 1e-9);
    CCcdStatus status;
    EXPECT_EQ(worker.IsInExposure(&status, 1), 0);
    CEvent resumed;
    EXPECT_TRUE(worker.Exposure(EXPOSURE_ABORT_RESUME_AG, nullptr, 1, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return worker.QueueSize() == 0; }));
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, LosingTheCameraMidTransferFailsTheTransfer)
{
    Watchdog dog;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    // Runs the lambda on the worker's device. The cast holds because ConnectEmulation put an
    // emulated camera there.
    worker.WithDevice([](CCcdDevice* d) {
        static_cast<CCcdEmulation*>(d)->SimulateLinkLoss(10);
        return 0;
    });
    CCcdImage image;
    ASSERT_TRUE(worker.Image(IMAGE_GEOMETRY, &image, 1, nullptr));
    std::vector<WORD> buffer(static_cast<size_t>(image.m_rcImage.Width()) * image.m_rcImage.Height(), 7);
    image.m_pBuffer = buffer.data();
    CEvent started;
    ASSERT_TRUE(worker.Image(IMAGE_READ, &image, 1, &started));
    // The event is set although the link breaks, so it can't serve as a sign of success. The
    // failure shows in the lost connection and in the 4 that Read returns.
    ASSERT_TRUE(Signalled(started));
    int done = 0, total = 0;
    ASSERT_TRUE(WaitUntil([&] { return worker.QueueSize() == 0 && !worker.IsInGetImage(done, total); }));
    EXPECT_EQ(worker.IsConnected(), 0);
    CVelImage frame;
    EXPECT_EQ(worker.Read(&frame, nullptr, nullptr, nullptr, nullptr, 1), 4);
    // An image word without a buffer fails at once and the worker goes on serving words.
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, FilterTurnHoldsTheQueueAndAStuckWheelFails)
{
    Watchdog dog;
    TestClock clock;
    TestCcdCtrl worker;
    WheelCamera* wheel = nullptr;
    // The test keeps a raw pointer to the device handed to the worker, so it may use wheel only
    // while the worker is connected.
    worker.factory = [&](int, int) { return wheel = new WheelCamera(); };
    ASSERT_TRUE(ConnectEmulation(worker));
    CCcdFturret turn;
    turn.m_nSlot = 3;
    // In seconds: the queue is held for 10000 ms of the test clock, which the bounds on the held
    // time and the first advance below rely on.
    turn.m_nWait = 10;
    turn.m_nType = 5;
    ASSERT_TRUE(worker.Fturret(FTURRET_TURN, &turn, 1));
    ASSERT_TRUE(WaitUntil([&] { return wheel->slot == 3; }));
    EXPECT_TRUE(worker.IsInFturretMove());
    CEvent started;
    CCcdExposure exp;
    ASSERT_TRUE(worker.Exposure(1, &exp, 1, nullptr));
    ASSERT_TRUE(worker.Exposure(EXPOSURE_START, nullptr, 1, &started));
    // A real sleep while the test clock stands still. It gives the worker time for several passes,
    // so a start word that wrongly slips past the turn would be gone from the queue by the next
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(worker.QueueSize(), 1u);  // held until the wait has passed
    // The start waiting behind the turn tells its waiter until when the queue is held.
    const std::int64_t held = worker.QueueHeldUntil();
    EXPECT_GT(held, AfxTickCount64());
    EXPECT_LE(held, AfxTickCount64() + 10000);
    AfxAdvanceTestClock(10000);
    // The deadline alone frees the queue: the exposure starts although the wheel still reports
    // busy, and the watch on the wheel goes on separately.
    ASSERT_TRUE(Signalled(started));
    EXPECT_EQ(worker.QueueHeldUntil(), 0) << "nothing waits";
    EXPECT_TRUE(worker.IsInFturretMove());  // still busy after the deadline
    AfxAdvanceTestClock(CCcdCtrl::kWheelBusyLimitMs + 1);
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsInFturretMove(); }));
    CCcdFturret after;
    worker.Fturret(FTURRET_COPY, &after, 1);
    // Type 0 marks the turn that ran into the busy limit. After a turn that ends normally, the
    // type given in the request, 5, is still there.
    EXPECT_EQ(after.m_nType, 0);

    wheel->busyState = 1;  // a wheel that reports idle ends the watch at the deadline
    turn.m_nWait = 1;
    ASSERT_TRUE(worker.Fturret(FTURRET_TURN, &turn, 1));
    // The move must be seen before the clock advances; otherwise the wait below could succeed
    // before the turn had begun.
    ASSERT_TRUE(WaitUntil([&] { return worker.IsInFturretMove() == 1; }));
    AfxAdvanceTestClock(1000);
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsInFturretMove(); }));
    worker.Fturret(FTURRET_COPY, &after, 1);
    EXPECT_EQ(after.m_nType, 5);
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, CoolsWithTheSlowRamp)
{
    Watchdog dog;
    TestClock clock;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    CCcdCooling status;
    AfxAdvanceTestClock(1000);
    ASSERT_TRUE(WaitUntil([&] {
        worker.Cooling(0, &status, 1, nullptr);
        return status.m_dCcdTemp == -5.2;
    }));
    // 58 of 255 is 22.7 percent; adding 0.5 before the cut rounds it to 23.
    EXPECT_EQ(status.m_nCoolerPower, static_cast<int>(58 / 255.0 * 100 + 0.5));

    // Above the switch temperature the set point waits at the switch temperature.
    CCcdCooling request;
    request.m_bControl = 1;
    request.m_dTargetTemp = -20;
    request.m_dSwitchTemp = -10;
    CEvent set;
    ASSERT_TRUE(worker.Cooling(1, &request, 1, &set));
    ASSERT_TRUE(Signalled(set));
    EXPECT_DOUBLE_EQ(worker.RampSetPoint(0), -10.0);
    AfxAdvanceTestClock(60000);
    // Real time for the worker to act on the minute that has passed. Without it the unchanged set
    // point might only mean that no pass had run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_DOUBLE_EQ(worker.RampSetPoint(0), -10.0);

    // A fresh switch temperature ramps from the CCD temperature down by a degree a minute.
    request.m_dSwitchTemp = CCcdCooling().m_dSwitchTemp;
    ASSERT_TRUE(worker.Cooling(1, &request, 1, &set));
    ASSERT_TRUE(Signalled(set));
    EXPECT_DOUBLE_EQ(worker.RampSetPoint(0), -5.2);
    // From -5.2 fourteen steps lead to -19.2. The fifteenth would give -20.2 and is held at -20,
    // and the sixteenth shows that the set point stays there.
    for (int minute = 1; minute <= 16; ++minute) {
        const double before = worker.RampSetPoint(0);
        AfxAdvanceTestClock(60000);
        // The second condition ends the wait once the target is reached, since the set point then
        // no longer changes.
        ASSERT_TRUE(WaitUntil([&] { return worker.RampSetPoint(0) != before || before == -20.0; }));
        EXPECT_DOUBLE_EQ(worker.RampSetPoint(0), std::max(-20.0, before - 1.0)) << "minute " << minute;
    }
    // Asks the device itself, to show that the ramp's set point was passed on. 99.0 is returned
    // when control is off, a value that can't be taken for the target.
    const double target = worker.WithDevice([](CCcdDevice* d) {
        int on = 0;
        double t = 0;
        d->GetCooling(on, t, 1);
        return on ? t : 99.0;
    });
    EXPECT_DOUBLE_EQ(target, -20.0);
    worker.Connection(1, nullptr, 1);
}

TEST_F(CcdCtrlTest, WordsTheWorkerCannotServeAreRefusedOrKept)
{
    TestCcdCtrl worker;  // not connected: no thread, the test runs the passes
    // SetCmd queues the word without the check that Exposure makes, so the queue holds an exposure
    // word from before the calibration.
    EXPECT_TRUE(worker.SetCmd(CcdMakeWord(CCD_CMD_EXPOSURE, EXPOSURE_START, 1)));
    worker.SetCalibrating(1);
    EXPECT_FALSE(worker.Exposure(EXPOSURE_START, nullptr, 1, nullptr));  // refused: the caller is told
    EXPECT_TRUE(worker.AutoGuide(15, nullptr, nullptr, nullptr, nullptr, nullptr));
    // A refused guide request hands nothing over: the running calibration keeps its record.
    CCcdAutoGuide other, kept;
    // 9.5 marks the refused record; if it had been handed over, the copy taken with 17 would show
    // it instead of 0.
    other.ExpTime = 9.5;
    EXPECT_FALSE(worker.AutoGuide(4, &other, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(worker.AutoGuide(17, &kept, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(kept.ExpTime, 0.0);
    // The early exposure word and the guide word 15. The refused requests and the copy add
    // nothing.
    EXPECT_EQ(worker.QueueSize(), 2u);
    // One pass serves the guide word although the exposure word is ahead of it: a word that has to
    // wait must not block those a calibration needs.
    worker.DoCommand();
    EXPECT_EQ(worker.QueueSize(), 1u);  // the earlier exposure word waits for the calibration's end
    worker.SetCalibrating(0);
    worker.DoCommand();
    EXPECT_EQ(worker.QueueSize(), 0u);

    // Words that nothing handles must be taken off the queue with result 0; one left at the head
    // would hold up everything behind it.
    for (unsigned short bad : {0x0700, 0x0900}) {
        EXPECT_TRUE(worker.SetCmd(bad));
        EXPECT_EQ(worker.DoCommand(), 0) << bad;
        EXPECT_EQ(worker.QueueSize(), 0u);
    }
}

TEST_F(CcdCtrlTest, RequestsFromSeveralThreadsWhileExposing)
{
    Watchdog dog;
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));
    CCcdExposure exp;
    // Very short and on the real clock, so that starts, ends and reads from different threads keep
    // overlapping.
    exp.m_dExpTime = 0.001;
    ASSERT_TRUE(worker.Exposure(1, &exp, 1, nullptr));
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // must outlive the threads. No ASSERT may come before the joins: its early return would
        // destroy running threads, which ends the whole program.
        callers.emplace_back([&, t] {
            CCcdStatus status;
            CCcdCooling cooling;
            CCcdCamera camera;
            CCcdExposure copy;
            int done = 0, total = 0;
            while (!stop) {
                switch (t) {
                case 0:
                    worker.Exposure(EXPOSURE_START, nullptr, 1, nullptr);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    break;
                case 1: worker.IsInExposure(&status, 1), worker.Status(0, &status, 1); break;
                case 2: worker.Cooling(0, &cooling, 1, nullptr), worker.Camera(0, &camera, 1); break;
                default: worker.IsInGetImage(done, total), worker.Exposure(0, &copy, 1, nullptr); break;
                }
            }
        });
    }
    std::vector<WORD> buffer(768 * 512);
    CCcdImage image;
    image.m_pBuffer = buffer.data();
    for (int i = 0; i < 20; ++i) {
        // Results are ignored here and in the callers, as a refusal is a valid answer when
        // requests collide. The test asks only that the worker neither hangs nor drops the camera.
        worker.Image(IMAGE_READ, &image, 1, nullptr);
        worker.Exposure(EXPOSURE_END, nullptr, 1, nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (auto& c : callers) c.join();
    // After the joins nobody adds words, so the queue must run dry. This wait also keeps buffer
    // alive until the queued reads are off the queue.
    ASSERT_TRUE(WaitUntil([&] { return worker.QueueSize() == 0; }));
    EXPECT_EQ(worker.IsConnected(), 1);
    worker.Connection(1, nullptr, 1);
}
