/*
 * Drives the emulated camera through its own calls and checks what it reports and which pixels it
 * delivers. A run goes Open, SetExposureTime, StartExposure, then GetExposureStatus or ReadImage,
 * and FinishExposure returns the camera to idle. The timing tests move a test clock instead of
 * sleeping. With no sky pointed, frames are flat patterns with fixed values; while a
 * CSimSkyPointedAt object lives, they come from the simulated sky. Settings go through the shared
 * registry, so a value written there can outlast the test that wrote it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "CamTestUtil.h"
#include "CcdEmulation.h"
#include "FwClock.h"
#include "Registry.h"
#include "SimStarSky.h"
#include "Tessel2Detect.h"

TEST(CcdEmulation, OpensAsOneHeadNilCamera)
{
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    EXPECT_TRUE(cam.IsOpen());
    EXPECT_EQ(cam.GetMode(), CCcdBitran::MODE_MAIN);
    CString model, display, label;
    cam.GetModelName(model, display, 1);
    cam.GetHeadLabel(label, 1);
    EXPECT_STREQ(model, "BN-51LN");
    EXPECT_STREQ(label, "260015");
    EXPECT_NEAR(cam.GetControllerVersion(), 1.11, 1e-9);
    EXPECT_NEAR(cam.GetHeadVersion(1), 1.1, 1e-9);
    int can = -1;
    cam.CanAutoGuide(can, 1);
    EXPECT_EQ(can, 0);
    int value = 0;
    BYTE flags = 0;
    CString name;
    // Head 0 is refused, whereas the calls above name head 1.
    EXPECT_FALSE(cam.GetHeadInfo(value, flags, name, 0));
    cam.Close();
    EXPECT_FALSE(cam.IsOpen());
}

TEST(CcdEmulation, ExposureRunsOnTheFrameworkClock)
{
    TestClock clock;
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    ASSERT_TRUE(cam.SetExposureTime(60.0, 1));
    ASSERT_TRUE(cam.StartExposure(0, 1, 0));
    BYTE state = 0;
    double remaining = 0;
    ASSERT_TRUE(cam.GetExposureStatus(state, remaining, 1));
    // The state reads 2 while time is left, 5 once it has run out and 0 after FinishExposure.
    EXPECT_EQ(state, 2);
    EXPECT_DOUBLE_EQ(remaining, 60.0);
    // 59999 ms leaves a 60 s exposure one millisecond short, so the next single step pins the
    // exact change from 2 to 5.
    AfxAdvanceTestClock(59999);
    cam.GetExposureStatus(state, remaining, 1);
    EXPECT_EQ(state, 2);
    AfxAdvanceTestClock(1);
    cam.GetExposureStatus(state, remaining, 1);
    EXPECT_EQ(state, 5);
    cam.FinishExposure(1);
    cam.GetExposureStatus(state, remaining, 1);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(remaining, 0.0);

    // 0.0004 s is 0.4 ms, less than a whole millisecond, and must give an interval of 0.
    cam.SetExposureTime(0.0004, 1);
    cam.StartExposure(0, 1, 0);
    EXPECT_EQ(cam.GetTimerInterval(), 0u);
}

TEST(CcdEmulation, FramesDarkFlatAndMovingBrightRow)
{
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    const int w = 30, h = 100;
    std::vector<WORD> frame(w * h);
    cam.StartExposure(1, 1, 0);
    ASSERT_TRUE(cam.ReadImage(CRect(0, 0, w, h), frame.data(), 1));
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](WORD v) { return v == 128; }));

    cam.StartExposure(0, 1, 0);
    std::vector<int> rows;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(cam.ReadImage(CRect(0, 0, w, h), frame.data(), 1));
        rows.push_back(BrightRow(frame, w));
        // One row of the 100 differs, so 30 * 99 = 2970 pixels hold the background of 256.
        EXPECT_EQ(std::count(frame.begin(), frame.end(), WORD(256)), w * (h - 1));
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        // The row moves 16 down per read and restarts at 0 when it would leave the frame: 80 goes
        // to 96, then 112 is past 99 and gives 0. Eight reads include a restart wherever the first
        // row lies.
        const int expected = rows[i - 1] + 16 >= h ? 0 : rows[i - 1] + 16;
        EXPECT_EQ(rows[i], expected) << "frame " << i;
    }
    EXPECT_EQ(cam.GetReadTotal(), 0);
}

TEST(CcdEmulation, LostLinkFailsTheReadAndClosesTheCamera)
{
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    std::vector<WORD> frame(768 * 512);
    cam.SimulateLinkLoss(3);
    EXPECT_FALSE(cam.ReadImage(CRect(0, 0, 768, 512), frame.data(), 1));
    // The failed read itself closes the camera; the test never calls Close.
    EXPECT_FALSE(cam.IsOpen());
    EXPECT_EQ(cam.GetReadTotal(), 0);
}

TEST(CcdEmulation, WaitsAreBoundedAndReadFromSettings)
{
    TestClock clock;
    CRegistry::Write("Ccd", "EmulationADConvertWaitTime", 1e9);
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    // Overwritten after Open, so the long wait measured below shows that the earlier value was
    // already taken up by then.
    CRegistry::Write("Ccd", "EmulationADConvertWaitTime", 0.0);
    cam.SetExposureTime(1.0, 1);
    cam.StartExposure(0, 1, 0);
    AfxAdvanceTestClock(1000);
    const auto before = AfxTickCount64();
    BYTE state = 0;
    double remaining = 0;
    cam.GetExposureStatus(state, remaining, 1);
    EXPECT_EQ(state, 5);
    // The status call moves the test clock by its own wait. The 1e9 setting is cut to about 60000
    // ms, with 100 ms allowed on top.
    const auto waited = AfxTickCount64() - before;
    EXPECT_GE(waited, 60000);
    EXPECT_LE(waited, 60100);
}

// While the simulated mount points the telescope, the emulated camera reads the star sky there: a focus
// frame of one or two seconds shows stars, a dark none, and with the flat panel lit (the settings file, as a
// user switches it on) the field is even.
TEST(CcdEmulation, ReadsTheSimulatedSkyWhileAMountPoints)
{
    const CSimSkyPointedAt pointed(83.8, -5.4, 800.0);  // the Orion nebula at 800 mm
    // Runs also when an ASSERT leaves the test early, so the lit panel can't carry over into later
    // tests.
    struct Reset {
        ~Reset() { CRegistry::DeleteSection(1, kSimSkySection); }
    } reset;
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    int size[2] = {0, 0};
    cam.GetImageSize(size, 1);
    const int w = size[0], h = size[1];
    ASSERT_GT(w * h, 0);
    auto frame = [&](BYTE dark, double seconds) {
        cam.SetExposureTime(seconds, 1);
        cam.StartExposure(dark, 1, 0);
        std::vector<WORD> s(static_cast<size_t>(w) * h);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns one.
        EXPECT_TRUE(cam.ReadImage(CRect(0, 0, w, h), s.data(), 1));
        cam.FinishExposure(1);
        const std::vector<float> v(s.begin(), s.end());
        return std::pair{Tessel2DetectStars(v, w, h, nullptr).size(), v};
    };
    EXPECT_GE(frame(0, 1.0).first, 5u) << "a focus frame of a second";
    EXPECT_GE(frame(0, 2.0).first, 5u);
    EXPECT_EQ(frame(1, 60.0).first, 0u) << "a dark";
    ASSERT_TRUE(CRegistry::Write(kSimSkySection, "FlatPanel", 1));
    const auto [stars, flat] = frame(0, 2.0);
    EXPECT_EQ(stars, 0u) << "a flat";
    const SimSkyLook look = SimSkyGetLook();
    const auto [lo, hi] = std::minmax_element(flat.begin(), flat.end());
    // The panel adds light in proportion to the 2 s exposure: a background of 100 and 5000 per
    // second would give 10100, with 9100 to 11100 allowed.
    const double level = look.background + 2.0 * look.panelPerSecond;
    EXPECT_GT(*lo, level - 1000.0);
    EXPECT_LT(*hi, level + 1000.0) << "evenly lit";
}

// A centre read-out (the focus window's 中央 of an interface-unit camera) delivers the middle of the simulated
// sky's frame: the stars the whole chip shows there, at their places less the middle's corner.
TEST(CcdEmulation, CentreReadOutIsTheMiddleOfTheChip)
{
    const CSimSkyPointedAt pointed(83.8, -5.4, 800.0);
    CCcdEmulation cam;
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    int size[2] = {0, 0};
    cam.GetImageSize(size, 1);
    const int w = size[0], h = size[1], side = 256;
    // The chip must be larger than the square both ways, or the centre read would not be a real
    // crop.
    ASSERT_GT(std::min(w, h), side);
    auto brightest = [&](BYTE centre, int fw, int fh) {
        int bin[2] = {1, 1};
        cam.SetReadoutMode(bin, centre, 1);
        cam.SetExposureTime(0.1, 1);
        cam.StartExposure(0, 1, 0);
        std::vector<WORD> s(static_cast<size_t>(fw) * fh);
        EXPECT_TRUE(cam.ReadImage(CRect(0, 0, fw, fh), s.data(), 1));
        cam.FinishExposure(1);
        return std::make_pair(s, fw);
    };
    const auto [full, fullWidth] = brightest(0, w, h);
    const auto [middle, middleWidth] = brightest(1, side, side);
    // The brightest pixel of the middle read and of the same square of the whole chip lie at the same place.
    const int ox = (w - side) / 2, oy = (h - side) / 2;
    size_t inFull = 0, inMiddle = 0;
    WORD topFull = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Shifts a square position to its chip position. On a 768 by 512 chip the corner is
            // (256, 128), so (10, 20) is compared with (266, 148).
            const WORD f = full[static_cast<size_t>(y + oy) * fullWidth + x + ox];
            // The strict comparison keeps the first of equally bright pixels in both searches, so
            // ties resolve alike.
            if (f > topFull) topFull = f, inFull = static_cast<size_t>(y) * side + x;
            if (middle[static_cast<size_t>(y) * middleWidth + x] > middle[inMiddle]) inMiddle = static_cast<size_t>(y) * side + x;
        }
    // Without a star in the square, the brightest positions compared next would mean nothing.
    EXPECT_GT(topFull, 1200) << "a star in the middle of the chip";
    // The index is y * side + x, so 5130 splits into column 10 and row 20.
    EXPECT_EQ(inMiddle % side, inFull % side);
    EXPECT_EQ(inMiddle / side, inFull / side);
}
