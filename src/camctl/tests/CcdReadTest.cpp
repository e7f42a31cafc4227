// Frames into float images, FITS files and display levels.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CamTestUtil.h"
#include "Fits.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "VelImage.h"
#include "Watchdog.h"

namespace {

// Copies samples row by row, sample y * w + x going to pixel (x, y). The vector has to hold at
// least w * h values, since the index is not checked.
CVelImage MakeImage(int w, int h, const std::vector<float>& samples)
{
    // -32 is the FITS code for 32-bit floating point samples, and the float cast in the loop below
    // depends on it.
    CVelImage image(-32, w, h, 1, 1.0, 0.0, 0, nullptr, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *static_cast<float*>(image.GetImageAdr(x, y, 0)) = samples[static_cast<size_t>(y) * w + x];
    return image;
}

}  // namespace

TEST(CcdRead, OneExposureFromRequestToFitsFile)
{
    Watchdog dog;
    UseEmulation();
    // The exposure is timed on this clock, so the test passes 30 s without a real wait.
    AfxSetTestClock(1.7e9, 0);
    TestCcdCtrl worker;
    ASSERT_TRUE(ConnectEmulation(worker));

    dog.Step("expose");
    CCcdExposure exp;
    exp.m_dExpTime = 30.0;
    exp.m_rcImage = CRect(0, 0, 100, 60);
    ASSERT_TRUE(worker.Exposure(1, &exp, 1, nullptr));
    CEvent started, ended;
    ASSERT_TRUE(worker.Exposure(EXPOSURE_START, nullptr, 1, &started));
    // A lock with timeout 0 only looks at the event, so the waiting and its limit are left to
    // WaitUntil.
    ASSERT_TRUE(WaitUntil([&] { return started.Lock(0) == TRUE; }));
    AfxAdvanceTestClock(30000);
    CCcdStatus status;
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsInExposure(&status, 1); }));
    ASSERT_TRUE(worker.Exposure(EXPOSURE_END, nullptr, 1, &ended));
    ASSERT_TRUE(WaitUntil([&] { return ended.Lock(0) == TRUE; }));

    dog.Step("read");
    CVelImage image;
    // Read reports success as 0, as CFits::Read does, while Exposure and WriteFitsFile report it
    // as nonzero.
    ASSERT_EQ(worker.Read(&image, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 60);
    EXPECT_EQ(image.GetBitsPixel(), -32);
    EXPECT_EQ(image.GetPlanes(), 1);
    EXPECT_STREQ(image.GetOrgFileFormat(), "CCD");
    // The pixels are floats in memory; this separate field keeps the 16-bit depth of the source,
    // which the file written below has again.
    EXPECT_EQ(image.GetOrgBitsPixel(), 16);
    int bright = 0;
    for (int y = 0; y < 60; ++y) {
        const double v = image.GetPixel(0, y);
        EXPECT_TRUE(v == 256.0 || v == 32767.0) << y;
        bright += v == 32767.0;
    }
    EXPECT_LE(bright, 1);

    dog.Step("levels and file");
    worker.DoAutoLevel(&image, nullptr);
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/frame.fits").toUtf8();
    ASSERT_EQ(CCcdCtrl::WriteFitsFile(&image, path.constData(), 0), 1);
    // A successful write changes the image's origin from CCD to FITS and marks it saveable. The
    // next test checks that a failed write does neither.
    EXPECT_STREQ(image.GetOrgFileFormat(), "FITS");
    EXPECT_EQ(image.GetOrgBitsPixel(), 16);
    EXPECT_EQ(image.GetSaveableFile(), 1);
    CImage back;
    ASSERT_EQ(CFits::Read(&back, path.constData(), 1, nullptr, nullptr), 0);
    EXPECT_EQ(back.GetBitsPixel(), 16);
    EXPECT_EQ(back.GetWidth(), 100);
    // Checks column 3 in rows 0, 7, ... 56: going from float to 16 bits and back must not change a
    // value.
    for (int y = 0; y < 60; y += 7) EXPECT_DOUBLE_EQ(back.GetPixel(3, y), image.GetPixel(3, y)) << y;
    worker.Connection(1, nullptr, 1);
    AfxClearTestClock();
}

TEST(CcdRead, FailedFitsWriteIsReportedAndChangesNothing)
{
    std::vector<AfxMessageBoxCall> boxes;
    // Answers the message box in place of a user and records it. The lambda refers to the local
    // vector, so it has to be removed before the test returns.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        boxes.push_back(box);
        return IDOK;
    });
    CVelImage image = MakeImage(2, 1, {1, 2});
    image.SetOrgFileFormat("CCD");
    image.SetOrgBitsPixel(16);
    EXPECT_EQ(CCcdCtrl::WriteFitsFile(&image, "/nonexistent-folder/x.fits", 0), 0);
    AfxSetMessageBoxResponder({});
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(image.GetOrgFileFormat(), "CCD");
    EXPECT_EQ(image.GetSaveableFile(), 0);
}

TEST(CcdRead, MaxPixelTakesTheLastOfEqualsAndClipsTheArea)
{
    CVelImage image = MakeImage(3, 3, {1, 9, 2, 3, 4, 9, 5, 6, 7});
    struct Case {
        CRect* area;
        int x, y;
        double v;
    };
    CRect beyond(1, -5, 10, 2), corner(0, 2, 1, 3);
    // The value 9 stands at (1, 0) and (2, 1), and the later one in row order wins. The area
    // "beyond" is cut to columns 1..2 and rows 0..1, which still hold both. "corner" excludes its
    // right and bottom edges, leaving the single pixel (0, 2) with value 5.
    const Case cases[] = {{nullptr, 2, 1, 9}, {&beyond, 2, 1, 9}, {&corner, 0, 2, 5}};
    for (const Case& c : cases) {
        int x = -1, y = -1;
        double v = 0;
        CCcdCtrl::GetMaxPixel(&image, c.area, &x, &y, &v);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(v, c.v);
    }
}

TEST(CcdRead, LevelsAreCutToTheDecimalsTheirRangeNeeds)
{
    TestCcdCtrl worker;
    struct Case {
        double range;
        int fig;
        double value, cut;
    };
    // Cutting goes downwards, not towards zero: -1.25 at one decimal becomes -1.3. A range of 0
    // gives step 0 and no decimals, so 7.7 becomes 7.
    const Case cases[] = {{100, 1, 12.345, 12.3}, {65535, 0, 12.9, 12}, {1, 3, 0.12345, 0.123},
                          {0, 0, 7.7, 7}, {100, 1, -1.25, -1.3}};
    for (const Case& c : cases) {
        // The step is 1/1024 of the range: 100 gives about 0.098 and one decimal, 1 gives about
        // 0.00098 and three, 65535 gives about 64 and none.
        const double step = c.range * 0.0009765625;
        EXPECT_EQ(worker.GetFig(step), c.fig) << c.range;
        EXPECT_NEAR(worker.V(c.value, step), c.cut, 1e-12) << c.range;
    }
}

// The guide calibration's and the AO log's frames (camera words after the dark and the noise cut): a
// sample pushed below zero clips alone, and the star cores above 32767 keep their values.
TEST(CcdRead, CalibrationFramesKeepTheirStarCoresWhateverSampleFallsBelowZero)
{
    const struct {
        std::vector<float> samples;
        std::vector<double> written;
    } cases[] = {
        {{-0.6f, 40000.0f, 65535.0f, 100.0f}, {0.0, 40000.0, 65535.0, 100.0}},
        {{-5.0f, 32768.0f, 70000.0f, 0.0f}, {0.0, 32768.0, 65535.0, 0.0}},
        {{-300.0f, 1200.0f, 32767.0f, 5.0f}, {-300.0, 1200.0, 32767.0, 5.0}},  // the signed form holds these
        {{3.0f, 1200.0f, 60000.0f, 5.0f}, {3.0, 1200.0, 60000.0, 5.0}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples[0]);
        CVelImage image = MakeImage(2, 2, c.samples);
        // MakeImage sets neither mark, so the frame is given those that a frame from the camera's
        // Read carries.
        image.SetOrgFileFormat("CCD");
        image.SetOrgBitsPixel(16);
        // Every case writes to the same path, so a write also has to replace the file of the case
        // before.
        const QByteArray path = (dir.path() + "/calib.fits").toUtf8();
        ASSERT_EQ(CCcdCtrl::WriteFitsFile(&image, path.constData(), 0), 1);
        CImage back;
        ASSERT_EQ(CFits::Read(&back, path.constData(), 1, nullptr, nullptr), 0);
        EXPECT_EQ(back.GetBitsPixel(), 16);
        std::vector<double> read;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) read.push_back(back.GetPixel(x, y));
        // Compares all four samples in row order. In the second case -5 becomes 0 and 70000
        // becomes 65535, the two ends of the unsigned range, while 32768 next to them stays as it
        // is.
        EXPECT_EQ(read, c.written);
    }
}
