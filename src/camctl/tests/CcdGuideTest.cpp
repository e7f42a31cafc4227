// Guiding on the simulated SBIG sky: relay calibration recovers the mount's rates and backlash, relay
// and AO guiding hold a drifting star, guiding pauses around an exposure, a star that leaves the field is
// reported lost, and the guide logs have their names and line formats.
//
// Time is the test clock, moved forward by the worker's passes and its own short waits, so minutes of
// guiding take a second or two.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GuideFixtures.h"
#include "CamTestUtil.h"
#include "FwClock.h"
#include "GuideCalibration.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SbigSimulator.h"
#include "VelImage.h"
#include "Watchdog.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Simulated time moves with the worker: every idle pass advances the test clock, so a slow machine or a
// sanitizer build sees the same sky per guide cycle as a fast one.
class GuideWorker : public TestCcdCtrl {
public:
    ~GuideWorker() override { End(); }
    int OnIdle() override
    {
        const int result = TestCcdCtrl::OnIdle();
        AfxAdvanceTestClock(kPassMs);
        return result;
    }
    static constexpr int kPassMs = 20;
};

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = all.str(), line;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Generous limits: a sanitizer build runs the simulated minutes many times slower.
constexpr int kLongMs = 240000;

// The status integers the worker writes are read under its lock, as the dialogs' timers do.
int Locked(CCcdCtrl& worker, int& value, int set = -99)
{
    CCcdWorkerLock lock(&worker);
    if (set != -99) value = set;
    return value;
}

const char* const kNum = "-?[0-9]+\\.[0-9]{6}";

// The guide windows' frame lock, counting how often it was taken.
class CountingLock : public CCriticalSection {
public:
    BOOL Lock(DWORD timeoutMs = INFINITE) override
    {
        ++taken;
        return CCriticalSection::Lock(timeoutMs);
    }
    std::atomic<int> taken{0};
};

class CcdGuideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 2023-12-31 23:30 UTC, already 1 January in the local zone (UTC+9).
        AfxSetTestClock(1704065400.0, 9 * 60);
        m_previous = SbigInstallDriver(&sim);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text.GetString());
            return IDOK;
        });
        CRegistry::Write("AutoGuide", "ThreadInterval", 1);
        CRegistry::Write("AutoGuide", "UsePseudoStar", 0);
        CRegistry::Write("Ccd", "SbigST7Chip", 2);
        folder = (dir.path() + "/").toStdString();
        CRegistry::Write("AutoGuide", "LogPath", folder.c_str());
        camera = sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
        sim.WithCamera(camera, [](CSbigSimCamera& c) {
            c.Sky().m_dNoise = 15.0;
            c.Sky().Place(96.3, 82.6);
        });
    }
    void TearDown() override
    {
        fw::DrainUiInbox();
        AfxSetMessageBoxResponder({});
        SbigInstallDriver(m_previous);
        AfxClearTestClock();
    }

    void Connect(GuideWorker& worker)
    {
        CCcdConnection link;
        link.m_nMainType = CCD_TYPE_SBIG;
        link.m_nMainPort = CCD_PORT_USB1;
        ASSERT_EQ(worker.Connection(0, &link, 1), 1);
        worker.SetAGInterval(1.0);
        worker.SetAGFlag(&status, 4);
    }

    // Guide settings of a 0.2 s guide exposure on the whole tracking chip.
    CCcdAutoGuide Settings() { return SimTrackingGuideSettings(); }

    // A one-shot frame and the star found in it; the record then holds the star.
    void FindStar(GuideWorker& worker, CCcdAutoGuide& g)
    {
        ASSERT_EQ(worker.AutoGuide(14, &g, nullptr, nullptr, nullptr, nullptr), 1);
        int shot = 0;
        worker.SetAGFlag(&shot, 18);
        frameLock.taken = 0;
        ASSERT_EQ(worker.AutoGuide(18, &g, &display, &dark, &frameLock, nullptr), 1);
        ASSERT_TRUE(WaitUntil([&] { return Locked(worker, shot) == 1; }, kLongMs)) << "one-shot frame";
        // The window may draw the guide image meanwhile: the frame that fills it holds the lock it came with.
        EXPECT_GT(frameLock.taken, 0);
        worker.SetAGFlag(nullptr, 18);
        ASSERT_EQ(worker.AutoGuide(13, &g, &display, nullptr, nullptr, nullptr), 1);
        g.RefCount = g.Count;
        ASSERT_GT(g.Count, 10000.0);
        EXPECT_NEAR(g.CoordX, 96.3, 1.0);
        EXPECT_NEAR(g.CoordY, 82.6, 1.0);
    }

    // Guiding started on the star FindStar finds, through its first guide cycle.
    void GuideOnFoundStar(GuideWorker& worker, CCcdAutoGuide& g)
    {
        ASSERT_NO_FATAL_FAILURE(FindStar(worker, g));
        ASSERT_EQ(worker.AutoGuide(4, &g, &display, &dark, &frameLock, nullptr), 1);
        ASSERT_TRUE(WaitUntil([&] { return Locked(worker, status) == 1; }, kLongMs)) << "first guide cycle";
    }

    CCcdAutoGuide Fetch(GuideWorker& worker)
    {
        CCcdAutoGuide g;
        worker.AutoGuide(17, &g, nullptr, nullptr, nullptr, nullptr);
        return g;
    }

    double StarX()
    {
        double x = 0;
        sim.WithCamera(camera, [&](CSbigSimCamera& c) { x = c.Sky().StarX(); });
        return x;
    }
    double StarY()
    {
        double y = 0;
        sim.WithCamera(camera, [&](CSbigSimCamera& c) { y = c.Sky().StarY(); });
        return y;
    }

    QTemporaryDir dir;
    std::string folder;
    CSbigSimulator sim;
    int camera = -1;
    std::vector<std::string> boxes;
    int status = 0;
    CVelImage display, dark;
    CountingLock frameLock;

private:
    CSbigDriverBackend* m_previous = nullptr;
};

TEST_F(CcdGuideTest, CalibrationRecoversRatesBacklashAndDirection)
{
    struct Case {
        const char* name;
        bool swap, reverseX;
        int backlashComp;
        BYTE direction;
    };
    const Case cases[] = {
        {"straight, backlash series", false, false, 1, 0},
        {"turned and RA reversed, four pulses", true, true, 0, CRelayDirection::SWAP_AXES | CRelayDirection::REVERSE_RA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watchdog dog(std::chrono::seconds(600));
        sim.WithCamera(camera, [&](CSbigSimCamera& cam) {
            CSbigSky& s = cam.Sky();
            s.Place(96.3, 82.6);
            s.m_dRate[0] = 3.0, s.m_dRate[1] = 2.5, s.m_dRate[2] = 2.0, s.m_dRate[3] = 2.2;
            s.m_dBacklashSec[0] = c.backlashComp ? 1.0 : 0.0;
            s.m_dBacklashSec[1] = c.backlashComp ? 0.5 : 0.0;
            s.m_bSwapAxes = c.swap;
            s.m_bReverseX = c.reverseX;
        });
        GuideWorker worker;
        Connect(worker);
        CCcdAutoGuide g = Settings();
        g.BacklashComp = c.backlashComp;
        g.TCalibX = g.TCalibY = c.backlashComp ? 5.0 : 2.0;
        FindStar(worker, g);
        dog.Step("calibrating");
        ASSERT_EQ(worker.AutoGuide(0, &g, nullptr, &dark, nullptr, nullptr), 1);
        ASSERT_TRUE(WaitUntil([&] { return Fetch(worker).CalibState == 2; }, kLongMs));
        const CCcdAutoGuide r = Fetch(worker);
        EXPECT_EQ(r.CameraDirection, c.direction);
        EXPECT_EQ(r.CalibResult, 0);
        // The X relays (RA) drive 3.0 / 2.5 px/s, the Y relays (DEC) 2.0 / 2.2.
        EXPECT_NEAR(r.PpsRAplus, 3.0, 0.1);
        EXPECT_NEAR(r.PpsRAminus, 2.5, 0.1);
        EXPECT_NEAR(r.PpsDECplus, 2.0, 0.1);
        EXPECT_NEAR(r.PpsDECminus, 2.2, 0.1);
        const double bx = c.backlashComp ? 1.0 : 0.0, by = c.backlashComp ? 0.5 : 0.0;
        EXPECT_NEAR(r.BacklashRAplus, bx, 0.1);
        EXPECT_NEAR(r.BacklashRAminus, bx, 0.1);
        EXPECT_NEAR(r.BacklashDECplus, by, 0.1);
        EXPECT_NEAR(r.BacklashDECminus, by, 0.1);
        // The calibrated position is where the star is.
        EXPECT_NEAR(r.CoordX, StarX(), 0.5);
        EXPECT_NEAR(r.CoordY, StarY(), 0.5);
        ASSERT_EQ(worker.AutoGuide(15, &g, nullptr, nullptr, nullptr, nullptr), 1);
        worker.Connection(1, nullptr, 1);
    }
    // Each run kept its own log and frames.
    const QStringList logs = QDir(dir.path()).entryList({"calib*.txt"});
    EXPECT_EQ(logs, QStringList({"calib20231231_00.txt", "calib20231231_01.txt"}));
    EXPECT_FALSE(QDir(dir.path()).entryList({"calib20231231_00_000.fts"}).isEmpty());
    EXPECT_FALSE(QDir(dir.path()).entryList({"calib20231231_01_000.fts"}).isEmpty());
    const auto lines = Lines(folder + "calib20231231_00.txt");
    ASSERT_GT(lines.size(), 10u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("Initial Position  = \\(") + kNum + "," + kNum +
                                                      "\\), Count = " + kNum)))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string("Relay ON RA\\+, ") + kNum))) << lines[1];
}

TEST_F(CcdGuideTest, CalibrationThatLosesItsFrameFailsInsteadOfMeasuring)
{
    Watchdog dog(std::chrono::seconds(600));
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    g.OutputLog = 0;
    g.TCalibX = g.TCalibY = 2.0;
    FindStar(worker, g);
    const CCcdAutoGuide before = Fetch(worker);
    // Guide exposures never finish from now on: no frame, no measurement.
    sim.SetNeverFinish(true);
    ASSERT_EQ(worker.AutoGuide(0, &g, nullptr, &dark, nullptr, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return Fetch(worker).CalibState == 2; }, kLongMs));
    const CCcdAutoGuide r = Fetch(worker);
    EXPECT_EQ(r.CalibResult, 1);
    EXPECT_EQ(r.PpsRAplus, before.PpsRAplus);
    EXPECT_EQ(r.CameraDirection, 0) << "no move was done";
    sim.SetNeverFinish(false);
    worker.AutoGuide(15, &g, nullptr, nullptr, nullptr, nullptr);
}

// An abort asked for after the start request but before the worker takes the start up still stops the
// calibration before its first move; a stale abort from before the request does not.
TEST_F(CcdGuideTest, AbortRequestedBeforeTheCalibrationStartsIsKept)
{
    struct Case {
        const char* name;
        int start;        // the relay or the AO calibration request
        bool abortAfter;  // an abort follows the request too, not only precedes it
        int result, moves;
    };
    const Case cases[] = {
        {"relay", 0, true, CGuideCalibration::CALIB_ABORTED, 0},
        {"AO", 24, true, CGuideCalibration::CALIB_ABORTED, 0},
        {"AO, stale abort only", 24, false, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watchdog dog(std::chrono::seconds(600));
        GuideWorker worker;
        Connect(worker);
        CCcdCamera description;
        description.m_bAO = 1;
        ASSERT_EQ(worker.Camera(2, &description, 0), 1);
        CCcdAutoGuide g = Settings();
        g.OutputLog = 0;
        g.ExpTime = 0.05;
        g.CalibTilt = 50;
        g.Range = 8;
        g.TCalibX = g.TCalibY = 2.0;
        FindStar(worker, g);
        sim.ClearCalls();
        g.CalibState = 0;  // the worker's end of the calibration is what is waited for
        {
            // The worker cannot take the start up while the lock is held.
            CCcdWorkerLock hold(&worker);
            ASSERT_EQ(worker.AutoGuide(20, nullptr, nullptr, nullptr, nullptr, nullptr), 1) << "stale abort";
            ASSERT_EQ(worker.AutoGuide(c.start, &g, nullptr, &dark, nullptr, nullptr), 1);
            if (c.abortAfter) {
                ASSERT_EQ(worker.AutoGuide(20, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return Fetch(worker).CalibState == 2 && worker.QueueSize() == 0; }, kLongMs));
        const CCcdAutoGuide r = Fetch(worker);
        EXPECT_EQ(static_cast<int>(r.CalibResult), c.result);
        EXPECT_EQ(sim.CountCalls(CC_ACTIVATE_RELAY) + sim.CountCalls(CC_AO_TIP_TILT), c.moves)
            << "relay pulses and mirror tilts";
        worker.AutoGuide(15, &g, nullptr, nullptr, nullptr, nullptr);
        worker.Connection(1, nullptr, 1);
    }
}

// Settings of a mount calibrated to the simulated drive rates.
void Calibrated(CCcdAutoGuide& g)
{
    g.PpsRAplus = g.PpsRAminus = g.PpsDECplus = g.PpsDECminus = 3.0;
}

// The window reads and clears the status word under the frame lock: while it holds the lock no write of
// the worker comes in between, and the writes it waited for arrive afterwards.
TEST_F(CcdGuideTest, StatusWordIsWrittenOnlyUnderTheFrameLock)
{
    Watchdog dog(std::chrono::seconds(300));
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    g.OutputLog = 0;
    Calibrated(g);
    ASSERT_NO_FATAL_FAILURE(GuideOnFoundStar(worker, g));
    int seen = 0;
    for (int i = 0; i < 4000 && seen < 3; ++i) {
        frameLock.Lock();
        if (status != 0) ++seen;
        status = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int during = status;
        frameLock.Unlock();
        ASSERT_EQ(during, 0) << "a status written while the window held the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(seen, 3) << "the worker's writes arrive between the holds";
    ASSERT_EQ(worker.AutoGuide(6, &g, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.IsInAutoGuideMode() == 0; }));
}

TEST_F(CcdGuideTest, RelayGuidingHoldsADriftingStarAndLogsEveryFrame)
{
    Watchdog dog(std::chrono::seconds(600));
    sim.WithCamera(camera, [](CSbigSimCamera& c) {
        CSbigSky& s = c.Sky();
        s.m_dDriftX = 0.15, s.m_dDriftY = -0.1;
        s.m_dPeriodicX = 1.0, s.m_dPeriodSec = 60.0;
    });
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    Calibrated(g);
    FindStar(worker, g);
    ASSERT_EQ(worker.AutoGuide(4, &g, &display, &dark, &frameLock, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.IsGuiding() == 1; }));
    const std::int64_t start = AfxTickCount64();
    dog.Step("guiding");
    ASSERT_TRUE(WaitUntil([&] { return AfxTickCount64() - start > 45000; }, kLongMs));
    const CCcdAutoGuide r = Fetch(worker);
    EXPECT_EQ(worker.IsGuiding(), 1);
    // Unguided the star would have drifted 7 px; guided it stays by its reference.
    EXPECT_NEAR(StarX(), r.RefX, 0.6);
    EXPECT_NEAR(StarY(), r.RefY, 0.6);
    EXPECT_NE(Locked(worker, status), -1);
    ASSERT_EQ(worker.AutoGuide(6, &g, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.IsInAutoGuideMode() == 0; }));

    const auto lines = Lines(folder + "ag20231231_00.txt");
    ASSERT_GT(lines.size(), 15u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("Xinit = ") + kNum + ", Yinit = " + kNum +
                                                      ", Count = " + kNum)))
        << lines[0];
    EXPECT_EQ(lines[1], "X,Y,NewCount,dX,dY,TX,TY,COMP,TRAplus,TRAminus,TDECplus,TDECminus");
    const std::string n = std::string(", ") + kNum;
    const std::regex frame(std::string(kNum) + n + n + n + n + n + n + "(, COMPED" + n + n + n + n + ")?");
    int comped = 0;
    double sum = 0;
    for (size_t i = 2; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], frame)) << lines[i];
        if (lines[i].find("COMPED") != std::string::npos) ++comped;
        if (i > lines.size() / 2) sum += std::pow(std::stod(lines[i].substr(lines[i].find(',', lines[i].find(',', lines[i].find(',') + 1) + 1) + 1)), 2);
    }
    EXPECT_GT(comped, 5);
    EXPECT_LT(std::sqrt(sum / (lines.size() / 2)), 0.5) << "RMS of dX over the second half";
}

TEST_F(CcdGuideTest, GuidingPausesForAnExposureAndResumes)
{
    Watchdog dog(std::chrono::seconds(600));
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    Calibrated(g);
    g.OutputLog = 0;
    ASSERT_NO_FATAL_FAILURE(GuideOnFoundStar(worker, g));

    CCcdExposure shot;
    shot.m_dExpTime = 3.0;
    ASSERT_EQ(worker.Exposure(1, &shot, 1, nullptr), 1);
    CEvent started;
    ASSERT_EQ(worker.Exposure(EXPOSURE_START, nullptr, 1, &started), 1);
    ASSERT_TRUE(WaitUntil([&] { return started.Lock(0) != 0; }, kLongMs));
    EXPECT_EQ(worker.IsGuiding(), 1) << "a light frame resumes guiding once it started";
    CCcdStatus st;
    ASSERT_TRUE(WaitUntil([&] { return worker.IsInExposure(&st, 1) == 0; }, kLongMs));
    CEvent ended;
    ASSERT_EQ(worker.Exposure(EXPOSURE_END, nullptr, 1, &ended), 1);
    ASSERT_TRUE(WaitUntil([&] { return ended.Lock(0) != 0; }, kLongMs));
    EXPECT_EQ(worker.IsGuiding(), 0) << "suspended for the transfer";
    std::vector<WORD> buffer(765 * 510);
    CCcdImage image;
    image.m_pBuffer = buffer.data();
    CEvent read;
    ASSERT_EQ(worker.Image(0, &image, 1, &read), 1);
    ASSERT_TRUE(WaitUntil([&] { return read.Lock(0) != 0 && worker.QueueSize() == 0; }, kLongMs));
    ASSERT_EQ(worker.Exposure(EXPOSURE_RESUME_AG, nullptr, 1, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.IsGuiding() == 1; }, kLongMs));
    Locked(worker, status, 0);
    ASSERT_TRUE(WaitUntil([&] { return Locked(worker, status) == 1; }, kLongMs)) << "guiding goes on after the exposure";

    // Pause and resume by request; a second pause or resume changes nothing.
    ASSERT_EQ(worker.AutoGuide(5, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.IsGuiding() == 0 && worker.QueueSize() == 0; }));
    ASSERT_EQ(worker.AutoGuide(9, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.IsGuiding() == 1; }));
    Locked(worker, status, 0);
    ASSERT_TRUE(WaitUntil([&] { return Locked(worker, status) == 1; }, kLongMs));
    worker.AutoGuide(6, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(CcdGuideTest, DisconnectingWhileGuidingEndsTheLoopBeforeItsImagesGo)
{
    Watchdog dog(std::chrono::seconds(600));
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    Calibrated(g);
    g.OutputLog = 0;
    ASSERT_NO_FATAL_FAILURE(GuideOnFoundStar(worker, g));
    // Guide cycles follow each other without a pause: the disconnection comes in the middle of one.
    EXPECT_EQ(worker.Connection(1, nullptr, 1), 1);
    EXPECT_EQ(worker.IsConnected(), 0);
}

TEST_F(CcdGuideTest, StarDetectionSearchesTheImageItIsGiven)
{
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    ASSERT_EQ(worker.AutoGuide(14, &g, nullptr, nullptr, nullptr, nullptr), 1);
    // No guide frame was ever taken: the worker holds no guide image of its own.
    CVelImage picked(-32, 40, 30, 1, 1.0, 0.0, 0, nullptr, nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) picked.SetPixelGrayRaw(x, y, 100.0f, 0);
    picked.SetPixelGrayRaw(27, 11, 30000.0f, 0);
    CCcdAutoGuide found;
    ASSERT_EQ(worker.AutoGuide(13, &found, &picked, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(found.CoordX, 27.0);
    EXPECT_EQ(found.CoordY, 11.0);
    EXPECT_EQ(found.Count, 30000.0);
    // The worker keeps what it found.
    const CCcdAutoGuide kept = Fetch(worker);
    EXPECT_EQ(kept.CoordX, 27.0);
    EXPECT_EQ(kept.CoordY, 11.0);
}

TEST_F(CcdGuideTest, AStarThatLeavesTheFieldIsReportedLost)
{
    Watchdog dog(std::chrono::seconds(600));
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    Calibrated(g);
    ASSERT_NO_FATAL_FAILURE(GuideOnFoundStar(worker, g));
    std::vector<int> seen;
    sim.WithCamera(camera, [](CSbigSimCamera& c) { c.Sky().Place(-500.0, -500.0); });
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int now = Locked(worker, status);
            if (now != 0 && (seen.empty() || seen.back() != now)) seen.push_back(now);
            return now == -1;
        },
        20000));
    EXPECT_EQ(worker.IsGuiding(), 0);
    EXPECT_EQ(worker.IsInAutoGuideMode(), 1) << "paused, not ended";
    const auto lines = Lines(folder + "ag20231231_00.txt");
    // The lost frames are logged with position and level only.
    const std::regex lost(std::string(kNum) + ", " + kNum + ", " + kNum);
    int lostLines = 0;
    for (const auto& l : lines) lostLines += std::regex_match(l, lost) ? 1 : 0;
    EXPECT_GE(lostLines, 1);
    worker.AutoGuide(6, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(CcdGuideTest, LogsOfEarlierRunsAndWorkersAreKeptAndARefusedStartClosesItsLog)
{
    Watchdog dog(std::chrono::seconds(600));
    for (int run = 0; run < 2; ++run) {
        GuideWorker worker;
        Connect(worker);
        CCcdAutoGuide g = Settings();
        Calibrated(g);
        ASSERT_EQ(worker.AutoGuide(4, &g, &display, &dark, &frameLock, nullptr), 1);
        ASSERT_TRUE(WaitUntil([&] { return worker.IsGuiding() == 1; }));
        ASSERT_EQ(worker.AutoGuide(6, &g, nullptr, nullptr, nullptr, nullptr), 1);
        ASSERT_TRUE(WaitUntil([&] { return worker.IsInAutoGuideMode() == 0; }));
        worker.Connection(1, nullptr, 1);
    }
    // The date is the UTC date; a new worker does not replace the first one's file.
    EXPECT_EQ(QDir(dir.path()).entryList({"ag*.txt"}), QStringList({"ag20231231_00.txt", "ag20231231_01.txt"}));

    // A folder that cannot take the log: the start is refused with a message and guiding stays off.
    CRegistry::Write("AutoGuide", "LogPath", (folder + "missing/").c_str());
    GuideWorker worker;
    Connect(worker);
    CCcdAutoGuide g = Settings();
    EXPECT_EQ(worker.AutoGuide(4, &g, &display, &dark, &frameLock, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return worker.QueueSize() == 0 && !boxes.empty(); }));
    // The box is posted from inside the refused start, so the worker may still be clearing the flags.
    EXPECT_TRUE(WaitUntil([&] { return worker.IsGuiding() == 0 && worker.IsInAutoGuideMode() == 0; }));
    EXPECT_NE(boxes.back().find("ｵｰﾄｶﾞｲﾄﾞﾛｸﾞﾌｧｲﾙを開けません"), std::string::npos);
}

TEST_F(CcdGuideTest, AOCalibrationAndAOGuidingHoldTheStarWithTheMirror)
{
    Watchdog dog(std::chrono::seconds(600));
    GuideWorker worker;
    Connect(worker);
    CCcdCamera description;
    description.m_bAO = 1;
    ASSERT_EQ(worker.Camera(2, &description, 0), 1);
    CCcdAutoGuide g = Settings();
    g.ExpTime = 0.05;
    g.CalibTilt = 50;
    g.Range = 8;
    FindStar(worker, g);
    ASSERT_EQ(worker.AutoGuide(24, &g, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(WaitUntil([&] { return Fetch(worker).CalibState == 2 && worker.QueueSize() == 0; }, kLongMs));
    CCcdAutoGuide r = Fetch(worker);
    // A tilt of 2047 units moves the simulated star 20.47 px.
    EXPECT_NEAR(r.AOPoint[0][0], 20.47, 0.5);
    EXPECT_NEAR(r.AOPoint[1][0], -20.47, 0.5);
    EXPECT_NEAR(r.AOPoint[2][1], 20.47, 0.5);
    EXPECT_NEAR(r.AOPoint[3][1], -20.47, 0.5);
    EXPECT_NEAR(r.AOPoint[0][1], 0.0, 0.5);
    EXPECT_EQ(r.CalibSteps, 8);
    EXPECT_EQ(QDir(dir.path()).entryList({"aocalib20231231_00*"}).size(), 9) << "the log and eight frames";

    sim.WithCamera(camera, [](CSbigSimCamera& c) { c.Sky().m_dDriftX = 0.2; });
    r.AOMode = 1;
    r.Aggressiveness = 0.7;
    r.RelayThreshold = 50;
    r.SlewRate = 100;
    r.FocalLength = 1000;
    r.TrackBox = 1;
    const int x = static_cast<int>(r.CoordX + 0.5), y = static_cast<int>(r.CoordY + 0.5);
    r.ReadRect = CRect(x - 8, y - 8, x + 8, y + 8);
    Calibrated(r);
    ASSERT_EQ(worker.AutoGuide(4, &r, &display, &dark, &frameLock, nullptr), 1);
    const std::int64_t start = AfxTickCount64();
    dog.Step("AO guiding");
    ASSERT_TRUE(WaitUntil([&] { return AfxTickCount64() - start > 20000; }, kLongMs));
    const CCcdAutoGuide now = Fetch(worker);
    EXPECT_EQ(worker.IsGuiding(), 1);
    EXPECT_GT(now.AOStepCount, 20);
    EXPECT_GT(now.AORate, 0.0);
    // 4 px of drift towards +X taken up by the mirror, which moves the star towards -X.
    EXPECT_LT(now.TiltX, 2048 - 100);
    EXPECT_NEAR(StarX(), now.RefX, 0.6);
    worker.AutoGuide(6, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
