// Exposure series on the emulated camera, on real threads: frames delivered to the owner window, the
// automatic dark frame with its prompts, aborts during the exposure and during the transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "CatTestSupport.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// The emulated camera's samples: light 256 with one bright row, dark 128.
constexpr float kLightSample = 256.0f;
constexpr float kDarkSample = 128.0f;

// What the owner window saw of one delivered frame (the shot is deleted by the receiver).
struct Frame {
    int frameType = -1;
    int width = 0, height = 0;
    float light = 0.0f;   // lowest of column 0 (the bright row is one row)
    bool hasDark = false;
    float dark = 0.0f;
    CString orgFormat;
};

float LowestOfColumn0(const CVelImage& image)
{
    float low = image.GetPixelGrayRaw(0, 0, 0);
    for (int y = 1; y < image.GetHeight(); ++y) low = std::min(low, image.GetPixelGrayRaw(0, y, 0));
    return low;
}

class CatExposeTest : public CatTest {
protected:
    void SetUp() override
    {
        UseCatEmulation();
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", readWaitSec);
        CatTest::SetUp();
        owner.SetHandler([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // A modal question while the frame is taken; the worker waits for it (no test lock held).
            if (message == WM_CAT_NEWIMAGE && askOnFrame) ::MessageBox(&owner, "保存しますか？", nullptr, MB_YESNO);
            std::lock_guard<std::mutex> lock(mutex);
            if (message == WM_STATUS_BAR_GAUGE && (wParam == PROGRESS_MSG || wParam == PROGRESS_INIT) && lParam)
                texts.emplace_back(reinterpret_cast<const char*>(lParam));
            if (message == WM_CAT_NEWIMAGE) {
                auto* shot = reinterpret_cast<CCatShot*>(lParam);
                Frame f;
                f.frameType = shot->m_Exposure.m_nFrameType;
                if (shot->m_pLight) {
                    f.width = shot->m_pLight->GetWidth();
                    f.height = shot->m_pLight->GetHeight();
                    f.light = LowestOfColumn0(*shot->m_pLight);
                    f.orgFormat = shot->m_pLight->GetOrgFileFormat();
                }
                f.hasDark = shot->m_pDark != nullptr;
                if (f.hasDark && !shot->m_pDark->IsEmpty()) f.dark = shot->m_pDark->GetPixelGrayRaw(0, 0, 0);
                frames.push_back(f);
                delete shot;
            }
            return 0;
        });
        ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    }
    void TearDown() override
    {
        CatTest::TearDown();
        // The reads of the tests after this one are quick again.
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
    }

    CCatShot Shot(int frames, double seconds, int autoDark = 0, int frameType = CCD_FRAME_LIGHT)
    {
        CCatShot shot;
        shot.m_Exposure.m_rcImage = CRect(0, 0, 40, 24);
        shot.m_Exposure.m_dExpTime = seconds;
        shot.m_Exposure.m_nRepeat = frames;
        shot.m_Exposure.m_bAutoDark = autoDark;
        shot.m_Exposure.m_nFrameType = frameType;
        return shot;
    }

    bool WaitJobEnd(int limitMs = 8000)
    {
        return WaitUntil([this] { return !cat->IsBusy(); }, limitMs);
    }
    bool SawText(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    bool SawExactText(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    size_t FrameCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }

    double readWaitSec = 0.0;
    bool askOnFrame = false;
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<Frame> frames;
};

class CatExposeSlowReadTest : public CatExposeTest {
protected:
    void SetUp() override
    {
        readWaitSec = 0.4;  // each block of the read waits: the transfer takes a while
        CatExposeTest::SetUp();
    }
};

// The read of a small frame waits five seconds on its first block: no machine takes that long to hand over
// a lock nobody holds, so whatever has to happen while a read is under way happens within it.
class CatExposeLongReadTest : public CatExposeTest {
protected:
    void SetUp() override
    {
        readWaitSec = 5.0;
        CatExposeTest::SetUp();
    }
};

}  // namespace

TEST_F(CatExposeTest, SeriesWithAutoDarkDeliversEveryLightFrameWithTheDark)
{
    Watchdog dog(std::chrono::seconds(20));
    CCatShot shot = Shot(3, 0.05, 1);
    cat->CcdExposure(&shot);
    EXPECT_TRUE(cat->IsCcdExposureBusy());
    dog.Step("series");
    ASSERT_TRUE(WaitJobEnd());

    // The emulated camera has no shutter: cover before the dark frame, uncover after it.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.Find("遮光したら"), -1) << boxes[0].text.GetString();
    EXPECT_NE(boxes[1].text.Find("遮光を解除"), -1) << boxes[1].text.GetString();
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);

    ASSERT_EQ(frames.size(), 3u);
    for (const Frame& f : frames) {
        EXPECT_EQ(f.frameType, CCD_FRAME_LIGHT);  // the dark frame's type does not stay in the shot
        EXPECT_EQ(f.width, 40);
        EXPECT_EQ(f.height, 24);
        EXPECT_EQ(f.light, kLightSample);
        EXPECT_TRUE(f.hasDark);
        EXPECT_EQ(f.dark, kDarkSample);
        EXPECT_STREQ(f.orgFormat, "CCD");
    }
    EXPECT_TRUE(SawText("CCDﾀﾞｰｸ撮像中"));
    for (const char* n : {"001/003", "002/003", "003/003"}) EXPECT_TRUE(SawText(n)) << n;
    EXPECT_FALSE(SawText("004/003"));
}

TEST_F(CatExposeTest, DarkPromptsOnAShutterlessCamera)
{
    struct Case {
        const char* name;
        int autoDark, frameType;
        int cancelAtBox;        // 0 none, else the box (1-based) answered Cancel
        size_t boxes, frames;
        const char* suffix;     // in the progress text; null: not checked
    };
    const Case cases[] = {
        {"auto dark, both answered", 1, CCD_FRAME_LIGHT, 0, 2, 1, nullptr},
        {"auto dark, cover cancelled", 1, CCD_FRAME_LIGHT, 1, 1, 0, nullptr},
        {"auto dark, uncover cancelled", 1, CCD_FRAME_LIGHT, 2, 2, 0, nullptr},
        {"explicit dark", 0, CCD_FRAME_DARK, 0, 1, 1, "（ﾀﾞｰｸﾌﾚｰﾑ）"},
        {"light, no dark", 0, CCD_FRAME_LIGHT, 0, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        Watchdog dog(std::chrono::seconds(15));
        dog.Step(c.name);
        boxes.clear();
        frames.clear();
        texts.clear();
        answer = [&](const AfxMessageBoxCall&) {
            return static_cast<int>(boxes.size()) == c.cancelAtBox ? IDCANCEL : IDOK;
        };
        CCatShot shot = Shot(1, 0.05, c.autoDark, c.frameType);
        cat->CcdExposure(&shot);
        ASSERT_TRUE(WaitJobEnd()) << c.name;
        EXPECT_EQ(boxes.size(), c.boxes) << c.name;
        EXPECT_EQ(frames.size(), c.frames) << c.name;
        if (c.suffix) {
            EXPECT_TRUE(SawText(c.suffix)) << c.name;
        }
        if (!frames.empty()) {
            EXPECT_EQ(frames[0].frameType, c.frameType) << c.name;
        }
    }
}

TEST_F(CatExposeTest, ACameraWithAShutterTakesTheDarkWithoutPrompts)
{
    Watchdog dog(std::chrono::seconds(15));
    cat->CcdDisconnect(0);
    CatSbigDriver driver;
    struct Disconnect {
        CCat& cat;
        ~Disconnect() { cat.CcdDisconnect(0); }  // before the driver goes
    } disconnect{*cat};
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    ASSERT_TRUE(WaitUntil([&] {  // the idle refresh has read the SBIG camera's information
        CCcdCamera info;
        cat->CcdGetCameraInfo(&info, 0);
        return CcdHasShutter(info) == 1;
    }));
    CCatShot shot = Shot(1, 0.05, 1);
    cat->CcdExposure(&shot);
    ASSERT_TRUE(WaitJobEnd());
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.GetString();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].hasDark);
    EXPECT_TRUE(SawText("CCDﾀﾞｰｸ撮像中"));
}

TEST_F(CatExposeTest, TheOwnerMayAskTheUserWhileItTakesAFrame)
{
    Watchdog dog(std::chrono::seconds(15));
    askOnFrame = true;
    answer = [](const AfxMessageBoxCall& call) { return (call.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK; };
    CCatShot shot = Shot(2, 0.05);
    cat->CcdExposure(&shot);
    ASSERT_TRUE(WaitJobEnd());
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(CatExposeTest, SecondStartWhileBusyIsIgnored)
{
    Watchdog dog(std::chrono::seconds(15));
    CCatShot first = Shot(1, 0.3);
    CCatShot second = Shot(5, 0.05);
    cat->CcdExposure(&first);
    cat->CcdExposure(&second);
    ASSERT_TRUE(WaitJobEnd());
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(CatExposeTest, AbortDuringTheExposure)
{
    struct Case {
        int readOut;
        size_t frames;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        Watchdog dog(std::chrono::seconds(15));
        dog.Step("abort with read-out " + std::to_string(c.readOut));
        frames.clear();
        texts.clear();
        CCatShot shot = Shot(3, 30.0);
        cat->CcdExposure(&shot);
        // The watch step shows the frame counter once the camera exposes.
        ASSERT_TRUE(WaitUntil([this] { return SawText("001/003"); }));
        cat->CcdAbortExposure(c.readOut);
        ASSERT_TRUE(WaitJobEnd(5000)) << "the abort did not end the job";
        EXPECT_EQ(FrameCount(), c.frames) << "read-out " << c.readOut;
        EXPECT_FALSE(SawText("002/003"));
    }
}

TEST_F(CatExposeSlowReadTest, AbortDuringTheTransferKeepsThatFrameAndStops)
{
    Watchdog dog(std::chrono::seconds(20));
    CCatShot shot = Shot(3, 0.05);
    shot.m_Exposure.m_rcImage = CRect();  // the whole chip: a transfer of several blocks
    cat->CcdExposure(&shot);
    dog.Step("first transfer");
    ASSERT_TRUE(WaitUntil([this] { return SawText("CCDカメラから画像を転送中..."); }));
    cat->CcdAbortExposure(0);
    ASSERT_TRUE(WaitJobEnd(15000));
    EXPECT_EQ(FrameCount(), 1u);
    EXPECT_FALSE(SawText("002/003"));
}

TEST_F(CatExposeTest, AFrameThatCannotBeReadIsReportedAndTheSeriesGoesOn)
{
    Watchdog dog(std::chrono::seconds(15));
    // The shot names the sub camera, which is not connected: no frame can be read from it.
    CCatShot shot = Shot(2, 0.05);
    shot.m_nCamera = 1;
    cat->CcdExposure(&shot);
    ASSERT_TRUE(WaitJobEnd());
    fw::DrainUiInbox();  // the reports are posted
    EXPECT_EQ(FrameCount(), 0u);
    ASSERT_EQ(boxes.size(), 2u) << "every lost frame is told";
    EXPECT_NE(boxes[0].text.Find("転送できませんでした"), -1) << boxes[0].text.GetString();
    EXPECT_NE(boxes[0].text.Find("1 枚目 (全 2 枚)"), -1) << boxes[0].text.GetString();
    EXPECT_NE(boxes[1].text.Find("2 枚目 (全 2 枚)"), -1) << boxes[1].text.GetString();
    EXPECT_EQ(boxes[0].owner, &owner);
}

TEST_F(CatExposeLongReadTest, TheDarkReadDoesNotHoldTheControllerForTheTransfer)
{
    Watchdog dog(std::chrono::seconds(40));
    CCatShot shot = Shot(1, 0.05, 1);
    cat->CcdExposure(&shot);
    dog.Step("dark transfer");
    // The dark frame is read without a progress text; the read waits on its first block meanwhile.
    ASSERT_TRUE(WaitUntil([this] { return SawExactText(""); }, 20000));
    CCcdCtrl* const control = cat->Locked([](CTestCat& c) { return c.m_pCcdCtrlActive; });
    ASSERT_NE(control, nullptr);
    int done = 0, total = 0;
    ASSERT_TRUE(WaitUntil([&] { return control->IsInGetImage(done, total) != 0; }, 20000)) << "the read begins";
    cat->CcdAbortExposure(0);  // takes the controller's lock
    EXPECT_TRUE(control->IsInGetImage(done, total)) << "the abort waited for the transfer: the lock was held across it";
    ASSERT_TRUE(WaitJobEnd(15000));
}

// The camera pseudo file "CCD:" of image reading asks the controller through its frame source.
TEST_F(CatExposeTest, TheLastFrameOfTheActiveCameraIsTheCameraPseudoFile)
{
    Watchdog dog(std::chrono::seconds(20));
    CCatShot shot = Shot(1, 0.05);
    shot.m_Exposure.m_rcImage = CRect(0, 0, 48, 30);
    cat->CcdExposure(&shot);
    dog.Step("exposure");
    ASSERT_TRUE(WaitJobEnd());

    dog.Step("read the last frame");
    CVelImage image;
    CCatFrameSource& source = *cat;
    ASSERT_EQ(source.ReadActiveFrame(&image, nullptr, "reading", "converting"), 0);
    EXPECT_EQ(image.GetWidth(), 48);
    EXPECT_EQ(image.GetHeight(), 30);
    EXPECT_EQ(image.GetPlanes(), 1);
    EXPECT_EQ(image.GetBitsPixel(), -32);
    // One of two rows may be the emulated camera's bright row.
    EXPECT_TRUE(image.GetRowAdr(0, 0)[0] == kLightSample || image.GetRowAdr(1, 0)[0] == kLightSample);
    // What image reading relies on.
    EXPECT_STREQ(image.GetOrgFileName(), "CCDｶﾒﾗ");
    EXPECT_STREQ(image.GetOrgFileFormat(), "CCD");
    EXPECT_EQ(image.GetOrgBitsPixel(), 16);
    EXPECT_EQ(image.GetOrgPlanes(), 1);
    EXPECT_EQ(image.GetSaveableFormat(), 1);
    EXPECT_EQ(image.GetSaveableFile(), 0);
    EXPECT_STREQ(image.GetCameraMaker(), "CCDｶﾒﾗ");
    EXPECT_STREQ(image.GetCameraModel(), "CCD");
}

TEST_F(CatTest, WithoutACameraThereIsNoLastFrame)
{
    CVelImage image;
    EXPECT_EQ(cat->ReadActiveFrame(&image, nullptr, "reading", "converting"), 4);
    EXPECT_TRUE(image.IsEmpty());
}
