/*
 * Checks the simulator's models one by one, without a driver or a camera: exposure timer, cooler,
 * filter wheel and guide sky. Timer, cooler and wheel get the time in milliseconds as an argument,
 * so the tests jump through minutes without waiting. Each test carries one object through a run of
 * steps, so later expectations rest on the state the earlier steps left.
 */
#include <gtest/gtest.h>

#include "SbigSimModels.h"

TEST(SbigExposureTimer, IntegratesForTheExposureTimeThenCompletes)
{
    CSbigExposureTimer timer;
    EXPECT_EQ(timer.State(0), CS_IDLE);
    timer.Start(1000, 150, false);  // 1.5 s
    struct Case {
        std::int64_t now;
        std::uint16_t state;
    };
    // Exposure times are in hundredths of a second: 150 is 1500 ms, so a start at 1000 ends at
    // 2500. The cases pin the edge, with 2499 still integrating and 2500 already complete.
    for (const Case& c : {Case{1000, CS_INTEGRATING}, Case{2499, CS_INTEGRATING}, Case{2500, CS_INTEGRATION_COMPLETE}})
        EXPECT_EQ(timer.State(c.now), c.state) << c.now;
    timer.End();
    // Time alone would leave the timer complete at 3000; it is End that makes it idle.
    EXPECT_EQ(timer.State(3000), CS_IDLE);

    timer.SetNeverFinish(true);
    // One hundredth would be over at 10 ms, so integrating at 1000000 can only come from the
    // switch.
    timer.Start(0, 1, true);
    EXPECT_EQ(timer.State(1000000), CS_INTEGRATING);
    EXPECT_TRUE(timer.IsDark());
}

TEST(SbigCooler, FollowsTheSetPointAtItsRateAndHoldsIt)
{
    CSbigCooler cooler(1200.0, 2048);
    EXPECT_EQ(cooler.Status(0).ccdThermistor, 1200);
    ASSERT_TRUE(cooler.Set(0, REGULATION_ON, 2000));
    QueryTemperatureStatusResults r = cooler.Status(1000);
    EXPECT_EQ(r.ccdThermistor, 1240);  // 40 A/D per second
    EXPECT_EQ(r.power, 255);           // still pulling down
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.ambientThermistor, 2048);
    // At 40 A/D per second the 800 units to the set point take 20 s, so by 60 s the cooler is
    // holding.
    r = cooler.Status(60000);
    EXPECT_EQ(r.ccdThermistor, 2000);
    EXPECT_EQ(r.power, 100);  // (2000 - 1200) / 8
    EXPECT_EQ(r.ccdSetpoint, 2000);

    // Off: back to ambient. A set point beyond full power stops where full power holds.
    cooler.Set(60000, REGULATION_OFF, 0);
    EXPECT_EQ(cooler.Status(200000).ccdThermistor, 1200);
    EXPECT_EQ(cooler.Status(200000).power, 0);
    // Holding 4000 would take a power of (4000 - 1200) / 8 = 350, above the full 255, so the chip
    // settles at 1200 + 2040 = 3240.
    cooler.Set(200000, REGULATION_ON, 4000);
    EXPECT_EQ(cooler.Status(400000).ccdThermistor, 1200 + 255 * 8);
    // In this mode the last argument is the power itself, not a set point: 10 * 8 above the
    // ambient 1200 gives 1280.
    cooler.Set(400000, REGULATION_OVERRIDE, 10);
    r = cooler.Status(600000);
    EXPECT_EQ(r.ccdThermistor, 1280);
    EXPECT_EQ(r.power, 10);
    EXPECT_EQ(r.enabled, 0);
    EXPECT_FALSE(cooler.Set(600000, 3, 0));
}

TEST(SbigFilterWheel, TurnsSlotBySlotAndRefusesWrongRequests)
{
    CSbigFilterWheel wheel(CFWSEL_CFW8, 5);
    CfwResults r = wheel.Command(0, CfwParams{CFWSEL_CFW8, CFWC_GOTO, 3, 0});
    EXPECT_EQ(r.cfwError, CFWE_NONE);
    EXPECT_EQ(r.cfwStatus, CFWS_BUSY);
    // The refused go-to must not disturb the turn under way, which still ends in slot 3 below.
    EXPECT_EQ(wheel.Command(100, CfwParams{CFWSEL_CFW8, CFWC_GOTO, 1, 0}).cfwError, CFWE_BUSY);
    r = wheel.Command(2 * CSbigFilterWheel::kMsPerSlot - 1, CfwParams{CFWSEL_CFW8, CFWC_QUERY, 0, 0});
    EXPECT_EQ(r.cfwStatus, CFWS_BUSY);
    // A turning wheel reports position 0, not the slot it left or is heading for.
    EXPECT_EQ(r.cfwPosition, 0);
    r = wheel.Command(2 * CSbigFilterWheel::kMsPerSlot, CfwParams{CFWSEL_CFW8, CFWC_QUERY, 0, 0});
    EXPECT_EQ(r.cfwStatus, CFWS_IDLE);
    EXPECT_EQ(r.cfwPosition, 3);

    struct Case {
        CfwParams params;
        std::uint16_t error;
    };
    const Case cases[] = {
        {{CFWSEL_CFW2, CFWC_QUERY, 0, 0}, CFWE_BAD_MODEL},
        {{CFWSEL_CFW8, CFWC_GOTO, 6, 0}, CFWE_BAD_COMMAND},
        {{CFWSEL_CFW8, 7, 0, 0}, CFWE_BAD_COMMAND},
        // A go-to without a slot: the wheel at rest stays where it is, as a real one does.
        {{CFWSEL_CFW8, CFWC_GOTO, 0, 0}, CFWE_NONE},
    };
    // All four run at the same moment on the resting wheel, and none may move it: the queries
    // after them still find slot 3.
    for (const Case& c : cases) EXPECT_EQ(wheel.Command(10000, c.params).cfwError, c.error);
    r = wheel.Command(10000, CfwParams{CFWSEL_CFW8, CFWC_GOTO, 0, 0});
    EXPECT_EQ(r.cfwStatus, CFWS_IDLE);
    EXPECT_EQ(r.cfwPosition, 3);
    EXPECT_EQ(wheel.Command(10000, CfwParams{CFWSEL_CFW8, CFWC_QUERY, 0, 0}).cfwPosition, 3);
    wheel.Command(20000, CfwParams{CFWSEL_CFW8, CFWC_GOTO, 5, 0});
    EXPECT_EQ(wheel.Command(20001, CfwParams{CFWSEL_CFW8, CFWC_GOTO, 0, 0}).cfwError, CFWE_BUSY) << "a turning wheel";
    // A wheel built without a model refuses even CFWSEL_UNKNOWN.
    EXPECT_EQ(CSbigFilterWheel().Command(0, CfwParams{CFWSEL_UNKNOWN, CFWC_QUERY, 0, 0}).cfwError, CFWE_BAD_MODEL);

    // Set after the go-to of slot 5 has begun, which shows that the switch needs no new request to
    // take hold.
    wheel.SetNeverFinish(true);
    EXPECT_EQ(wheel.Command(1000000, CfwParams{CFWSEL_CFW8, CFWC_QUERY, 0, 0}).cfwStatus, CFWS_BUSY);
}

TEST(SbigSky, StarMovesWithRelaysAndTiltsAndRendersBinned)
{
    CSbigSky sky(10.0, 5.0);
    sky.m_dBackground = 100.0;
    sky.m_dPeak = 1000.0;
    std::uint16_t line[20];
    sky.RenderLine(5, 0, 20, 1, false, line);
    // The star's centre pixel holds background plus peak, 100 + 1000; ten pixels away the star
    // adds nothing that survives rounding.
    EXPECT_EQ(line[10], 1100);
    EXPECT_EQ(line[0], 100);
    sky.RenderLine(5, 0, 20, 1, true, line);
    EXPECT_EQ(line[10], 100);  // dark: no star

    sky.Pulse(1.0, 0.0, 0.0, 0.5);  // 3 px/s: +3 in x, -1.5 in y
    EXPECT_DOUBLE_EQ(sky.StarX(), 13.0);
    EXPECT_DOUBLE_EQ(sky.StarY(), 3.5);
    // Tilts count from the centre 2048 and add to what the relays moved: +100 units give 13 + 1 in
    // x, -100 give 3.5 - 1 in y.
    sky.Tilt(2148, 1948);  // 0.01 px per unit
    EXPECT_DOUBLE_EQ(sky.StarX(), 14.0);
    EXPECT_DOUBLE_EQ(sky.StarY(), 2.5);

    // 2 x 2 binning sums four pixels; bright stars saturate instead of wrapping.
    CSbigSky flat(-100.0, -100.0);
    // The star lies far off the chip, so only the background is summed: 4 * 100.
    flat.RenderLine(0, 0, 2, 2, false, line);
    EXPECT_EQ(line[0], 400);
    flat.m_dBackground = 30000.0;
    // Nine pixels of 30000 make 270000, which would wrap to 7856 in 16 bits.
    flat.RenderLine(0, 0, 1, 3, false, line);
    EXPECT_EQ(line[0], 65535);
}
