// The camera pseudo file "CCD:": the last frame of the controller's active camera (the emulated camera,
// on real threads), and the error without a controller or a camera.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Cat.h"
#include "ImgioTestSupport.h"
#include "ReadParam.h"
#include "Sound.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "UiInbox.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "Watchdog.h"

namespace {

using imgiotest::IoFolder;

bool WaitUntil(const std::function<bool()>& pred, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        fw::DrainUiInbox();
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

class CcdRead : public IoFolder {
protected:
    void SetUp() override
    {
        IoFolder::SetUp();
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        CRegistry::Write("AutoGuide", "ThreadInterval", 1);
        previousSound = fw::SetSoundBackend(std::make_shared<fw::SilentSoundBackend>());  // no device in tests
        ASSERT_TRUE(owner.CreateRecorder());
        // The frame delivered by the exposure is the window's to delete.
        owner.SetHandler([](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message == WM_CAT_NEWIMAGE) delete reinterpret_cast<CCatShot*>(lParam);
            return 0;
        });
        cat = std::make_unique<CCat>(&owner);
        cat->Start();
    }
    void TearDown() override
    {
        {
            Watchdog dog(std::chrono::seconds(20));
            dog.Step("destroying the controller");
            cat.reset();
        }
        fw::DrainUiInbox();
        fw::SetSoundBackend(previousSound);
        IoFolder::TearDown();
    }

    std::shared_ptr<fw::SoundBackend> previousSound;
    CRecordingWnd owner;
    std::unique_ptr<CCat> cat;
};

}  // namespace

TEST_F(CcdRead, ReadsTheLastFrameOfTheActiveCamera)
{
    Watchdog dog(std::chrono::seconds(20));
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    CCatShot shot;
    shot.m_Exposure.m_rcImage = CRect(0, 0, 48, 30);
    shot.m_Exposure.m_dExpTime = 0.05;
    cat->CcdExposure(&shot);
    dog.Step("exposure");
    ASSERT_TRUE(WaitUntil([this] { return !cat->IsBusy(); }, 8000));

    dog.Step("read CCD:");
    CVelImage image;
    CReadParam param;
    param.SetFileTypeDefaulted("CCD:");
    param.SetpCat(cat.get());
    int autoLevel = -1;
    ASSERT_EQ(CVelImageIO::ReadFile(&image, "CCD:", &param, -32, &autoLevel), 1) << (m_boxes.empty() ? "" : m_boxes[0]);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(image.GetWidth(), 48);
    EXPECT_EQ(image.GetHeight(), 30);
    EXPECT_EQ(image.GetPlanes(), 1);
    EXPECT_EQ(image.GetBitsPixel(), -32);
    // One of two rows may be the emulated camera's bright row.
    EXPECT_TRUE(image.GetRowAdr(0, 0)[0] == 256.0f || image.GetRowAdr(1, 0)[0] == 256.0f);
    // What image reading relies on, and what the controller sets.
    EXPECT_STREQ(image.GetOrgFileName(), "CCDｶﾒﾗ");
    EXPECT_STREQ(image.GetOrgFileFormat(), "CCD");
    EXPECT_EQ(image.GetOrgBitsPixel(), 16);
    EXPECT_EQ(image.GetOrgPlanes(), 1);
    EXPECT_EQ(image.GetSaveableFormat(), 1);
    EXPECT_EQ(image.GetSaveableFile(), 0);
    EXPECT_STREQ(image.GetCameraMaker(), "CCDｶﾒﾗ");
    EXPECT_STREQ(image.GetCameraModel(), "CCD");
}

TEST_F(CcdRead, WithoutControllerOrCameraTheReadFailsWithCode4)
{
    struct Case {
        const char* name;
        bool withController;
    };
    for (const Case c : {Case{"no controller", false}, Case{"no camera", true}}) {
        m_boxes.clear();
        CVelImage image;
        CReadParam param;
        param.SetFileTypeDefaulted("ccd:");
        if (c.withController) param.SetpCat(cat.get());
        EXPECT_EQ(CVelImageIO::ReadFile(&image, "ccd:", &param, -32, nullptr), 0) << c.name;
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_boxes[0], ErrorBox(4, "ccd:")) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
}
