#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "FwClock.h"
#include "Registry.h"
#include "SbigDriver.h"
#include "SbigSimCamera.h"
#include "SbigSimulator.h"
#include "SimStarSky.h"
#include "Tessel2Detect.h"

namespace {

class SbigSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetTestClock(1.7e9, 0);
        m_previous = SbigInstallDriver(&sim);
    }
    void TearDown() override
    {
        SbigInstallDriver(m_previous);
        AfxClearTestClock();
    }

    std::int16_t Call(std::int16_t command, void* params = nullptr, void* results = nullptr)
    {
        return SBIGUnivDrvCommand(command, params, results);
    }
    // A new driver instance with the device open and the link up; returns its handle.
    std::int16_t Connect(std::uint16_t device)
    {
        SetDriverHandleParams none{-1};
        EXPECT_EQ(Call(CC_SET_DRIVER_HANDLE, &none), CE_NO_ERROR);
        EXPECT_EQ(Call(CC_OPEN_DRIVER), CE_NO_ERROR);
        OpenDeviceParams open{device, 0};
        EXPECT_EQ(Call(CC_OPEN_DEVICE, &open), CE_NO_ERROR);
        EstablishLinkResults link{};
        EXPECT_EQ(Call(CC_ESTABLISH_LINK, nullptr, &link), CE_NO_ERROR);
        GetDriverHandleResults handle{};
        EXPECT_EQ(Call(CC_GET_DRIVER_HANDLE, nullptr, &handle), CE_NO_ERROR);
        return handle.handle;
    }
    void Select(std::int16_t handle)
    {
        SetDriverHandleParams p{handle};
        ASSERT_EQ(Call(CC_SET_DRIVER_HANDLE, &p), CE_NO_ERROR);
    }
    std::uint16_t ExposureStatus()
    {
        QueryCommandStatusParams p{CC_START_EXPOSURE};
        QueryCommandStatusResults r{};
        EXPECT_EQ(Call(CC_QUERY_COMMAND_STATUS, &p, &r), CE_NO_ERROR);
        return r.status;
    }

    CSbigSimulator sim;
    CSbigDriverBackend* m_previous = nullptr;
};

}  // namespace

TEST_F(SbigSimulatorTest, EachInstanceOpensItsOwnCamera)
{
    const int first = sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    const int second = sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_USB);
    const int lpt = sim.AttachCamera(CSbigSimCameraSpec::ST237(), DEV_LPT1);

    const std::int16_t a = Connect(DEV_USB2);
    const std::int16_t b = Connect(DEV_USB);  // the first USB camera not in use
    EXPECT_NE(a, b);
    EXPECT_EQ(sim.CameraOf(a), second);
    EXPECT_EQ(sim.CameraOf(b), first);

    // Both USB cameras are taken now; the parallel port still answers.
    SetDriverHandleParams none{-1};
    Call(CC_SET_DRIVER_HANDLE, &none);
    ASSERT_EQ(Call(CC_OPEN_DRIVER), CE_NO_ERROR);
    OpenDeviceParams open{DEV_USB1, 0};
    EXPECT_EQ(Call(CC_OPEN_DEVICE, &open), CE_DEVICE_IN_USE);
    open.deviceType = DEV_USB;
    EXPECT_EQ(Call(CC_OPEN_DEVICE, &open), CE_CAMERA_NOT_FOUND);
    open = OpenDeviceParams{DEV_LPT1, 0x378};
    EXPECT_EQ(Call(CC_OPEN_DEVICE, &open), CE_NO_ERROR);
    EXPECT_EQ(sim.LastLptAddress(), 0x378);

    // Commands go to the selected instance's camera.
    Select(a);
    GetCcdInfoParams info{CCD_INFO_IMAGING};
    GetCcdInfoResults0 r0{};
    ASSERT_EQ(Call(CC_GET_CCD_INFO, &info, &r0), CE_NO_ERROR);
    EXPECT_EQ(r0.cameraType, ST402_CAMERA);
    Select(b);
    ASSERT_EQ(Call(CC_GET_CCD_INFO, &info, &r0), CE_NO_ERROR);
    EXPECT_EQ(r0.cameraType, ST7_CAMERA);

    // A closed instance keeps its handle and frees its camera.
    EXPECT_EQ(Call(CC_CLOSE_DRIVER), CE_NO_ERROR);
    EXPECT_EQ(sim.CameraOf(b), -1);
    EXPECT_EQ(Call(CC_GET_CCD_INFO, &info, &r0), CE_DRIVER_NOT_OPEN);
    SetDriverHandleParams bad{42};
    EXPECT_EQ(Call(CC_SET_DRIVER_HANDLE, &bad), CE_NO_DRIVER_HANDLE);
    (void)lpt;
}

TEST_F(SbigSimulatorTest, ReportsChipsInBcdAndRefusesMissingChips)
{
    sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_LPT1);
    sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_LPT2);
    Connect(DEV_LPT1);
    GetCcdInfoParams p{CCD_INFO_IMAGING};
    GetCcdInfoResults0 r{};
    ASSERT_EQ(Call(CC_GET_CCD_INFO, &p, &r), CE_NO_ERROR);
    EXPECT_STREQ(r.name, "SBIG ST-7 Dual CCD Camera");
    EXPECT_EQ(r.firmwareVersion, 0x0110);
    ASSERT_EQ(r.readoutModes, 3);
    EXPECT_EQ(r.readoutInfo[0].width, 765);
    EXPECT_EQ(r.readoutInfo[0].gain, 0x0230);
    EXPECT_EQ(r.readoutInfo[0].pixelWidth, 0x0900u);
    EXPECT_EQ(r.readoutInfo[1].pixelWidth, 0x1800u);
    EXPECT_EQ(r.readoutInfo[2].height, 170);
    p.request = CCD_INFO_TRACKING;
    ASSERT_EQ(Call(CC_GET_CCD_INFO, &p, &r), CE_NO_ERROR);
    EXPECT_EQ(r.readoutInfo[0].pixelWidth, 0x1375u);
    p.request = CCD_INFO_EXTENDED;
    GetCcdInfoResults2 serial{};
    ASSERT_EQ(Call(CC_GET_CCD_INFO, &p, &serial), CE_NO_ERROR);
    EXPECT_STREQ(serial.serialNumber, "07A1234");
    p.request = CCD_INFO_EXTENDED_5C;
    GetCcdInfoResults3 r3{};
    EXPECT_EQ(Call(CC_GET_CCD_INFO, &p, &r3), CE_BAD_PARAMETER);

    Connect(DEV_LPT2);
    for (std::uint16_t request : {CCD_INFO_TRACKING, CCD_INFO_EXTENDED2_TRACKING}) {
        p.request = request;
        EXPECT_EQ(Call(CC_GET_CCD_INFO, &p, &r), CE_BAD_PARAMETER) << request;
    }
    StartExposureParams start{1, 100, 0, SC_OPEN_SHUTTER};
    EXPECT_EQ(Call(CC_START_EXPOSURE, &start), CE_BAD_PARAMETER);
}

TEST_F(SbigSimulatorTest, ExposureStatusAdvancesWithTheClockAndReadOutShowsTheStar)
{
    const int id = sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    Connect(DEV_USB1);
    CSbigSky& sky = sim.Camera(id).Sky();
    sky.Place(20.0, 10.0);

    StartExposureParams imaging{0, 200, 0, SC_OPEN_SHUTTER};
    ASSERT_EQ(Call(CC_START_EXPOSURE, &imaging), CE_NO_ERROR);
    StartExposureParams guide{1 | START_EXPOSURE_GUIDE_FLAG, 50, 0, SC_LEAVE_SHUTTER};
    ASSERT_EQ(Call(CC_START_EXPOSURE, &guide), CE_NO_ERROR);
    EXPECT_EQ(ExposureStatus(), CS_INTEGRATING | (CS_INTEGRATING << 2));
    AfxAdvanceTestClock(500);
    EXPECT_EQ(ExposureStatus(), CS_INTEGRATING | (CS_INTEGRATION_COMPLETE << 2));
    AfxAdvanceTestClock(1500);
    EXPECT_EQ(ExposureStatus(), CS_INTEGRATION_COMPLETE | (CS_INTEGRATION_COMPLETE << 2));

    // Rows 9..11 of the tracking chip around the star, binned 1 x 1 from column 18.
    StartReadoutParams readout{1, 0, 9, 18, 3, 5};
    ASSERT_EQ(Call(CC_START_READOUT, &readout), CE_NO_ERROR);
    std::vector<std::uint16_t> rows(15);
    ReadoutLineParams line{1, 0, 18, 5};
    for (int r = 0; r < 3; ++r) ASSERT_EQ(Call(CC_READOUT_LINE, &line, rows.data() + r * 5), CE_NO_ERROR);
    EXPECT_EQ(std::max_element(rows.begin(), rows.end()) - rows.begin(), 1 * 5 + 2);  // (20, 10)
    EXPECT_EQ(Call(CC_UPDATE_CLOCK), CE_NO_ERROR);
    EndReadoutParams end{1};
    EXPECT_EQ(Call(CC_END_READOUT, &end), CE_NO_ERROR);
    EXPECT_EQ(ExposureStatus(), CS_INTEGRATION_COMPLETE);
    EXPECT_EQ(Call(CC_READOUT_LINE, &line, rows.data()), CE_NO_ERROR);  // row 0 after the end

    // A line beyond the chip is refused.
    DumpLinesParams dump{0, 0, 510};
    ASSERT_EQ(Call(CC_DUMP_LINES, &dump), CE_NO_ERROR);
    line.ccd = 0;
    EXPECT_EQ(Call(CC_READOUT_LINE, &line, rows.data()), CE_NO_READOUT);
}

// The cameras' clock runs faster without a jump: a ten-second exposure is over after a sixth of a second,
// and the clock goes on from where it was when the scale is put back.
TEST_F(SbigSimulatorTest, TimeScaleSpeedsUpTheCamerasClockWithoutAJump)
{
    sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    Connect(DEV_USB1);
    AfxAdvanceTestClock(5000);
    const std::int64_t start = sim.TimeMs();
    EXPECT_EQ(start, AfxTickCount64());
    sim.SetTimeScale(60.0);
    EXPECT_EQ(sim.TimeMs(), start);
    StartExposureParams imaging{0, 1000, 0, SC_OPEN_SHUTTER};
    ASSERT_EQ(Call(CC_START_EXPOSURE, &imaging), CE_NO_ERROR);
    AfxAdvanceTestClock(150);
    EXPECT_EQ(ExposureStatus() & 3, CS_INTEGRATING);
    AfxAdvanceTestClock(20);
    EXPECT_EQ(ExposureStatus() & 3, CS_INTEGRATION_COMPLETE);
    EXPECT_EQ(sim.TimeMs(), start + 170 * 60);
    sim.SetTimeScale(1.0);
    AfxAdvanceTestClock(1000);
    EXPECT_EQ(sim.TimeMs(), start + 170 * 60 + 1000);
    sim.SetTimeScale(0.0);  // refused: the clock never stops or runs back
    EXPECT_EQ(sim.TimeScale(), 1.0);
}

// The mount's imperfections come from the settings file when the program opens the camera: values not
// stored keep the sky's own, values out of range are held to it, and the star drifts at the stored rate on
// the framework clock from the first frame or pulse.
TEST_F(SbigSimulatorTest, TheGuideSkyComesFromTheSettingsWhenTheCameraOpens)
{
    struct ForgetSettings {
        ~ForgetSettings() { CRegistry::DeleteSection(CRegistry::keyProduct, kSbigSimSection); }
    } forget;
    const int id = sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    CSbigSky& sky = sim.Camera(id).Sky();
    sky.m_dNoise = 7.0;
    CRegistry::Write(kSbigSimSection, "GuideDriftX", 0.5);
    CRegistry::Write(kSbigSimSection, "GuideDriftY", -0.25);
    CRegistry::Write(kSbigSimSection, "GuidePeriodicX", 1e9);
    CRegistry::Write(kSbigSimSection, "GuidePeriodSec", -60.0);
    EXPECT_EQ(sky.m_dDriftX, 0.0) << "nothing read before the camera is opened";
    Connect(DEV_USB1);
    EXPECT_EQ(sky.m_dDriftX, 0.5);
    EXPECT_EQ(sky.m_dDriftY, -0.25);
    EXPECT_EQ(sky.m_dPeriodicX, 100.0);
    EXPECT_EQ(sky.m_dPeriodSec, 0.0);
    EXPECT_EQ(sky.m_dNoise, 7.0) << "not stored: the sky's own";

    ActivateRelayParams none{0, 0, 0, 0};
    ASSERT_EQ(Call(CC_ACTIVATE_RELAY, &none), CE_NO_ERROR);
    AfxAdvanceTestClock(10000);
    ASSERT_EQ(Call(CC_ACTIVATE_RELAY, &none), CE_NO_ERROR);
    EXPECT_DOUBLE_EQ(sky.StarX(), 96.0 + 5.0);
    EXPECT_DOUBLE_EQ(sky.StarY(), 82.0 - 2.5);

    // Opened again with the drift stopped: the star stays where it drifted to.
    ASSERT_EQ(Call(CC_CLOSE_DEVICE), CE_NO_ERROR);
    CRegistry::Write(kSbigSimSection, "GuideDriftX", 0.0);
    CRegistry::Write(kSbigSimSection, "GuideDriftY", 0.0);
    Connect(DEV_USB1);
    ASSERT_EQ(Call(CC_ACTIVATE_RELAY, &none), CE_NO_ERROR);
    AfxAdvanceTestClock(10000);
    ASSERT_EQ(Call(CC_ACTIVATE_RELAY, &none), CE_NO_ERROR);
    EXPECT_DOUBLE_EQ(sky.StarX(), 101.0);
    EXPECT_DOUBLE_EQ(sky.StarY(), 79.5);
}

TEST_F(SbigSimulatorTest, RelaysAndTiltsMoveTheStarAndReportTheirState)
{
    const int id = sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    Connect(DEV_USB1);
    CSbigSky& sky = sim.Camera(id).Sky();
    sky.Place(50.0, 50.0);
    ActivateRelayParams relay{100, 0, 0, 50};  // X+ 1 s, Y- 0.5 s
    ASSERT_EQ(Call(CC_ACTIVATE_RELAY, &relay), CE_NO_ERROR);
    EXPECT_DOUBLE_EQ(sky.StarX(), 53.0);
    EXPECT_DOUBLE_EQ(sky.StarY(), 48.5);
    QueryCommandStatusParams p{CC_ACTIVATE_RELAY};
    QueryCommandStatusResults r{};
    Call(CC_QUERY_COMMAND_STATUS, &p, &r);
    EXPECT_EQ(r.status, 0x9);  // X+ and Y- closed
    AfxAdvanceTestClock(600);
    Call(CC_QUERY_COMMAND_STATUS, &p, &r);
    EXPECT_EQ(r.status, 0x1);
    AfxAdvanceTestClock(400);
    Call(CC_QUERY_COMMAND_STATUS, &p, &r);
    EXPECT_EQ(r.status, 0x0);

    AOTipTiltParams tilt{2248, 2048};
    ASSERT_EQ(Call(CC_AO_TIP_TILT, &tilt), CE_NO_ERROR);
    EXPECT_DOUBLE_EQ(sky.StarX(), 55.0);
    tilt.xDeflection = 4096;
    EXPECT_EQ(Call(CC_AO_TIP_TILT, &tilt), CE_BAD_PARAMETER);
    AODelayParams delay{2500};
    EXPECT_EQ(Call(CC_AO_DELAY, &delay), CE_NO_ERROR);
    EXPECT_EQ(sim.Camera(id).AODelay(), 2500u);
}

// The AO frame as the camera gives it: the tracking chip integrates through the AO delay, which holds the
// caller for its time, and is then read from the top of the chip, its extra lines first. A dump of the
// extra lines plus the box's top rows brings the read to the box: the star shows where it stands, at every
// binning and box. The tilts the unit took are kept with where the star stood.
TEST_F(SbigSimulatorTest, AnAOFrameAfterTheDelayShowsTheStarWhereItStands)
{
    const CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    const int id = sim.AttachCamera(spec, DEV_USB);
    Connect(DEV_USB1);
    CSbigSky& sky = sim.Camera(id).Sky();
    sky.m_dBackground = 0.0;
    const int extra = spec.tracking.dumpExtra;
    ASSERT_GT(extra, 0);
    std::mt19937 random(95);
    for (int trial = 0; trial < 24; ++trial) {
        const int bin = 1 + trial % 2;
        const double x = std::uniform_real_distribution<double>(30.0, 160.0)(random);
        const double y = std::uniform_real_distribution<double>(30.0, 130.0)(random);
        sky.Place(x, y);
        AOTipTiltParams tilt{static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1500, 2600)(random)),
                             static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1500, 2600)(random))};
        ASSERT_EQ(Call(CC_AO_TIP_TILT, &tilt), CE_NO_ERROR);
        const CSbigSimTilt taken = sim.Camera(id).Tilts().back();
        EXPECT_EQ(taken.x, tilt.xDeflection);
        EXPECT_DOUBLE_EQ(taken.starX, sky.StarX());
        EXPECT_NEAR(taken.starX - taken.mountX, (tilt.xDeflection - 2048) * sky.m_dPixelsPerTilt, 1e-9);
        EXPECT_NEAR(taken.starY - taken.mountY, (tilt.yDeflection - 2048) * sky.m_dPixelsPerTilt, 1e-9);

        const std::int64_t before = AfxTickCount64();
        AODelayParams delay{20000};  // 20 ms
        ASSERT_EQ(Call(CC_AO_DELAY, &delay), CE_NO_ERROR);
        EXPECT_GE(AfxTickCount64() - before, 20) << "the delay holds the caller";
        // A 9 x 9 box (binned) around the star, as the AO reads it.
        const int half = 4;
        const int left = static_cast<int>(sky.StarX() / bin) - half, top = static_cast<int>(sky.StarY() / bin) - half;
        DumpLinesParams dump{1, 0, static_cast<std::uint16_t>(bin * top + extra)};
        ASSERT_EQ(Call(CC_DUMP_LINES, &dump), CE_NO_ERROR);
        ReadoutLineParams line{1, static_cast<std::uint16_t>(bin - 1), static_cast<std::uint16_t>(left), 2 * half + 1};
        double sum = 0, sx = 0, sy = 0;
        for (int row = 0; row <= 2 * half; ++row) {
            std::uint16_t samples[2 * half + 1];
            ASSERT_EQ(Call(CC_READOUT_LINE, &line, samples), CE_NO_ERROR);
            for (int col = 0; col <= 2 * half; ++col) {
                sum += samples[col];
                sx += samples[col] * (left + col);
                sy += samples[col] * (top + row);
            }
        }
        ASSERT_GT(sum, 0.0);
        // The centroid in binned pixels: a binned pixel i covers unbinned i x bin .. (i + 1) x bin.
        EXPECT_NEAR(sx / sum, (sky.StarX() - (bin - 1) / 2.0) / bin, 0.15) << "bin " << bin;
        EXPECT_NEAR(sy / sum, (sky.StarY() - (bin - 1) / 2.0) / bin, 0.15) << "bin " << bin;
    }
}

TEST_F(SbigSimulatorTest, FaultSwitches)
{
    const int id = sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_USB);
    Connect(DEV_USB1);

    // Only the named command fails, and only as often as asked.
    sim.FailNextCalls(2, CC_QUERY_COMMAND_STATUS);
    QueryCommandStatusParams p{CC_START_EXPOSURE};
    QueryCommandStatusResults r{};
    EXPECT_EQ(Call(CC_UPDATE_CLOCK), CE_NO_ERROR);
    EXPECT_EQ(Call(CC_QUERY_COMMAND_STATUS, &p, &r), CE_FAULT);
    EXPECT_EQ(Call(CC_QUERY_COMMAND_STATUS, &p, &r), CE_FAULT);
    EXPECT_EQ(Call(CC_QUERY_COMMAND_STATUS, &p, &r), CE_NO_ERROR);
    EXPECT_EQ(sim.CountCalls(CC_QUERY_COMMAND_STATUS), 3);

    // Never finish: the exposure integrates forever.
    sim.SetNeverFinish(true);
    StartExposureParams start{0, 1, 0, SC_OPEN_SHUTTER};
    ASSERT_EQ(Call(CC_START_EXPOSURE, &start), CE_NO_ERROR);
    AfxAdvanceTestClock(100000);
    EXPECT_EQ(ExposureStatus(), CS_INTEGRATING);
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).exposureTime, 1u);

    // A lost link fails every camera command until it comes back.
    sim.LoseLink(id);
    EXPECT_EQ(Call(CC_QUERY_COMMAND_STATUS, &p, &r), CE_LINK_LOST);
    EXPECT_EQ(Call(CC_ESTABLISH_LINK), CE_CAMERA_NOT_FOUND);
    sim.LoseLink(id, false);
    EXPECT_EQ(Call(CC_ESTABLISH_LINK), CE_NO_ERROR);
    EXPECT_EQ(Call(CC_QUERY_COMMAND_STATUS, &p, &r), CE_NO_ERROR);
}

TEST_F(SbigSimulatorTest, CameraCommandsNeedALink)
{
    sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_LPT1);
    SetDriverHandleParams none{-1};
    Call(CC_SET_DRIVER_HANDLE, &none);
    QueryTemperatureStatusResults t{};
    EXPECT_EQ(Call(CC_QUERY_TEMPERATURE_STATUS, nullptr, &t), CE_DRIVER_NOT_OPEN);
    ASSERT_EQ(Call(CC_OPEN_DRIVER), CE_NO_ERROR);
    EXPECT_EQ(Call(CC_OPEN_DRIVER), CE_DRIVER_NOT_CLOSED);
    EXPECT_EQ(Call(CC_QUERY_TEMPERATURE_STATUS, nullptr, &t), CE_DEVICE_NOT_OPEN);
    OpenDeviceParams open{DEV_LPT1, 0};
    ASSERT_EQ(Call(CC_OPEN_DEVICE, &open), CE_NO_ERROR);
    EXPECT_EQ(Call(CC_QUERY_TEMPERATURE_STATUS, nullptr, &t), CE_NO_LINK);
    ASSERT_EQ(Call(CC_ESTABLISH_LINK), CE_NO_ERROR);
    EXPECT_EQ(Call(CC_QUERY_TEMPERATURE_STATUS, nullptr, &t), CE_NO_ERROR);
    EXPECT_EQ(t.ambientThermistor, 2048);
    EXPECT_EQ(Call(99), CE_BAD_COMMAND);
}

// While the simulated mount points the telescope, the imaging chip reads the star sky there: a focus frame
// of one or two seconds shows stars, a dark (shutter closed) none, and with the flat panel lit the field is
// even.
TEST_F(SbigSimulatorTest, ImagingChipReadsTheSimulatedSkyWhileAMountPoints)
{
    const CSimSkyPointedAt pointed(83.8, -5.4, 800.0);  // the Orion nebula at 800 mm
    sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    Connect(DEV_USB1);
    const int w = 765, h = 510;
    auto frame = [&](std::uint32_t hundredths, std::uint16_t shutter) {
        StartExposureParams start{0, hundredths, 0, shutter};
        EXPECT_EQ(Call(CC_START_EXPOSURE, &start), CE_NO_ERROR);
        AfxAdvanceTestClock(hundredths * 10 + 10);
        StartReadoutParams readout{0, 0, 0, 0, static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(w)};
        EXPECT_EQ(Call(CC_START_READOUT, &readout), CE_NO_ERROR);
        std::vector<std::uint16_t> s(static_cast<size_t>(w) * h);
        ReadoutLineParams line{0, 0, 0, static_cast<std::uint16_t>(w)};
        for (int r = 0; r < h; ++r) EXPECT_EQ(Call(CC_READOUT_LINE, &line, s.data() + static_cast<size_t>(r) * w), CE_NO_ERROR);
        EndReadoutParams end{0};
        EXPECT_EQ(Call(CC_END_READOUT, &end), CE_NO_ERROR);
        const std::vector<float> v(s.begin(), s.end());
        return std::pair{Tessel2DetectStars(v, w, h, nullptr).size(), v};
    };
    EXPECT_GE(frame(100, SC_OPEN_SHUTTER).first, 5u) << "a focus frame of a second";
    EXPECT_GE(frame(200, SC_OPEN_SHUTTER).first, 5u);
    EXPECT_EQ(frame(200, SC_CLOSE_SHUTTER).first, 0u) << "a dark";
    SimSkyLook look;
    look.flatPanel = true;
    SimSkySetLook(look);
    const auto [stars, flat] = frame(200, SC_OPEN_SHUTTER);
    EXPECT_EQ(stars, 0u) << "a flat";
    const auto [lo, hi] = std::minmax_element(flat.begin(), flat.end());
    const double level = look.background + 2.0 * look.panelPerSecond;
    EXPECT_GT(*lo, level - 1000.0);
    EXPECT_LT(*hi, level + 1000.0) << "evenly lit";
}
