/*
 * Checks the angle helpers against tables of known inputs and results: reduction into one turn,
 * splitting into sixtieths, and distance with position angle. Each test loops over its table and
 * prints the failing input beside the mismatch. Rounding limits get cases of their own, because a
 * result of exactly 360 or 60 is what the helpers must avoid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AngleMath.h"

TEST(AngleMath, DegmalReducesIntoZeroTo360)
{
    // -725 leaves a remainder of -5, so 355 is expected. -1e-17 plus 360 rounds to 360 itself,
    // which has to fold to 0.
    struct Case { double in, out; };
    const Case cases[] = {
        {0.0, 0.0},       {359.5, 359.5}, {360.0, 0.0},   {720.0, 0.0},  {-0.5, 359.5},
        {-360.0, 0.0},    {-725.0, 355.0}, {1e-17, 1e-17}, {-1e-17, 0.0}, {370.25, 10.25},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},   {std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const auto& c : cases) {
        const double r = degmal(c.in);
        EXPECT_DOUBLE_EQ(r, c.out) << c.in;
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 360.0);
    }
}

TEST(AngleMath, SexagesimalSplitsKeepFractionAndNeverReachSixty)
{
    // 23.999999999 hours lies 1e-9 hours, or 3.6e-6 seconds, below 24, hence 59.9999964.
    struct Case { double hours; int h, m; double s; };
    const Case cases[] = {
        {5.575, 5, 34, 30.0},
        {12.0, 12, 0, 0.0},
        {23.999999999, 23, 59, 59.9999964},
        {0.5 / 3600.0, 0, 0, 0.5},
        {-1.5, -1, -30, 0.0},
    };
    for (const auto& c : cases) {
        // The 99s are outside the expected values, so an output left unwritten fails.
        int h = 99, m = 99;
        double s = 99.0;
        HourTo60(c.hours, &h, &m, &s);
        EXPECT_EQ(h, c.h) << c.hours;
        EXPECT_EQ(m, c.m) << c.hours;
        EXPECT_NEAR(s, c.s, 1e-6) << c.hours;
        EXPECT_LT(std::fabs(s), 60.0);
    }
    // The largest double below a whole degree still splits into 59' 59.99..." (not 60").
    int sign = 0, d = 0, m = 0;
    double s = 0.0;
    DegTo60(std::nextafter(30.0, 0.0), &sign, &d, &m, &s);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(m, 59);
    EXPECT_LT(s, 60.0);
    DegTo60(-16.7161, &sign, &d, &m, &s);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(d, 16);
    EXPECT_EQ(m, 42);
    EXPECT_NEAR(s, 57.96, 1e-6);
    DegTo60(-0.25, &sign, &d, &m, &s);  // the sign survives a zero degree field
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, 15);
}

TEST(AngleMath, DistanceAndPositionAngle)
{
    struct Case { double ra1, dec1, ra2, dec2, distance, angle; };
    const Case cases[] = {
        {10.0, 20.0, 10.0, 30.0, 10.0, 0.0},     // due north
        {10.0, 0.0, 20.0, 0.0, 10.0, 90.0},      // due east on the equator
        {10.0, 0.0, 0.0, 0.0, 10.0, 270.0},      // west
        {10.0, 20.0, 10.0, 10.0, 10.0, 180.0},   // south
        {0.0, 89.0, 180.0, 89.0, 2.0, 0.0},      // over the pole
        {359.5, 0.0, 0.5, 0.0, 1.0, 90.0},       // across 0h
        {0.0, 0.0, 180.0, 0.0, 180.0, -1.0},     // antipodes: angle not checked
        // Arcturus to Spica, Meeus example 17.a: 32.7930 degrees.
        {213.9154, 19.1825, 201.2983, -11.1614, 32.7930, -1.0},
    };
    for (const auto& c : cases) {
        double dist = 0.0, angle = 0.0;
        Deg2Point(c.ra1, c.dec1, c.ra2, c.dec2, &dist, &angle);
        EXPECT_NEAR(dist, c.distance, 1e-4) << c.ra1 << "," << c.dec1 << " -> " << c.ra2 << "," << c.dec2;
        // A negative expected angle marks a row whose direction is not compared.
        if (c.angle >= 0.0) {
            EXPECT_NEAR(angle, c.angle, 1e-6) << c.ra1 << "," << c.dec1;
        }
        const tagAD origin{c.ra1, c.dec1}, end{c.ra2, c.dec2};
        double pa = 0.0, d2 = 0.0;
        // This function takes the angle pointer first and the distance second, the reverse of
        // Deg2Point, so swapped outputs would show here.
        AdToPaDist(&origin, &end, &pa, &d2);
        EXPECT_DOUBLE_EQ(d2, dist);
        EXPECT_DOUBLE_EQ(pa, angle);
    }
    // Tiny separations keep their precision (region search): 0.01 arcsecond.
    double dist = 0.0;
    // 0.01 arcsecond is about 4.8e-8 radian, whose cosine differs from 1 by only some 1.2e-15, too
    // little for an arccosine formula.
    Deg2Point(45.0, 30.0, 45.0, 30.0 + 0.01 / 3600.0, &dist, nullptr);
    EXPECT_NEAR(dist * 3600.0, 0.01, 1e-7);
    Deg2Point(45.0, 30.0, 45.0, 30.0, &dist, nullptr);
    EXPECT_EQ(dist, 0.0);
}
