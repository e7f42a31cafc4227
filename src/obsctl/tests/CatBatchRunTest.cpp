// Batch and sequence runs on the emulated camera and the simulated mount, with the test clock moved on by
// a pump thread: shots in order, the goto and its settle wait, a failed goto, a sequence that waits for
// its start time, aborts of one batch and of the whole sequence, the plate-solved correction of the
// pointing, and the file sizes of plans.
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CatGscWriter.h"
#include "CatTestSupport.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "Sound.h"
#include "SyntheticSky.h"
#include "TelCtrl.h"
#include "TelSimMount.h"
#include "TestClockPump.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// 2024-01-01 01:59:50 in the site's zone (UTC+9).
constexpr double kStartUnix = 1704041990.0;

// The test clock's pace for these runs: twenty times real time, so a camera request's ten-second time-out
// still leaves the camera thread half a second of real time on a loaded machine.
constexpr int kPumpStepMs = 4;

// A chart under which every position stands 45 degrees high, or below the horizon when told.
class BatchSky : public CCorVelEx {
public:
    CString Doit(const char* command) override
    {
        const std::string text(command ? command : "");
        if (text.find(".Position.Altitude") != std::string::npos) return below ? "-10.0" : "45.0";
        return CString();
    }
    std::atomic<bool> below{false};
};

// What the owner saw of one delivered frame (the receiver deletes the shot).
struct BatchFrame {
    double seconds = 0.0;
    CTime start;
    int telescope = 0;
    double raDeg = 0.0, decDeg = 0.0;
};

// The controller with the exposure step open to the tests, and the plate-solving test frame replaced by a
// synthetic sky field when the test gives one.
class CBatchCat : public CTestCat {
public:
    explicit CBatchCat(CWnd* owner) : CTestCat(owner) {}
    // The worker stops before this class goes: it calls the override below.
    ~CBatchCat() override { End(); }

    using CCat::m_nBatchStep;
    using CCat::m_nExposeStep;

    // Counts the worker's finished passes.
    int DoCommand() override
    {
        const int result = CTestCat::DoCommand();
        ++passes;
        return result;
    }
    std::atomic<int> passes{0};

    std::atomic<bool> drawField{false};
    synth::Field field;
    std::vector<synth::SkyStar> stars;
    std::atomic<int> testFrames{0};

protected:
    void OnAutoMatchFrameRead(CVelImage* image) override
    {
        ++testFrames;
        if (!drawField) return;
        synth::Field f = field;
        f.width = image->GetWidth();
        f.height = image->GetHeight();
        double widthDeg = 0.0, heightDeg = 0.0;
        CcdGetChipAngle(0, &widthDeg, &heightDeg);
        f.scale = f.width / widthDeg;
        const synth::Image drawn = synth::Render(f, stars);
        for (int y = 0; y < f.height; ++y)
            std::copy_n(drawn.values.data() + size_t(y) * f.width, f.width, image->GetRowAdr(y, 0));
    }
};

class CatBatchRunTest : public CatTest {
protected:
    void SetUp() override
    {
        AfxSetTestClock(kStartUnix, 9 * 60);
        UseCatEmulation();
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        CTelSimMount::SetOptions(CTelSimOptions());
        m_previousSound = fw::SetSoundBackend(sound);
        CatTest::SetUp();
        cat.reset();
        auto made = std::make_unique<CBatchCat>(&owner);
        bcat = made.get();
        cat = std::move(made);
        cat->Start();
        RecordOwner();
        cat->SetCorVel(&sky);
        ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    }
    void TearDown() override
    {
        CatTest::TearDown();
        fw::SetSoundBackend(m_previousSound);
        CTelSimMount::SetOptions(CTelSimOptions());
        AfxClearTestClock();
    }

    void RecordOwner()
    {
        owner.SetHandler([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            std::lock_guard<std::mutex> lock(mutex);
            if (message == WM_STATUS_BAR_GAUGE && wParam == PROGRESS_MSG && lParam)
                texts.emplace_back(reinterpret_cast<const char*>(lParam));
            if (message == WM_CAT_NEWIMAGE) {
                auto* shot = reinterpret_cast<CCatShot*>(lParam);
                BatchFrame f;
                f.seconds = shot->m_Exposure.m_dExpTime;
                f.start = shot->m_Exposure.m_tmStart;
                f.telescope = shot->m_Exposure.m_bTelescope;
                f.raDeg = shot->m_Exposure.m_dRA;
                f.decDeg = shot->m_Exposure.m_dDec;
                frames.push_back(f);
                delete shot;
            }
            return 0;
        });
    }

    static CCatShot Shot(int frames, double seconds)
    {
        CCatShot shot;
        shot.m_Exposure.m_rcImage = CRect(0, 0, 40, 24);
        shot.m_Exposure.m_dExpTime = seconds;
        shot.m_Exposure.m_nRepeat = frames;
        return shot;
    }
    static CCatBatch Batch(std::initializer_list<CCatShot> shots)
    {
        CCatBatch batch;
        for (CCatShot shot : shots) batch.Add(&shot);
        return batch;
    }

    // Waits until a whole worker pass has begun and ended after this call, so that the job has seen
    // everything set before it (the test clock included).
    bool WaitWorkerPass()
    {
        const int seen = bcat->passes;
        return WaitUntil([this, seen] { return bcat->passes >= seen + 2; });
    }
    // Generous: the job ends as soon as it can; the limit only has to outlast a machine under heavy load.
    bool WaitJobEnd(int limitMs = 25000)
    {
        return WaitUntil([this] { return !cat->IsBusy(); }, limitMs);
    }
    std::vector<BatchFrame> Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    }
    // Index of the first text that contains part, or -1.
    int TextIndex(const std::string& part)
    {
        const auto all = Texts();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].find(part) != std::string::npos) return int(i);
        return -1;
    }
    // The right ascension (hours) on the site's meridian now, plus hours.
    double MeridianRaPlus(double hours)
    {
        const double lst = GetLst(cat->GetNowJd(), cat->GetCurrentObsLng()) / 15.0;
        return std::fmod(lst + hours + 24.0, 24.0);
    }
    int SoundsPlayed(const char* file)
    {
        int n = 0;
        for (const auto& r : sound->Played())
            if (r.path.Find(file) >= 0) ++n;
        return n;
    }

    std::shared_ptr<fw::RecordingSoundBackend> sound = std::make_shared<fw::RecordingSoundBackend>();
    std::shared_ptr<fw::SoundBackend> m_previousSound;
    BatchSky sky;
    CBatchCat* bcat = nullptr;
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<BatchFrame> frames;
};

}  // namespace

TEST_F(CatBatchRunTest, BatchExposesItsShotsInOrderAndEnds)
{
    Watchdog dog(std::chrono::seconds(60));
    CCatBatch empty;
    cat->CcdBatch(&empty);
    EXPECT_FALSE(cat->IsBusy()) << "a batch without shots does not start";

    TestClockPump pump(kPumpStepMs);
    CCatBatch batch = Batch({Shot(2, 1.0), Shot(1, 3.0)});
    batch.m_nCurrent = 1;  // the job starts from the first shot whatever the plan says
    cat->CcdBatch(&batch);
    EXPECT_TRUE(cat->IsCcdBatchBusy());
    CCatBatch other = Batch({Shot(1, 9.0)});
    cat->CcdBatch(&other);  // ignored while the batch runs
    dog.Step("batch");
    ASSERT_TRUE(WaitJobEnd());

    const auto got = Frames();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].seconds, 1.0);
    EXPECT_EQ(got[1].seconds, 1.0);
    EXPECT_EQ(got[2].seconds, 3.0);
    EXPECT_EQ(got[0].telescope, 0) << "no telescope connected";
    EXPECT_LT(got[0].start, got[2].start);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatBatchRunTest, GotoWaitsForTheTelescopeAndItsSettleTime)
{
    Watchdog dog(std::chrono::seconds(60));
    ASSERT_EQ(cat->TelConnect(), 1);
    // Far from where the mount stands: the goto takes a while.
    const double ra = MeridianRaPlus(0.5), dec = 20.0;
    CCatBatch batch = Batch({Shot(1, 1.0)});
    batch.SetGotoTarget(ra, dec, "DeepSky.M42");
    TestClockPump pump(kPumpStepMs);
    cat->CcdBatch(&batch);
    dog.Step("goto batch");
    ASSERT_TRUE(WaitJobEnd());

    const auto got = Frames();
    ASSERT_EQ(got.size(), 1u);
    // The frame was taken where the goto went, so only after the telescope had arrived.
    EXPECT_EQ(got[0].telescope, 1);
    EXPECT_NEAR(got[0].raDeg / 15.0, ra, 1e-4);
    EXPECT_NEAR(got[0].decDeg, dec, 1e-4);
    const int moving = TextIndex("導入中...");
    const int settling = TextIndex("導入後の待機中...");
    ASSERT_GE(moving, 0);
    ASSERT_GE(settling, 0);
    EXPECT_LT(moving, settling);
    EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_strClickData; }), CString("DeepSky.M42"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatBatchRunTest, FailedGotoEndsTheBatchWithAMessage)
{
    struct Case {
        const char* name;
        bool connect;
        bool below;
    };
    for (const Case c : {Case{"no telescope", false, false}, Case{"below the horizon", true, true}}) {
        if (c.connect) {
            ASSERT_EQ(cat->TelConnect(), 1);
        }
        sky.below = c.below;
        boxes.clear();
        CCatBatch batch = Batch({Shot(1, 1.0)});
        batch.SetGotoTarget(MeridianRaPlus(0.0), 30.0, "DeepSky.M42");
        TestClockPump pump(kPumpStepMs);
        cat->CcdBatch(&batch);
        ASSERT_TRUE(WaitJobEnd()) << c.name;
        EXPECT_TRUE(Frames().empty()) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].text.Find("導入に失敗"), -1) << c.name << ": " << boxes[0].text.GetString();
    }
}

TEST_F(CatBatchRunTest, TimedSequenceStartsAtItsTime)
{
    Watchdog dog(std::chrono::seconds(60));
    CCatBatch timed = Batch({Shot(1, 2.0)});
    timed.SetStartTime(2024, 1, 1, 2, 0, 0, 9.0);
    timed.m_bStartTime = 1;
    CCatBatch after = Batch({Shot(2, 1.0)});
    CCatSequence sequence;
    sequence.Add(&timed);
    sequence.Add(&after);

    cat->CcdSequence(&sequence);
    EXPECT_TRUE(cat->IsCcdSequenceBusy());
    // Without the clock moving, the sequence waits at 01:59:50.
    ASSERT_TRUE(WaitUntil([this] { return TextIndex("開始時刻の待機中...") >= 0; }));
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(cat->CcdGetCurrentSequence(), 0);

    // The clock moves on a second at a time, and the worker takes each second in a whole pass: the batch
    // still waits at 01:59:59 and goes on at the first pass at 02:00:00.
    constexpr int kWaitingForStartTime = 7;  // the batch step that waits for the start time
    auto waiting = [this] {
        return bcat->Locked([this](CTestCat&) { return bcat->m_nBatchStep == kWaitingForStartTime; });
    };
    dog.Step("waiting for 02:00");
    for (int second = 51; second <= 59; ++second) {
        AfxAdvanceTestClock(1000);
        ASSERT_TRUE(WaitWorkerPass());
        ASSERT_TRUE(waiting()) << "started at 01:59:" << second;
    }
    EXPECT_TRUE(Frames().empty());
    AfxAdvanceTestClock(1000);
    ASSERT_TRUE(WaitWorkerPass());
    EXPECT_FALSE(waiting()) << "the first pass at 02:00 starts the batch";
    // The clock stays at 02:00:00 until the camera has started the frame.
    ASSERT_TRUE(WaitUntil(
        [this] { return bcat->Locked([this](CTestCat&) { return bcat->m_nExposeStep == 4; }); }));

    TestClockPump pump(5);
    dog.Step("sequence");
    ASSERT_TRUE(WaitJobEnd());
    const auto got = Frames();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].start.GetTime(), CTime(2024, 1, 1, 2, 0, 0).GetTime()) << "started when 02:00 came";
    EXPECT_EQ(got[0].seconds, 2.0);
    EXPECT_EQ(got[2].seconds, 1.0);
    EXPECT_EQ(cat->CcdGetCurrentSequence(), 2);
    EXPECT_FALSE(sound->Played().empty());
    EXPECT_NE(sound->Played().back().path.Find("snd_done"), -1) << "the sequence ends with its sound";
}

TEST_F(CatBatchRunTest, AbortingABatchSkipsItAndAbortingTheSequenceEndsIt)
{
    Watchdog dog(std::chrono::seconds(60));
    CCatSequence sequence;
    for (double seconds : {600.0, 1.0, 600.0}) {
        CCatBatch batch = Batch({Shot(1, seconds)});
        sequence.Add(&batch);
    }
    cat->CcdSequence(&sequence);
    auto exposing = [this] { return bcat->Locked([this](CTestCat&) { return bcat->m_nExposeStep == 4; }); };
    dog.Step("first batch");
    ASSERT_TRUE(WaitUntil(exposing));
    cat->CcdAbortBatch(1);  // the frame exposed so far is still read and delivered

    dog.Step("second batch");
    {
        TestClockPump pump(kPumpStepMs);
        ASSERT_TRUE(WaitUntil([this] { return cat->CcdGetCurrentSequence() == 2; }));
    }
    ASSERT_TRUE(WaitUntil(exposing));
    EXPECT_TRUE(cat->IsCcdSequenceBusy()) << "a batch abort leaves the sequence running";
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_EQ(Frames()[0].seconds, 600.0);
    EXPECT_EQ(Frames()[1].seconds, 1.0);

    const int donesBefore = SoundsPlayed("snd_done");
    cat->CcdAbortSequence(0);
    dog.Step("sequence abort");
    ASSERT_TRUE(WaitJobEnd());
    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(SoundsPlayed("snd_done"), donesBefore) << "no end-of-sequence sound after an abort";
    // The camera was stopped: a new exposure runs at once.
    CCatShot shot = Shot(1, 0.5);
    TestClockPump pump(kPumpStepMs);
    cat->CcdExposure(&shot);
    ASSERT_TRUE(WaitJobEnd());
    EXPECT_EQ(Frames().size(), 3u) << (boxes.empty() ? "" : boxes.back().text.GetString());
}

TEST_F(CatBatchRunTest, BatchAbortedWhileWaitingLeavesTheNextBatchWhole)
{
    Watchdog dog(std::chrono::seconds(60));
    CCatBatch waiting = Batch({Shot(1, 1.0)});
    waiting.SetStartTime(2024, 1, 2, 2, 0, 0, 9.0);  // tomorrow
    waiting.m_bStartTime = 1;
    CCatBatch next = Batch({Shot(1, 1.0)});
    CCatSequence sequence;
    sequence.Add(&waiting);
    sequence.Add(&next);
    cat->CcdSequence(&sequence);
    ASSERT_TRUE(WaitUntil([this] { return TextIndex("開始時刻の待機中...") >= 0; }));
    // No exposure runs: the abort meant for this batch must not stop the next one's first frame.
    cat->CcdAbortBatch(0);
    TestClockPump pump(kPumpStepMs);
    dog.Step("the next batch");
    ASSERT_TRUE(WaitJobEnd());
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(cat->CcdGetCurrentSequence(), 2);
}

TEST_F(CatBatchRunTest, FileSizesSumOverShotsAndBatches)
{
    cat->CorrectCcdInfo(TRUE);
    int height = 0, width = 0;
    ASSERT_EQ(cat->CcdGetPixelNum(0, &height, &width), 1);
    ASSERT_GT(width, 0);
    CCatShot a = Shot(3, 1.0);
    a.m_Exposure.m_nBinningX = a.m_Exposure.m_nBinningY = 2;
    CCatShot b = Shot(2, 1.0);
    b.m_Exposure.m_nColorMode = 1;
    EXPECT_EQ(cat->CcdGetFileSize(&a), LONGLONG(width / 2) * (height / 2) * 2 * 3);
    EXPECT_EQ(cat->CcdGetFileSize(&b), LONGLONG(width) * height * 2 * 2 * 3);
    CCatBatch one = Batch({a, b});
    CCatBatch two = Batch({b});
    CCatSequence sequence;
    sequence.Add(&one);
    sequence.Add(&two);
    EXPECT_EQ(cat->CcdGetFileSize(&one), cat->CcdGetFileSize(&a) + cat->CcdGetFileSize(&b));
    EXPECT_EQ(cat->CcdGetFileSize(&sequence), cat->CcdGetFileSize(&a) + 2 * cat->CcdGetFileSize(&b));
    CCatSequence none;
    EXPECT_EQ(cat->CcdGetFileSize(&none), 0);
    CCatShot onSub = a;
    onSub.m_nCamera = 1;
    EXPECT_EQ(cat->CcdGetFileSize(&onSub), 0) << "no sub camera: no pixels";
}

TEST_F(CatBatchRunTest, SolvedOffsetSyncsTheTelescopeAndGoesToTheTargetAgain)
{
    Watchdog dog(std::chrono::seconds(150));
    ASSERT_EQ(cat->TelConnect(), 1);
    cat->CorrectCcdInfo(TRUE);
    // A field about one degree wide.
    double chipW = 0.0, chipH = 0.0;
    ASSERT_EQ(cat->CcdGetChipSize(0, &chipW, &chipH), 1);
    ASSERT_GT(chipW, 0.0);
    cat->TelSetFocalLen(int(chipW / (2.0 * std::tan(0.5 * M_PI / 180.0))), 0);

    // The telescope believes it points at the target; the camera sees a field 0.3 degrees away.
    const double targetRa = MeridianRaPlus(0.2), targetDec = 35.0;
    double seenRa = 0.0, seenDec = 0.0;
    synth::Offset(targetRa * 15.0, targetDec, 0.3, 7, &seenRa, &seenDec);
    QTemporaryDir catalogue;
    bcat->stars = synth::MakeCatalogue(seenRa, seenDec, 3.5, 12.0, 300, 11);
    std::vector<CCatGscWriterStar> list;
    for (const auto& s : bcat->stars) list.push_back({s.ra, s.dec, s.mag, 1});
    CCatGscWriter writer;
    ASSERT_NE(writer.Write(catalogue.path().toStdString().c_str(), list), 0);
    cat->ImageMatchingSetGscPath(catalogue.path().toStdString().c_str());
    cat->ImageMatchingSetLimitMag(12.0);
    // The drawn field has no noise spikes or bad pixels to cut.
    cat->ImageMatchingSetCutNoise(0);
    cat->ImageMatchingSetCutHotPix(0);
    cat->ImageMatchingSetCutCoolPix(0);
    bcat->field.ra = seenRa;
    bcat->field.dec = seenDec;
    bcat->field.seed = 3;
    bcat->drawField = true;
    cat->SetAutoImgMatchExposure(2.0);

    CCatBatch batch = Batch({Shot(1, 1.0)});
    batch.SetGotoTarget(targetRa, targetDec, "DeepSky.M42");
    batch.m_bAutoMatching = 1;
    TestClockPump pump(kPumpStepMs);
    cat->CcdBatch(&batch);
    dog.Step("goto, test frame and solve");
    // The second goto never arrives, so the controller is caught right after the sync. (The solve takes
    // about a second; the limit is for slow sanitizer builds.)
    ASSERT_TRUE(WaitUntil([this] { return bcat->testFrames > 0; }, 10000));
    CTelSimOptions stuck;
    stuck.neverFinishGoto = true;
    CTelSimMount::SetOptions(stuck);
    ASSERT_TRUE(WaitUntil([this] { return bcat->Locked([this](CTestCat&) { return bcat->m_nBatchStep; }) == 6; },
                             120000));
    EXPECT_EQ(cat->ImageMatchingIsSuccess(), 1);
    double solvedRa = 0.0, solvedDec = 0.0;
    cat->ImageMatchingGetPos(&solvedRa, &solvedDec);
    EXPECT_NEAR(solvedRa * 15.0, seenRa, 0.01);
    EXPECT_NEAR(solvedDec, seenDec, 0.01);
    // Synced: the telescope now reports what the camera saw, and it is on its way to the target again.
    double telRa = 0.0, telDec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&telRa, &telDec), 1);
    EXPECT_NEAR(telRa * 15.0, seenRa, 0.01);
    EXPECT_NEAR(telDec, seenDec, 0.01);
    EXPECT_EQ(cat->TelIsBusy(), 1);
    EXPECT_DOUBLE_EQ(cat->Locked([](CTestCat& c) { return c.m_dGotoRa; }), targetRa);
    EXPECT_TRUE(Frames().empty()) << "the test frame is not delivered";

    dog.Step("the shot after the second goto");
    CTelSimMount::SetOptions(CTelSimOptions());
    cat->TelAbort();
    ASSERT_TRUE(WaitJobEnd(10000));
    EXPECT_EQ(bcat->testFrames, 1);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0].seconds, 1.0);
}
