// SBIG cameras: exposure, read-out and cooling on the simulated driver.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CcdSbigTemperature.h"
#include "CcdSbigTestFixture.h"

TEST(SbigThermistor, TablesAndSetPoints)
{
    struct Row {
        int ad, ccd, ambient;
    };
    // Temperatures are in tenths of a degree and fall as the converter reading rises. The two
    // sensors have separate curves: reading 1000 means 23.0 degrees on the chip but 49.7 for the
    // ambient sensor.
    const Row rows[] = {{1, 2134, 2073},    {2, 1950, 1921},   {100, 907, 1058},    {1000, 230, 497},  {2000, -56, 260},
                        {2048, -68, 250},   {3000, -335, 29},  {4000, -1056, -567}, {4095, -2271, -1573}};
    for (const Row& r : rows) {
        EXPECT_EQ(CSbigThermistor::CcdTenths(r.ad), r.ccd) << r.ad;
        EXPECT_EQ(CSbigThermistor::AmbientTenths(r.ad), r.ambient) << r.ad;
    }
    // Reading 0 gives 1000.0 degrees, far above the 213.4 of reading 1.
    EXPECT_EQ(CSbigThermistor::CcdTenths(0), 10000);

    // Targets round to the nearest tenth, halves away from zero, and are limited to +-150 degrees.
    struct Target {
        float c;
        int tenths, setPoint;
    };
    // Set points run against the temperature: 1087 for 20 degrees, 1780 for 0, 2169 for -10. -200
    // is first limited to -1500 tenths and so shares set point 4078 with -150.
    const Target targets[] = {{-10.0f, -100, 2169}, {20.0f, 200, 1087},    {0.0f, 0, 1780},
                              {-150.0f, -1500, 4078}, {-200.0f, -1500, 4078}, {150.0f, 1500, 11},
                              {-0.05f, -1, 1787},     {-12.34f, -123, 2257}};
    for (const Target& t : targets) {
        EXPECT_EQ(CSbigThermistor::TargetTenths(t.c), t.tenths) << t.c;
        EXPECT_EQ(CSbigThermistor::CcdSetPoint(t.tenths), t.setPoint) << t.c;
    }
}

TEST_F(SbigCameraTest, CoolsToTheTargetAndSwitchesOff)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    double ambient = 0.0;
    ASSERT_EQ(camera->GetAmbientTemperature(ambient, 1), 1);
    EXPECT_DOUBLE_EQ(ambient, 25.0);

    camera->SetCooling(1, -10.0, 1);
    // The command is looked up only after the idle pass, so the check covers the setter and the
    // pass together.
    camera->IdleCooling();
    auto sent = sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION);
    EXPECT_EQ(sent.regulation, REGULATION_ON);
    // The driver takes a converter reading, not degrees: -10.0 becomes -100 tenths and then set
    // point 2169.
    EXPECT_EQ(sent.ccdSetpoint, CSbigThermistor::CcdSetPoint(-100));
    AfxAdvanceTestClock(120000);
    double temp = 0.0, target = 0.0;
    int on = 0, power = 0;
    double level = -1.0;
    ASSERT_EQ(camera->GetTemperature(temp, 1), 1);
    // Temperatures come back through whole converter counts, and near -10 degrees one count is
    // worth about 0.026 degrees, hence a tolerance instead of equality.
    EXPECT_NEAR(temp, -10.0, 0.05);
    camera->GetCooling(on, target, 0);
    EXPECT_EQ(on, 1);
    EXPECT_NEAR(target, -10.0, 0.05);
    ASSERT_EQ(camera->GetCoolerPower(level, power, 1), 1);
    EXPECT_EQ(level, 0.0);
    EXPECT_GT(power, 0);

    // The tracking chip of a two-chip camera has no cooling of its own.
    camera->SetCooling(0, 0.0, 0);
    camera->IdleCooling();
    // Regulation still on means that the request to switch off, made for chip 0, did not stop the
    // imaging chip's cooling.
    EXPECT_EQ(sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION).regulation, REGULATION_ON);

    struct Power {
        int asked;
        std::uint16_t regulation, value;
    };
    // Power is limited to one byte, so 300 is sent as 255. A negative request switches regulation
    // off with value 0 instead of overriding it.
    for (const Power& p : {Power{300, REGULATION_OVERRIDE, 255}, Power{17, REGULATION_OVERRIDE, 17},
                           Power{-5, REGULATION_OFF, 0}}) {
        ASSERT_EQ(camera->SetCoolerPower(p.asked, 1), 1);
        sent = sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION);
        EXPECT_EQ(sent.regulation, p.regulation) << p.asked;
        EXPECT_EQ(sent.ccdSetpoint, p.value) << p.asked;
    }
    // Switched off: the idle pass keeps it off.
    camera->IdleCooling();
    EXPECT_EQ(sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION).regulation, REGULATION_OFF);

    // A hundred failures in a row outlast the repeated tries of one command. The camera then gives
    // up, returns 0 and closes itself.
    sim.FailNextCalls(100, CC_SET_TEMPERATURE_REGULATION);
    EXPECT_EQ(camera->SetCoolerPower(10, 1), 0);
    EXPECT_EQ(camera->IsOpen(), 0);
}

TEST_F(SbigCameraTest, ExposesAndReadsTheImagingChip)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7(), &id);
    sim.Camera(id).Sky().Place(300.0, 150.0);
    int bin[2] = {1, 1};
    ASSERT_EQ(camera->SetReadoutMode(bin, 0, 1), 1);
    // 0.125 s is 12.5 hundredths, and the driver gets 12 whole ones. The remaining time reported
    // below still starts from the full 0.125.
    ASSERT_EQ(camera->SetExposureTime(0.125, 1), 1);
    ASSERT_EQ(camera->StartExposure(0, 1, 0), 1);
    auto start = sim.LastParams<StartExposureParams>(CC_START_EXPOSURE);
    // The numbering is reversed between the layers: the camera's chip argument 1 means the imaging
    // chip, which is ccd 0 for the driver, and argument 0 means the tracking chip, ccd 1.
    EXPECT_EQ(start.ccd, 0);
    EXPECT_EQ(start.exposureTime, 12u);
    EXPECT_EQ(start.openShutter, SC_OPEN_SHUTTER);

    // Both start with values that no check below expects, so a call that left them alone would be
    // noticed. State 2 stands for a running exposure and 5 for a finished one.
    BYTE state = 9;
    double remaining = -1.0;
    ASSERT_EQ(camera->GetExposureStatus(state, remaining, 1), 1);
    EXPECT_EQ(state, 2);
    EXPECT_DOUBLE_EQ(remaining, 0.125);
    AfxAdvanceTestClock(200);
    ASSERT_EQ(camera->GetExposureStatus(state, remaining, 1), 1);
    EXPECT_EQ(state, 5);
    EXPECT_EQ(remaining, 0.0);
    ASSERT_EQ(camera->EndExposure(1), 1);

    // Rows 100..199 around the star; the read counters count the rows and return to 0.
    std::vector<WORD> frame(200 * 100);
    // Right and bottom are exclusive, so this is 200 columns by 100 rows. ReadImage is given no
    // buffer size; the vector has to match the rectangle.
    RECT rect{250, 100, 450, 200};
    // Drops the earlier calls so that the counts below belong to this read alone.
    sim.ClearCalls();
    ASSERT_EQ(camera->ReadImage(rect, frame.data(), 1), 1);
    EXPECT_EQ(sim.CountCalls(CC_READOUT_LINE), 100);
    EXPECT_EQ(sim.CountCalls(CC_UPDATE_CLOCK), 1);
    const auto readout = sim.LastParams<StartReadoutParams>(CC_START_READOUT);
    EXPECT_EQ(readout.top, 100);
    EXPECT_EQ(readout.left, 250);
    EXPECT_EQ(readout.height, 100);
    EXPECT_EQ(readout.width, 200);
    // The position is relative to the rectangle: the star at (300, 150) less the corner (250, 100)
    // is (50, 50), index 50 * 200 + 50 = 10050.
    const auto peak = std::max_element(frame.begin(), frame.end()) - frame.begin();
    EXPECT_EQ(peak % 200, 50);  // column 300
    EXPECT_EQ(peak / 200, 50);  // row 150
    EXPECT_EQ(camera->GetReadTotal(), 0);
    EXPECT_EQ(camera->GetReadDone(), 0);
    ASSERT_EQ(camera->EndReadout(1), 1);
}

namespace {

// Samples the camera's read counters at every line the driver delivers.
class CountingDriver : public CSbigDriverBackend {
public:
    // Keeps references to the wrapped driver and to the caller's camera pointer, so both must
    // outlive this object, and a later change of the pointer is seen here. Commands are passed on
    // unchanged.
    CountingDriver(CSbigDriverBackend& inner, CCcdDevice*& camera) : m_inner(inner), m_camera(camera) {}
    std::int16_t Command(std::int16_t command, void* parameters, void* results) override
    {
        // Samples before the line is passed on, so the row being fetched is not counted yet. That
        // is why a read of 100 rows shows 0 done at the first line and 99 at the last.
        if (command == CC_READOUT_LINE && m_camera) seen.emplace_back(m_camera->GetReadTotal(), m_camera->GetReadDone());
        return m_inner.Command(command, parameters, results);
    }
    std::vector<std::pair<int, int>> seen;

private:
    CSbigDriverBackend& m_inner;
    CCcdDevice*& m_camera;
};

}  // namespace

TEST_F(SbigCameraTest, ReadCountersFollowTheRows)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST402());
    CCcdDevice* device = camera.get();
    CountingDriver counting(sim, device);
    // Put in place after the camera was opened, so only the read passes through it.
    SbigInstallDriver(&counting);
    std::vector<WORD> frame(10 * 100);
    ASSERT_EQ(camera->ReadImage(RECT{0, 100, 10, 200}, frame.data(), 1), 1);
    // The counting driver is destroyed before the camera, being declared after it, so the
    // simulator has to be the installed driver again by then.
    SbigInstallDriver(&sim);
    ASSERT_EQ(counting.seen.size(), 100u);
    EXPECT_EQ(counting.seen.front(), std::make_pair(100, 0));
    EXPECT_EQ(counting.seen.back(), std::make_pair(100, 99));
}

TEST_F(SbigCameraTest, ShutterCommandsOfDarkAndGuideExposures)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    camera->SetExposureTime(10.0, 1);
    ASSERT_EQ(camera->StartExposure(1, 1, 0), 1);  // dark on a two-chip camera closes the shutter
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).openShutter, SC_CLOSE_SHUTTER);

    // A guide exposure while the imaging exposure runs leaves the shutter alone and carries the guide bit.
    ASSERT_EQ(camera->StartTracking(2, 2, 0.5, 2.0, 10, 0, 0, 0), 1);
    auto start = sim.LastParams<StartExposureParams>(CC_START_EXPOSURE);
    EXPECT_EQ(start.ccd, 1 | START_EXPOSURE_GUIDE_FLAG);
    EXPECT_EQ(start.exposureTime, 100u);  // 0.5 s times the factor 2
    EXPECT_EQ(start.openShutter, SC_LEAVE_SHUTTER);
    EXPECT_EQ(camera->IsTracking(), 1);

    BYTE track = 9;
    ASSERT_EQ(camera->GetTrackResult(track), 1);
    EXPECT_EQ(track, 1);
    // 1000 ms is exactly the 100 hundredths sent, so the result turns from 1, running, to 2,
    // finished.
    AfxAdvanceTestClock(1000);
    ASSERT_EQ(camera->GetTrackResult(track), 1);
    EXPECT_EQ(track, 2);
    ASSERT_EQ(camera->EndTracking(), 1);
    // The end command has to carry the same guide bit as the start, as the imaging exposure is
    // still running.
    EXPECT_EQ(sim.LastParams<EndExposureParams>(CC_END_EXPOSURE).ccd, 1 | START_EXPOSURE_GUIDE_FLAG);

    // The guide chip is read during the imaging exposure with the guide binning.
    std::vector<WORD> guide(20 * 10);
    // The rectangle counts binned pixels, 20 columns by 10 rows, which is why its top of 5 is
    // multiplied by the binning for the lines dumped below.
    ASSERT_EQ(camera->ReadTrackingImage(RECT{10, 5, 30, 15}, guide.data()), 1);
    const auto dump = sim.LastParams<DumpLinesParams>(CC_DUMP_LINES);
    EXPECT_EQ(dump.ccd, 1);
    EXPECT_EQ(dump.lineLength, 2 * 5 + 2);  // BinningX x top + the tracking chip's extra lines
    EXPECT_EQ(sim.LastParams<ReadoutLineParams>(CC_READOUT_LINE).readoutMode, 1);
    ASSERT_EQ(camera->FinishTracking(), 1);
    EXPECT_EQ(camera->IsTracking(), 0);

    // Once the imaging exposure is over, a tracking-chip light frame opens the shutter again.
    ASSERT_EQ(camera->EndExposure(1), 1);
    ASSERT_EQ(camera->StartExposure(0, 0, 0), 1);
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).openShutter, SC_OPEN_SHUTTER);
    ASSERT_EQ(camera->StartExposure(0, 0, 1), 1);  // keep the shutter
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).openShutter, SC_LEAVE_SHUTTER);
}

TEST_F(SbigCameraTest, ReadsTheTrackingChipAfterAGuideExposure)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7(), &id);
    sim.Camera(id).Sky().Place(60.0, 40.0);
    ASSERT_EQ(camera->StartTracking(2, 2, 0.2, 1.0, 0, 0, 0, 0), 1);
    // 300 ms covers the 0.2 s exposure, whose factor here is 1.0.
    AfxAdvanceTestClock(300);
    BYTE track = 0;
    camera->GetTrackResult(track);
    ASSERT_EQ(track, 2);
    ASSERT_EQ(camera->EndTracking(), 1);
    std::vector<WORD> frame(96 * 82);
    // The last argument 0 selects the tracking chip. No SetReadoutMode call was made, so readout
    // mode 1 comes from the 2 x 2 binning given to StartTracking.
    ASSERT_EQ(camera->ReadImage(RECT{0, 0, 96, 82}, frame.data(), 0), 1);
    const auto readout = sim.LastParams<StartReadoutParams>(CC_START_READOUT);
    EXPECT_EQ(readout.ccd, 1);
    EXPECT_EQ(readout.readoutMode, 1);
    const auto peak = std::max_element(frame.begin(), frame.end()) - frame.begin();
    EXPECT_EQ(peak % 96, 30);  // 2 x 2 binned star at (60, 40)
    EXPECT_EQ(peak / 96, 20);
}

TEST_F(SbigCameraTest, LinkLostMidExposureClosesTheCamera)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST402(), &id);
    camera->SetExposureTime(30.0, 1);
    ASSERT_EQ(camera->StartExposure(0, 1, 0), 1);
    AfxAdvanceTestClock(5000);
    sim.LoseLink(id);
    BYTE state = 7;
    double remaining = 0.0;
    const std::int64_t before = Now();
    EXPECT_EQ(camera->GetExposureStatus(state, remaining, 1), 0);
    // A failed status query must not write to its outputs, so the starting value 7 is still there.
    EXPECT_EQ(state, 7);  // untouched
    // The waits between tries run on the test clock: 99 pauses of 30 ms, 2970 ms in all, as a
    // hundred tries with a pause between them take.
    EXPECT_EQ(Now() - before, 99 * 30);
    EXPECT_EQ(camera->IsOpen(), 0);
    std::vector<WORD> frame(10);
    // The failed query has already closed the camera, so a read now is simply refused.
    EXPECT_EQ(camera->ReadImage(RECT{0, 0, 10, 1}, frame.data(), 1), 0);

    // The worker closes the camera before it connects again. A read cut off after its first lines closes
    // the camera and resets the counters.
    sim.LoseLink(id, false);
    camera->Close();
    ASSERT_EQ(camera->Open(CCD_PORT_USB1), 1);
    // Only the line command fails, so the read gets under way before it breaks off.
    sim.FailNextCalls(1000, CC_READOUT_LINE);
    std::vector<WORD> rows(10 * 10);
    EXPECT_EQ(camera->ReadImage(RECT{0, 0, 10, 10}, rows.data(), 1), 0);
    EXPECT_EQ(camera->IsOpen(), 0);
    EXPECT_EQ(camera->GetReadTotal(), 0);
    // Cancels the failures not yet used up.
    sim.FailNextCalls(0);
}

TEST_F(SbigCameraTest, ShutterAndFanKeepTheOtherStates)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST8(), &id);
    ASSERT_EQ(camera->SetShutter(1), 1);
    EXPECT_TRUE(sim.Camera(id).ShutterOpen());
    auto misc = sim.LastParams<MiscellaneousControlParams>(CC_MISCELLANEOUS_CONTROL);
    // One driver command carries shutter, fan and LED together. Each setter therefore has to fill
    // in the other states: opening the shutter repeats fan on and LED 1, and stopping the fan
    // sends "leave" for the shutter.
    EXPECT_EQ(misc.fanEnable, 1);
    EXPECT_EQ(misc.ledState, 1);
    ASSERT_EQ(camera->SetFan(0), 1);
    misc = sim.LastParams<MiscellaneousControlParams>(CC_MISCELLANEOUS_CONTROL);
    EXPECT_EQ(misc.shutterCommand, SC_LEAVE_SHUTTER);
    EXPECT_FALSE(sim.Camera(id).FanOn());
    ASSERT_EQ(camera->SetShutter(0), 1);
    EXPECT_FALSE(sim.Camera(id).ShutterOpen());

    auto wheelShutter = OpenCamera(CSbigSimCameraSpec::ST237());
    // This model has no shutter command of its own, so the call returns 0; the next test shows the
    // filter wheel doing that work for darks.
    EXPECT_EQ(wheelShutter->SetShutter(1), 0);
}

TEST_F(SbigCameraTest, DarkFrameBehindTheWheelOfAWheelShutterCamera)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST237(), &id);
    ASSERT_EQ(camera->InitFilterWheel(3), 1);  // finds the CFW-2 and turns it to slot 1
    // Slot 2 is not counted as a filter, since the dark frame below uses it to block the light.
    EXPECT_EQ(camera->GetFilterCount(), 1);
    AfxAdvanceTestClock(2000);

    camera->SetExposureTime(1.0, 1);
    ASSERT_EQ(camera->StartExposure(1, 1, 0), 1);
    // Read straight after StartExposure without moving the clock by hand: the call itself waits
    // until the wheel has arrived before it starts the exposure.
    EXPECT_EQ(sim.Camera(id).Wheel().Position(Now()), 2);
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).openShutter, SC_LEAVE_SHUTTER);
    AfxAdvanceTestClock(1100);
    std::vector<WORD> frame(657);
    // Puts a star into the one row being read, so light getting past the wheel would raise the
    // maximum above the background of 100.
    sim.Camera(id).Sky().Place(100.0, 0.0);
    ASSERT_EQ(camera->ReadImage(RECT{0, 0, 657, 1}, frame.data(), 1), 1);
    EXPECT_EQ(*std::max_element(frame.begin(), frame.end()), 100);  // background only
    ASSERT_EQ(camera->EndReadout(1), 1);  // the wheel goes back to slot 1 (CFW-2)
    AfxAdvanceTestClock(1000);
    EXPECT_EQ(sim.Camera(id).Wheel().Position(Now()), 1);
    int position = 0;
    camera->GetFilterWheelModel(position);
    EXPECT_EQ(position, 1);

    // A wheel that never reaches the dark slot: the dark frame is refused rather than taken open.
    sim.SetNeverFinish(true);
    sim.ClearCalls();
    const std::int64_t before = Now();
    EXPECT_EQ(camera->StartExposure(1, 1, 0), 0);
    // The wait has to last the full limit but end within a second after it. Then a message is
    // shown and no exposure command is sent. Unlike a lost link, this leaves the camera open.
    EXPECT_GT(Now() - before, CCcdSbig::kWheelWaitMs);
    EXPECT_LT(Now() - before, CCcdSbig::kWheelWaitMs + 1000);
    EXPECT_EQ(sim.CountCalls(CC_START_EXPOSURE), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_STREQ(boxes.back().caption, "Orbivane");
    EXPECT_EQ(camera->IsOpen(), 1);
}

// Every exposure time an observer types to the hundredth (0.01 s to an hour) reaches the camera as those
// hundredths, and so does every relay pulse to 20 s: none a hundredth short where the decimal value falls a
// hair short of it in binary (1.13 x 100 = 112.999...).
TEST_F(SbigCameraTest, EveryTypedHundredthReachesTheCameraAsItself)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    int bin[2] = {1, 1};
    ASSERT_EQ(camera->SetReadoutMode(bin, 0, 1), 1);
    int wrong = 0;
    for (int k = 1; k <= 360000; ++k) {
        char typed[32];
        // Printed and parsed again, so the value is the double that typed text gives: k = 105
        // becomes "1.05", the two-digit format keeping the zero.
        std::snprintf(typed, sizeof typed, "%d.%02d", k / 100, k % 100);
        ASSERT_EQ(camera->SetExposureTime(std::strtod(typed, nullptr), 1), 1);
        ASSERT_EQ(camera->StartExposure(0, 1, 0), 1);
        const std::uint32_t sent = sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).exposureTime;
        // The count goes up only on a mismatch and covers them all, but just the first five are
        // printed, so a general error does not flood the log.
        if (sent != static_cast<std::uint32_t>(k) && ++wrong <= 5) ADD_FAILURE() << typed << " s sent as " << sent << " hundredths";
        ASSERT_EQ(camera->EndExposure(1), 1);
    }
    EXPECT_EQ(wrong, 0);
    wrong = 0;
    // 2000 hundredths are the 20 s limit. Only the first of the four relay times is set, and it
    // arrives in tXPlus.
    for (int k = 1; k <= 2000; ++k) {
        char typed[32];
        std::snprintf(typed, sizeof typed, "%d.%02d", k / 100, k % 100);
        ASSERT_EQ(camera->ActivateRelay(std::strtod(typed, nullptr), 0.0, 0.0, 0.0), 1) << typed;
        const int sent = sim.LastParams<ActivateRelayParams>(CC_ACTIVATE_RELAY).tXPlus;
        if (sent != k && ++wrong <= 5) ADD_FAILURE() << "a pulse of " << typed << " s sent as " << sent << " hundredths";
        // k hundredths are k * 10 ms; the 10 ms on top make sure the pulse has run out before the
        // next one starts.
        AfxAdvanceTestClock(k * 10 + 10);
    }
    EXPECT_EQ(wrong, 0);
}
