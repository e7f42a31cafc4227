// SBIG cameras: filter wheels, guide relays, the AO unit and the guide settings, on the simulated driver.
#include "CcdSbigTestFixture.h"
#include "VelImage.h"

TEST_F(SbigCameraTest, WheelTypesMapToModels)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST8());
    // Types 1 to 5 read back unchanged, while 0 and 6 are accepted by the setter but read back as
    // 0. The loop ends on 6, so the checks after it run with no wheel model set.
    for (int type = 0; type <= 6; ++type) {
        ASSERT_EQ(camera->SetFilterWheelType(type), 1);
        EXPECT_EQ(camera->GetFilterWheelType(), type >= 1 && type <= 5 ? type : 0) << type;
    }
    short status = 9;
    EXPECT_EQ(camera->GetFilterPosition(status), 0);  // no wheel model
    EXPECT_EQ(camera->InitFilterWheel(1), 0);         // and no wheel-shutter camera to detect one
    EXPECT_TRUE(boxes.empty());

    auto wheelShutter = OpenCamera(CSbigSimCameraSpec::ST237());
    ASSERT_EQ(wheelShutter->InitFilterWheel(0), 1);
    EXPECT_EQ(wheelShutter->GetFilterWheelType(), 0);  // the detected CFW-2 has no dialog type
}

TEST_F(SbigCameraTest, TurnsTheWheelAndWatchesIt)
{
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST8();
    spec.wheelModel = CFWSEL_CFW8;
    int id = 0;
    auto camera = OpenCamera(spec, &id);
    camera->SetFilterWheelType(3);
    ASSERT_EQ(camera->InitFilterWheel(4), 1);
    short status = 0;
    ASSERT_EQ(camera->GetFilterPosition(status), 1);
    EXPECT_EQ(status, CFWS_BUSY);
    // The wheel turns on the test clock, so it stays busy until the clock is moved. 5000 ms is
    // enough here to reach slot 4.
    AfxAdvanceTestClock(5000);
    ASSERT_EQ(camera->GetFilterPosition(status), 1);
    EXPECT_EQ(status, CFWS_IDLE);
    EXPECT_EQ(sim.Camera(id).Wheel().Position(Now()), 4);
    int position = 0;
    // Despite its name, this call hands back the slot the camera object has recorded. The line
    // before asks the simulated wheel itself, so the two together show that record and hardware
    // agree.
    camera->GetFilterWheelModel(position);
    EXPECT_EQ(position, 4);
    EXPECT_TRUE(boxes.empty());

    // Every wheel call selects this camera's handle first.
    sim.ClearCalls();
    camera->GetFilterPosition(status);
    EXPECT_EQ(sim.Calls().front().command, CC_SET_DRIVER_HANDLE);

    // A slot the wheel refuses: the message, and the last slot reached stays recorded.
    EXPECT_EQ(camera->SetFilterPosition(9), 0);
    camera->GetFilterWheelModel(position);
    EXPECT_EQ(position, 4);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, "ﾌｨﾙﾀﾎｲｰﾙが不正です。ﾌｨﾙﾀ設定をご確認下さい。");
    EXPECT_STREQ(boxes[0].caption, "Orbivane");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(camera->IsOpen(), 1);  // wheel errors never close the camera
}

TEST_F(SbigCameraTest, FailedFirstMoveRecordsNoSlot)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST402());  // no wheel attached
    camera->SetFilterWheelType(3);
    EXPECT_EQ(camera->SetFilterPosition(3), 0);
    // Starting from -1 shows that the call writes its argument: after a failed first move it gives
    // 0, neither the old value nor the requested slot 3.
    int position = -1;
    camera->GetFilterWheelModel(position);
    EXPECT_EQ(position, 0);

    // A wheel that is not there: the probe finds nothing, within its time limit.
    const std::int64_t start = Now();
    EXPECT_EQ(camera->InitFilterWheel(2), 0);
    EXPECT_LT(Now() - start, 10 * CCcdSbig::kWheelWaitMs);
}

TEST_F(SbigCameraTest, WheelShutterCameraWithAFiveSlotWheel)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST5C(), &id);  // carries a CFW-5
    // The 4 passed here does not decide where the wheel ends up: detection leaves it at slot 1, so
    // the test needs its own move to slot 3 before the dark frame.
    ASSERT_EQ(camera->InitFilterWheel(4), 1);
    EXPECT_EQ(camera->GetFilterWheelType(), 1);  // detection settled on the CFW-5
    AfxAdvanceTestClock(5000);
    EXPECT_EQ(sim.Camera(id).Wheel().Position(Now()), 1);  // a detected wheel starts at slot 1
    ASSERT_EQ(camera->SetFilterPosition(3), 1);
    AfxAdvanceTestClock(5000);

    // A dark frame returns the CFW-5 to the slot it had.
    camera->SetExposureTime(0.5, 1);
    ASSERT_EQ(camera->StartExposure(1, 1, 0), 1);
    // The clock is not advanced by the test before this check, so the wheel already stands at slot
    // 2 when StartExposure returns. AfterAbort then sends it back, making the path 3, 2, 3.
    EXPECT_EQ(sim.Camera(id).Wheel().Position(Now()), 2);
    ASSERT_EQ(camera->AfterAbort(), 1);
    AfxAdvanceTestClock(5000);
    EXPECT_EQ(sim.Camera(id).Wheel().Position(Now()), 3);
}

TEST_F(SbigCameraTest, RelayPulsesMoveTheStar)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7(), &id);
    CSbigSky& sky = sim.Camera(id).Sky();
    sky.Place(50.0, 50.0);
    // The arguments are seconds in the order X+, X-, Y+, Y-, and the driver gets hundredths of a
    // second: 0.5 becomes 50 and 0.25 becomes 25.
    ASSERT_EQ(camera->ActivateRelay(0.5, 0.0, 0.0, 0.25), 1);
    const auto relay = sim.LastParams<ActivateRelayParams>(CC_ACTIVATE_RELAY);
    EXPECT_EQ(relay.tXPlus, 50);
    EXPECT_EQ(relay.tXMinus, 0);
    EXPECT_EQ(relay.tYPlus, 0);
    EXPECT_EQ(relay.tYMinus, 25);
    // The simulated sky moves 3 pixels per second of pulse: 50 + 0.5 * 3 = 51.5 on X and 50 - 0.25
    // * 3 = 49.25 on Y.
    EXPECT_DOUBLE_EQ(sky.StarX(), 51.5);
    EXPECT_DOUBLE_EQ(sky.StarY(), 49.25);
    // Bit 3 is X+ and bit 0 is Y-, the two relays still closed. 600 ms later even the longer pulse
    // of 500 ms has run out, so the status drops to 0.
    EXPECT_EQ(camera->GetRelayStatus(), 0x9);
    AfxAdvanceTestClock(600);
    EXPECT_EQ(camera->GetRelayStatus(), 0x0);

    // A hundred failures use up all the retries of the relay command, which marks the camera as
    // closed. The status query afterwards reports no active relay instead of an error.
    sim.FailNextCalls(100, CC_ACTIVATE_RELAY);
    EXPECT_EQ(camera->ActivateRelay(1.0, 0, 0, 0), 0);
    EXPECT_EQ(camera->IsOpen(), 0);
    EXPECT_EQ(camera->GetRelayStatus(), 0);
}

TEST_F(SbigCameraTest, AOTiltsWithinRangeOnly)
{
    int id = 0;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7(), &id);
    EXPECT_EQ(camera->AOTipTilt(2000, 2000), 0);  // no AO unit declared: refused silently
    EXPECT_EQ(sim.CountCalls(CC_AO_TIP_TILT), 0);
    EXPECT_TRUE(boxes.empty());

    camera->SetCameraOption2(1);
    // 4095 is the highest tilt accepted on an axis. 4096 is refused before the driver is called,
    // and unlike the missing unit above it is reported in a box.
    EXPECT_EQ(camera->AOTipTilt(4096, 0), 0);
    EXPECT_EQ(sim.CountCalls(CC_AO_TIP_TILT), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, "AO Tip Tilt out of range: X = 4096, Y = 0");

    CSbigSky& sky = sim.Camera(id).Sky();
    sky.Place(50.0, 50.0);
    ASSERT_EQ(camera->AOTipTilt(0, 4095), 1);
    EXPECT_EQ(sim.Camera(id).TiltX(), 0);
    EXPECT_EQ(sim.Camera(id).TiltY(), 4095);
    // Tilt 2048 is the centre, so an X tilt of 0 lies 2048 steps below it and shifts the star to
    // lower X by that many steps times the sky's scale.
    EXPECT_NEAR(sky.StarX(), 50.0 - 2048 * sky.m_dPixelsPerTilt, 1e-9);
    CCcdAutoGuide settings;
    // The last accepted tilt is also kept in the guide settings, where a caller can read it back.
    camera->GetAutoGuideSettings(settings);
    EXPECT_EQ(settings.TiltX, 0);
    EXPECT_EQ(settings.TiltY, 4095);

    // The delay is given in seconds and reaches the unit multiplied by a million: 0.0025 becomes
    // 2500.
    ASSERT_EQ(camera->AODelay(0.0025), 1);
    EXPECT_EQ(sim.Camera(id).AODelay(), 2500u);

    sim.FailNextCalls(1, CC_AO_TIP_TILT);  // a single call: one failure is enough, and the camera stays
    EXPECT_EQ(camera->AOTipTilt(2048, 2048), 0);
    EXPECT_EQ(camera->IsOpen(), 1);
}

TEST_F(SbigCameraTest, GuideStarIsTheBrightestPixel)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    struct Case {
        float peak;
        int percent;
    };
    // The percentage is the peak's share of the 16-bit range with the fraction dropped: 32768
    // gives 50, full scale gives 99 rather than 100, and 655, just below one percent, gives 0.
    for (const Case& c : {Case{32768.0f, 50}, Case{65535.0f, 99}, Case{655.0f, 0}}) {
        CVelImage image(-32, 4, 3, 1, 1.0, 0.0, 0, nullptr, nullptr);
        *static_cast<float*>(image.GetImageAdr(2, 1, 0)) = c.peak;
        BYTE a = 0, b = 0;
        double x = -1, y = -1, peak = 0;
        int percent = -1;
        ASSERT_EQ(camera->GetGuideStar(a, b, x, y, percent, peak, &image), 1);
        EXPECT_EQ(x, 2.0);
        EXPECT_EQ(y, 1.0);
        EXPECT_EQ(peak, c.peak);
        EXPECT_EQ(percent, c.percent) << c.peak;
    }
    // An image with three planes is refused. The outputs are left without initial values because
    // nothing reads them after the failure.
    CVelImage colour(-32, 4, 3, 3, 1.0, 0.0, 0, nullptr, nullptr);
    BYTE a = 0, b = 0;
    double x, y, peak;
    int percent;
    EXPECT_EQ(camera->GetGuideStar(a, b, x, y, percent, peak, &colour), 0);
}

TEST_F(SbigCameraTest, GuideStateFollowsTheGuideRequests)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    CCcdAutoGuide settings;
    settings.BinningX = settings.BinningY = 1;
    settings.ExpTime = 1.0;
    ASSERT_EQ(camera->StartAutoGuide(settings), 1);
    BYTE state = 0, result = 9;
    double x, y;
    int percent;
    camera->GetGuideStatus(state, x, y, percent, result);
    EXPECT_EQ(state, 1);

    // While guiding, a tracking-side exposure is a guide exposure with the guide settings.
    ASSERT_EQ(camera->StartExposure(0, 0, 0), 1);
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).ccd, 1 | START_EXPOSURE_GUIDE_FLAG);
    // No exposure time was set on the camera, so the 100 hundredths can come only from the guide
    // settings' ExpTime of 1.0 s.
    EXPECT_EQ(sim.LastParams<StartExposureParams>(CC_START_EXPOSURE).exposureTime, 100u);

    sim.ClearCalls();
    ASSERT_EQ(camera->SuspendGuiding(1), 1);
    // Suspending ends the guide exposure still running from above. The states seen in this test
    // are 1 while guiding, 3 while suspended and 2 once stopped.
    EXPECT_EQ(sim.CountCalls(CC_END_EXPOSURE), 1);
    camera->GetGuideStatus(state, x, y, percent, result);
    EXPECT_EQ(state, 3);
    ASSERT_EQ(camera->ResumeGuiding(1), 1);
    camera->GetGuideStatus(state, x, y, percent, result);
    EXPECT_EQ(state, 1);
    ASSERT_EQ(camera->StopGuiding(), 1);
    // The first two values come back as the star position and the fifth as the percentage, even
    // though guiding has already been stopped.
    camera->SetGuideArea(12, 34, 10, 30, 55, 0, 0, 0, 0);
    camera->SetGuideByteB(0x102);
    camera->GetGuideStatus(state, x, y, percent, result);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(x, 12.0);
    EXPECT_EQ(y, 34.0);
    EXPECT_EQ(percent, 55);
    EXPECT_EQ(result, 2);  // the low byte

    // A closed camera refuses guide requests, so the result changes from 1 to 0 for the same call
    // as above.
    camera->Close();
    EXPECT_EQ(camera->SuspendGuiding(1), 0);
}
