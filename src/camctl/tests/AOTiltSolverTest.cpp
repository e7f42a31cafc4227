/*
 * Checks the solver that turns a star offset into a new mirror tilt, using a calibration simple
 * enough to work out by hand. Each test builds a record, solves from a given tilt and compares the
 * result flag and both tilts. A step that cannot be taken has to return 0 and set both tilts to
 * the centre, 2048.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AOTiltSolver.h"

namespace {

// A half-range tilt step moves the star 10 pixels along the chip axes: +X tilt to +x, +Y tilt to +y.
CCcdAutoGuide Record()
{
    CCcdAutoGuide g;
    const double points[4][2] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}};
    for (int i = 0; i < 4; ++i) {
        g.AOPoint[i][0] = points[i][0];
        g.AOPoint[i][1] = points[i][1];
    }
    g.Aggressiveness = 1.0;
    g.RelayThreshold = 50;
    g.SlewRate = 10;
    g.BinningX = g.BinningY = 1;
    g.FocalLength = 1000;
    return g;
}

// Pixels twice as high as wide give the axes different scales, so a mix-up of X and Y shows.
CCcdCamera OblongGuideChip()
{
    CCcdCamera c;
    c.m_dPixelWidth = 9.0;
    c.m_dPixelHeight = 18.0;
    return c;
}

}  // namespace

TEST(AOTiltSolver, BandAndScaleFromTheRecord)
{
    CAOTiltSolver solver(Record(), OblongGuideChip());
    // A threshold of 50 percent allows half of the 2048 units on each side of the centre: 2048 -
    // 1024 and 2048 + 1024.
    EXPECT_EQ(solver.GetBandLow(), 1024);
    EXPECT_EQ(solver.GetBandHigh(), 3072);
    EXPECT_NEAR(solver.GetPixelsPerArcsecX(), 1e6 / (9.0 * 57.29577950560105 * 3600), 1e-12);
    EXPECT_NEAR(solver.GetPixelsPerArcsecY(), solver.GetPixelsPerArcsecX() / 2, 1e-12);

    CCcdAutoGuide g = Record();
    g.RelayThreshold = 100;
    CAOTiltSolver wide(g, OblongGuideChip());
    EXPECT_EQ(wide.GetBandLow(), 0);
    EXPECT_EQ(wide.GetBandHigh(), 4096);
}

TEST(AOTiltSolver, OffsetsBecomeTiltsWithinTheBand)
{
    struct Case {
        const char* name;
        double dX, dY, aggressiveness;
        int tiltX, tiltY;
        int result, expectedX, expectedY;
    };
    // The tilt moves against the offset by offset / 10 * 2048 units. So -2.5 px in X adds 512 and
    // -5 px in Y adds 1024, while 5.005 px in X asks for 1025 units and leaves the band at 1023.
    const Case cases[] = {
        {"zero offset", 0, 0, 1.0, 2048, 2048, 1, 2048, 2048},
        {"zero offset, tilt in band", 0, 0, 1.0, 3072, 1024, 1, 3072, 1024},
        {"zero offset, tilt out of band", 0, 0, 1.0, 3100, 2048, 0, 2048, 2048},
        {"along -X point only, to the band edge", 5, 0, 1.0, 2048, 2048, 1, 1024, 2048},
        {"one unit beyond the band", 5.005, 0, 1.0, 2048, 2048, 0, 2048, 2048},
        {"between +X and +Y", -2.5, -5, 1.0, 2048, 2048, 1, 2560, 3072},
        {"aggressiveness halves the step", -2.5, -5, 0.5, 2048, 2048, 1, 2304, 2560},
        {"bracket starts at a Y point", 5, -5, 1.0, 2048, 2048, 1, 1024, 3072},
        {"from an off-centre tilt", 0, 2.5, 1.0, 1500, 2500, 1, 1500, 1988},
        {"truncated toward zero", -0.0049, 0.0049, 1.0, 2048, 2048, 1, 2049, 2047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCcdAutoGuide g = Record();
        g.Aggressiveness = c.aggressiveness;
        CAOTiltSolver solver(g, OblongGuideChip());
        int x = c.tiltX, y = c.tiltY;
        EXPECT_EQ(solver.Solve(c.dX, c.dY, &x, &y, 0.0), c.result);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

TEST(AOTiltSolver, SlewRateLimitsTheStepOnlyWhenTheRateIsKnown)
{
    CAOTiltSolver solver(Record(), OblongGuideChip());
    // 10 arcsec/s at 2 steps/s, limited by the coarser Y scale.
    const double limit = 10 * solver.GetPixelsPerArcsecY() / 2.0;
    ASSERT_LT(limit, 5.0);
    int x = 2048, y = 2048;
    ASSERT_EQ(solver.Solve(5, 0, &x, &y, 2.0), 1);
    // The scale in Y is about 0.269 px per arcsec, so the limit is about 1.35 px. Of the 1024
    // units that 5 px would need, 275 remain, and the tilt ends at 1773.
    EXPECT_EQ(x, 2048 - static_cast<int>(2048 * 0.5 * limit / 5.0));
    EXPECT_EQ(y, 2048);

    // A rate of 0 or below must switch the limit off instead of dividing by it, so the full step
    // of 1024 units is taken.
    for (double rate : {0.0, -1.0}) {
        x = y = 2048;
        ASSERT_EQ(solver.Solve(5, 0, &x, &y, rate), 1);
        EXPECT_EQ(x, 1024);
    }
}

TEST(AOTiltSolver, FullBandIsLimitedOnlyByTheTiltRange)
{
    CCcdAutoGuide g = Record();
    g.RelayThreshold = 100;
    CAOTiltSolver solver(g, OblongGuideChip());
    int x = 3584, y = 512;
    ASSERT_EQ(solver.Solve(-2.5, 2.5, &x, &y, 0.0), 1);  // 4096 and 0
    // 4096 still counts as inside the band, but the highest tilt handed out is 4095.
    EXPECT_EQ(x, 4095);
    EXPECT_EQ(y, 0);
    // One unit more asks for 4097 and fails; Y is centred as well, although its own offset is 0.
    x = 3585;
    EXPECT_EQ(solver.Solve(-2.5, 0, &x, &y, 0.0), 0);
    EXPECT_EQ(x, 2048);
    EXPECT_EQ(y, 2048);
}

TEST(AOTiltSolver, BrokenCalibrationFailsLikeAnOutOfBandStep)
{
    struct Case {
        const char* name;
        double points[4][2];
        double dX, dY;
    };
    const Case cases[] = {
        // +X and +Y antiparallel and neighbours in angle: no decomposition.
        {"parallel neighbours", {{10, 0}, {-10, -1}, {-10, 0}, {1, -10}}, 0, -5},
        // -X sits where a Y point belongs: the bracket holds two X tilts.
        {"two X neighbours", {{10, 0}, {0, 10}, {-10, 0}, {0, -10}}, -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCcdAutoGuide g = Record();
        for (int i = 0; i < 4; ++i) {
            g.AOPoint[i][0] = c.points[i][0];
            g.AOPoint[i][1] = c.points[i][1];
        }
        CAOTiltSolver solver(g, OblongGuideChip());
        // Starting away from the centre makes the reset to 2048 visible.
        int x = 2000, y = 2100;
        EXPECT_EQ(solver.Solve(c.dX, c.dY, &x, &y, 0.0), 0);
        EXPECT_EQ(x, 2048);
        EXPECT_EQ(y, 2048);
    }
}
