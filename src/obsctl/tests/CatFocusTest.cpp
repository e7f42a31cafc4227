// Focus runs on the emulated camera, on real threads: the frame replaced each cycle between the two focus
// messages, the dark frame taken once and subtracted, the sub-array moved while the job runs, abort.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "CatTestSupport.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// What the focus window saw at one message.
struct FocusNote {
    UINT message = 0;
    WPARAM frameType = 0;
    bool lightEmpty = true;
    int width = 0, height = 0;
    float low = 0.0f, high = 0.0f;
    bool marked = false;  // the mark the window left in the previous frame is still there
    int peak = 0;
};

// The focus window may write into its image between the make and the next unmake message; the mark shows
// whether the next frame really replaced the image.
constexpr float kMark = -5.0f;

class CatFocusTest : public CatTest {
protected:
    void SetUp() override
    {
        UseCatEmulation();
        CatTest::SetUp();
        ASSERT_TRUE(focusWnd.CreateRecorder());
        focusWnd.SetHandler([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message != WM_UNMAKE_OLD_FOCUS_IMAGE && message != WM_MAKE_NEW_FOCUS_IMAGE) return 0;
            FocusNote n;
            n.message = message;
            n.frameType = wParam;
            n.lightEmpty = light.IsEmpty() != FALSE;
            if (!n.lightEmpty) {
                n.width = light.GetWidth();
                n.height = light.GetHeight();
                n.marked = light.GetPixelGrayRaw(1, 1, 0) == kMark;
                n.low = n.high = light.GetPixelGrayRaw(0, 0, 0);
                for (int y = 0; y < n.height; ++y)
                    for (int x = 0; x < n.width; ++x) {
                        const float v = light.GetPixelGrayRaw(x, y, 0);
                        if (v == kMark) continue;
                        n.low = std::min(n.low, v);
                        n.high = std::max(n.high, v);
                    }
                if (message == WM_MAKE_NEW_FOCUS_IMAGE) *light.GetImageAdr(1, 1, 0) = kMark;
            }
            CCatShot shot;
            cat->CcdGetFocusShot(&shot);
            n.peak = shot.m_nPeak;
            std::lock_guard<std::mutex> lock(mutex);
            notes.push_back(n);
            return 0;
        });
        ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    }

    CCatShot Shot(int frames, double seconds, int autoDark, HWND window)
    {
        CCatShot shot;
        shot.m_Exposure.m_rcImage = CRect(0, 0, 32, 20);
        shot.m_Exposure.m_dExpTime = seconds;
        shot.m_Exposure.m_nRepeat = frames;
        shot.m_Exposure.m_bAutoDark = autoDark;
        shot.m_pLight = &light;
        shot.m_pDark = &dark;
        shot.m_hOwnerWnd = window;
        shot.m_bPeak = 1;
        return shot;
    }

    int Made()
    {
        std::lock_guard<std::mutex> lock(mutex);
        int made = 0;
        for (const auto& n : notes) made += n.message == WM_MAKE_NEW_FOCUS_IMAGE;
        return made;
    }

    CRecordingWnd focusWnd;
    CVelImage light, dark;
    std::mutex mutex;
    std::vector<FocusNote> notes;
};

}  // namespace

TEST_F(CatFocusTest, EachCycleReplacesTheFrameBetweenTheTwoMessages)
{
    Watchdog dog(std::chrono::seconds(20));
    CCatShot shot = Shot(0, 0.05, 1, &focusWnd);
    cat->CcdFocus(&shot);
    dog.Step("dark and two frames");
    ASSERT_TRUE(WaitUntil([this] { return Made() >= 2; }, 8000));
    CRect smaller(0, 0, 16, 10);
    cat->CcdFocusSetSubArray(&smaller);
    const int before = Made();
    dog.Step("frames of the moved sub-array");
    ASSERT_TRUE(WaitUntil([&] { return Made() >= before + 2; }, 8000));
    cat->CcdAbortFocus();
    ASSERT_TRUE(WaitUntil([this] { return !cat->IsBusy(); }, 5000));

    // The dark frame is taken once, first, with its two prompts and no focus message.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.Find("最初にﾀﾞｰｸﾌﾚｰﾑ"), -1);
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_NE(boxes[1].text.Find("撮像を完了しました"), -1);
    EXPECT_EQ(dark.GetWidth(), 32);
    EXPECT_EQ(dark.GetPixelGrayRaw(0, 0, 0), 128.0f);

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(notes.size(), 8u);
    ASSERT_EQ(notes[0].message, static_cast<UINT>(WM_UNMAKE_OLD_FOCUS_IMAGE));
    EXPECT_TRUE(notes[0].lightEmpty);
    for (size_t i = 0; i + 1 < notes.size(); i += 2) {
        const FocusNote& unmake = notes[i];
        const FocusNote& made = notes[i + 1];
        ASSERT_EQ(unmake.message, static_cast<UINT>(WM_UNMAKE_OLD_FOCUS_IMAGE)) << i;
        ASSERT_EQ(made.message, static_cast<UINT>(WM_MAKE_NEW_FOCUS_IMAGE)) << i;
        EXPECT_EQ(made.frameType, static_cast<WPARAM>(CCD_FRAME_LIGHT));
        ASSERT_FALSE(made.lightEmpty);
        if (i > 0) {
            EXPECT_TRUE(unmake.marked) << "the old frame was emptied before the unmake message, " << i;
        }
        EXPECT_FALSE(made.marked) << "frame " << i / 2 << " was not replaced";
        EXPECT_EQ(made.peak, static_cast<int>(made.high)) << i;
        if (made.width == 32) {
            EXPECT_EQ(made.low, 128.0f) << "dark-subtracted: 256 - 128, " << i;
        } else {
            // The moved sub-array no longer matches the dark: nothing subtracted.
            EXPECT_EQ(made.width, 16);
            EXPECT_EQ(made.height, 10);
            EXPECT_EQ(made.low, 256.0f) << i;
        }
    }
    EXPECT_EQ(notes[1].width, 32);
    EXPECT_EQ(notes.back().width, 16);
}

TEST_F(CatFocusTest, SingleFrameWithoutAFocusWindow)
{
    Watchdog dog(std::chrono::seconds(15));
    CCatShot shot = Shot(1, 0.05, 0, nullptr);
    shot.m_bFixLevel = 1;
    shot.m_nLevelMin = 10;
    shot.m_nLevelMax = 900;
    cat->CcdFocus(&shot);
    ASSERT_TRUE(WaitUntil([this] { return !cat->IsBusy(); }, 8000));
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(boxes.empty());
    ASSERT_FALSE(light.IsEmpty());
    EXPECT_EQ(light.GetWidth(), 32);
    EXPECT_DOUBLE_EQ(light.GetLevelMin(0), 10.0);
    EXPECT_DOUBLE_EQ(light.GetLevelMax(0), 900.0);
    CCatShot after;
    cat->CcdGetFocusShot(&after);
    light.CalcMinMax();
    EXPECT_EQ(after.m_nPeak, static_cast<int>(light.GetMaxPixel(0)));
    EXPECT_GE(after.m_nPeak, 256);
    EXPECT_EQ(after.m_bDarkTaken, 1);
    // Progress went to the owner.
    EXPECT_GT(owner.Count(WM_STATUS_BAR_GAUGE), 0);
}

TEST_F(CatFocusTest, AbortWhileExposingEndsWithoutAFrame)
{
    // The abort's own end request takes the camera out of the exposing state; however soon the camera
    // answers it, the cut exposure is never read. Several rounds, as the camera's pace varies.
    Watchdog dog(std::chrono::seconds(60));
    for (int round = 0; round < 8; ++round) {
        const int gauges = focusWnd.Count(WM_STATUS_BAR_GAUGE);
        CCatShot shot = Shot(0, 30.0, 0, &focusWnd);
        cat->CcdFocus(&shot);
        // Progress goes to the focus window once the camera exposes.
        ASSERT_TRUE(WaitUntil([&] { return focusWnd.Count(WM_STATUS_BAR_GAUGE) > gauges + 1; })) << round;
        cat->CcdAbortFocus();
        ASSERT_TRUE(WaitUntil([this] { return !cat->IsBusy(); }, 5000)) << round;
        EXPECT_EQ(Made(), 0) << round;
    }
}
