#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RelayPulse.h"

namespace {

// Distinct rates and backlashes per relay, so a result shows which relay and which factors were used.
CCcdAutoGuide Record()
{
    CCcdAutoGuide g;
    g.PpsRAplus = 2.0;
    g.PpsRAminus = 4.0;
    g.PpsDECplus = 1.0;
    g.PpsDECminus = 0.5;
    g.BacklashRAplus = 0.1;
    g.BacklashRAminus = 0.2;
    g.BacklashDECplus = 0.3;
    g.BacklashDECminus = 0.4;
    g.AggressiveX = 0.5;
    g.AggressiveY = 0.8;
    g.BacklashAggressiveX = 1.0;
    g.BacklashAggressiveY = 0.5;
    g.BacklashComp = 1;
    g.TMaxMoveX = 1.0;
    g.TMaxMoveY = 3.0;
    g.MaxSenseX = 10.0;
    g.MaxSenseY = 20.0;
    return g;
}

}  // namespace

TEST(RelayDirection, MapFollowsTheCameraDirectionByte)
{
    struct Case {
        BYTE direction;
        int xMinus, xPlus, yMinus, yPlus;
    };
    const Case cases[] = {
        {0, 1, 3, 0, 2},  // RA on X, DEC on Y
        {1, 0, 2, 1, 3},  // axes swapped
        {2, 3, 1, 0, 2},  // RA reversed
        {3, 0, 2, 3, 1},  // swapped, RA reversed
        {4, 1, 3, 2, 0},  // DEC reversed
        {5, 2, 0, 1, 3},  // swapped, DEC reversed
        {7, 2, 0, 3, 1},
    };
    CRelayDirection map;
    EXPECT_EQ(map.GetXMinus(), 1);
    EXPECT_EQ(map.GetYPlus(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        map.SetDirection(c.direction);
        EXPECT_EQ(map.GetDirection(), c.direction);
        EXPECT_EQ(map.GetXMinus(), c.xMinus);
        EXPECT_EQ(map.GetXPlus(), c.xPlus);
        EXPECT_EQ(map.GetYMinus(), c.yMinus);
        EXPECT_EQ(map.GetYPlus(), c.yPlus);
    }
}

TEST(RelayPulse, BacklashIsAddedOnlyWhenADriveReverses)
{
    const CCcdAutoGuide g = Record();
    CRelayDirection map;
    CRelayPulseTimes t;
    CString line = "stale";

    // After a guide start (both drives last moved plus) plus pulses carry no backlash.
    ASSERT_EQ(CRelayPulse::GetRelayTime(g, map, CRelayPulse::START_DIRECTION_BITS, -2.0, -1.0, &t, &line), 1);
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_EQ(t.relayX, CRelayPulse::BIT_RA_PLUS);
    EXPECT_EQ(t.relayY, CRelayPulse::BIT_DEC_PLUS);
    EXPECT_DOUBLE_EQ(t.txNoBack, 1.0);
    EXPECT_DOUBLE_EQ(t.tyNoBack, 1.0);
    EXPECT_DOUBLE_EQ(t.tRAplus, 0.5);
    EXPECT_DOUBLE_EQ(t.tDECplus, 0.8);
    EXPECT_EQ(t.tRAminus, 0.0);
    EXPECT_EQ(t.tDECminus, 0.0);

    // The first minus pulses reverse both drives. dX = 0 takes the positive side.
    ASSERT_EQ(CRelayPulse::GetRelayTime(g, map, 3, 2.0, 1.0, &t, &line), 1);
    EXPECT_EQ(t.relayX, CRelayPulse::BIT_RA_MINUS);
    EXPECT_EQ(t.relayY, CRelayPulse::BIT_DEC_MINUS);
    EXPECT_DOUBLE_EQ(t.tRAminus, 0.2 * 1.0 + 0.5 * 0.5);
    EXPECT_DOUBLE_EQ(t.tDECminus, 0.4 * 0.5 + 2.0 * 0.8);
    EXPECT_EQ(t.tRAplus, 0.0);

    // Both drives last moved minus: a plus pulse reverses, a minus one does not.
    ASSERT_EQ(CRelayPulse::GetRelayTime(g, map, 0, -2.0, 0.0, &t, &line), 1);
    EXPECT_DOUBLE_EQ(t.tRAplus, 0.1 + 0.5);
    EXPECT_EQ(t.relayY, CRelayPulse::BIT_DEC_MINUS);
    EXPECT_EQ(t.tDECminus, 0.0);

    CCcdAutoGuide off = g;
    off.BacklashComp = 0;
    ASSERT_EQ(CRelayPulse::GetRelayTime(off, map, 3, 2.0, 1.0, &t, nullptr), 1);
    EXPECT_DOUBLE_EQ(t.tRAminus, 0.25);
    EXPECT_DOUBLE_EQ(t.tDECminus, 1.6);
}

TEST(RelayPulse, LimitsBelongToTheDriveAndRejectedTimesAreStillHandedBack)
{
    CCcdAutoGuide g = Record();
    CRelayDirection map;
    CRelayPulseTimes t;
    CString line;

    // Pixel limits: equal passes, beyond is rejected with the trace line.
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, -10.0, 20.0, &t, &line), 1);
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, -10.5, 0.0, &t, &line), 0);
    EXPECT_STREQ(line, "fdxabs = 10.500000, fMaxPixelX = 10.000000, fdxabs > fMaxPixelX, retry...\n");
    EXPECT_DOUBLE_EQ(t.tRAplus, 10.5 / 2.0 * 0.5);
    EXPECT_EQ(t.relayX, CRelayPulse::BIT_RA_PLUS);
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, 0.0, -20.5, &t, &line), 0);
    EXPECT_STREQ(line, "fdyabs = 20.500000, fMaxPixelY = 20.000000, fdyabs > fMaxPixelY, retry...\n");

    // Axes swapped: the X offset drives DEC, so DEC's limit applies, while the trace still names X.
    map.SetDirection(CRelayDirection::SWAP_AXES);
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, 15.0, 0.0, &t, &line), 1);
    EXPECT_EQ(t.relayX, CRelayPulse::BIT_DEC_MINUS);
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, 25.0, 0.0, &t, &line), 0);
    EXPECT_STREQ(line, "fdxabs = 25.000000, fMaxPixelX = 20.000000, fdxabs > fMaxPixelX, retry...\n");

    // Limits in seconds compare the drift time without backlash.
    g.IsMaxInSecond = 1;
    map.SetDirection(0);
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, -2.0, 0.0, &t, &line), 1);  // 1.0 s = TMaxMoveX
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, -2.5, 0.0, &t, &line), 0);
    EXPECT_STREQ(line, "ftxNoBack = 1.250000, fMaxTimeX = 1.000000, ftxNoBack > fMaxTimeX, retry...\n");
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, 50.0, 2.0, &t, &line), 0);  // pixels no longer matter
    EXPECT_STREQ(line, "ftxNoBack = 12.500000, fMaxTimeX = 1.000000, ftxNoBack > fMaxTimeX, retry...\n");
    EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, 0.0, 2.0, &t, &line), 0);  // 4.0 s > 3.0 s
    EXPECT_STREQ(line, "ftyNoBack = 4.000000, fMaxTimeY = 3.000000, ftyNoBack > fMaxTimeY, retry...\n");
}

TEST(RelayPulse, ARateWithoutSpeedOrAnUndefinedOffsetNeverGivesAnEndlessPulse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double ppsRAplus, dX;
    };
    const Case cases[] = {
        {"zero rate", 0.0, -1.0},
        {"negative rate", -2.0, -1.0},
        {"zero rate, zero offset", 0.0, -0.0},
        {"undefined offset", 2.0, nan},
        {"infinite offset", 2.0, -std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCcdAutoGuide g = Record();
        g.PpsRAplus = c.ppsRAplus;
        g.PpsRAminus = c.ppsRAplus;
        CRelayDirection map;
        CRelayPulseTimes t;
        CString line;
        EXPECT_EQ(CRelayPulse::GetRelayTime(g, map, 3, c.dX, -1.0, &t, &line), 0);
        EXPECT_FALSE(line.IsEmpty());
        for (double time : {t.txNoBack, t.tRAplus, t.tRAminus, t.tDECplus, t.tDECminus}) {
            EXPECT_TRUE(std::isfinite(time));
            EXPECT_GE(time, 0.0);
        }
        EXPECT_EQ(t.tRAplus + t.tRAminus, 0.0);
        EXPECT_DOUBLE_EQ(t.tDECplus, 0.8);  // the healthy axis keeps its time
    }
}

TEST(RelayPulse, DirectionBitsFollowTheChosenRelays)
{
    struct Case {
        BYTE bits, relayX, relayY;
        int xOnly;
        BYTE expected;
    };
    const Case cases[] = {
        {3, CRelayPulse::BIT_RA_MINUS, CRelayPulse::BIT_DEC_MINUS, 0, 0},
        {0, CRelayPulse::BIT_RA_PLUS, CRelayPulse::BIT_DEC_PLUS, 0, 3},
        {0, CRelayPulse::BIT_RA_PLUS, CRelayPulse::BIT_DEC_PLUS, 1, 2},
        {3, CRelayPulse::BIT_RA_MINUS, CRelayPulse::BIT_DEC_MINUS, 1, 1},
        // Axes swapped: the X offset's relay is a DEC relay.
        {1, CRelayPulse::BIT_DEC_MINUS, CRelayPulse::BIT_RA_PLUS, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRelayPulse::UpdateDirectionBits(c.bits, c.relayX, c.relayY, c.xOnly), c.expected)
            << int(c.bits) << " " << int(c.relayX) << " " << int(c.relayY) << " " << c.xOnly;
}
