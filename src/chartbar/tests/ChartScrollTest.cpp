/*
 * Checks the arithmetic that links the chart's scrollbars to its view centre, in both directions.
 * Ranges, step sizes and angle normalisation are tried as plain functions. The position and scroll
 * tests go through a ScriptedChart, whose replies supply the present centre and whose record shows
 * the statements sent back. Replies set in one part of a test stay in force for the later parts
 * until they are cleared. The last test ends on the real engine, to show that it obeys the
 * statements the earlier checks only compare as text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ChartFixture.h"
#include "ChartScroll.h"

TEST(ChartScroll, RangesPerSystem)
{
    // The projection can overrule the coordinate system: "Horizon" scrolls 0 to 90 vertically
    // under Zenithal but not at all under Planisphere, and SolarSystemTop has no range in either
    // direction. The lower-case "aitof" and "ecliptic" hold the lookup to ignoring case.
    const struct {
        const char* projection;
        const char* coordinate;
        ChartScrollRange range;
    } cases[] = {
        {"Planisphere", "Horizon", {0, 0, 0, 359}},       {"aitof", "Galactic", {0, 0, 0, 359}},
        {"Zenithal", "EquatorialDateMean", {-90, 90, 0, 359}}, {"Zenithal", "ecliptic", {-90, 90, 0, 359}},
        {"CelestialGlobe", "Other", {0, 90, 0, 359}},     {"Zenithal", "Horizon", {0, 90, 0, 359}},
        {"SolarSystemTop", "Other", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const ChartScrollRange r = ChartScrollbarRange(c.projection, c.coordinate);
        // Comparing the four limits as one array makes a failure print them together.
        EXPECT_EQ((std::array<int, 4>{r.vMin, r.vMax, r.hMin, r.hMax}),
                  (std::array<int, 4>{c.range.vMin, c.range.vMax, c.range.hMin, c.range.hMax}))
            << c.projection << " " << c.coordinate;
    }
}

TEST(ChartScroll, PositionsFromTheCentre)
{
    ScriptedChart chart;
    // The horizontal position is the azimuth less 181, wrapped to 360: azimuth 0 gives 179 and 181
    // gives 0. Equatorial, ecliptic and galactic longitudes run the other way, from 360 down, so a
    // Lambda of 100.7 gives 360 - 100 = 260. Vertically the horizon system counts down from the
    // zenith (90 - 30.6 gives 59) and the others negate the latitude (-30.5 gives 30). Fractions
    // are dropped, not rounded.
    const struct {
        const char* projection;
        const char* coordinate;
        const char* query;
        const char* reply;
        int v, h;
    } cases[] = {
        {"Zenithal", "Horizon", "? View.Center.Position.Azimuth", "0", 90, 179},
        {"Zenithal", "Horizon", "? View.Center.Position.Azimuth", "181", 90, 0},
        {"Planisphere", "Horizon", "? View.Center.Position.Azimuth", "180.5", 0, 0},
        {"Equirectangle", "Horizon", "? View.Center.Position.RA", "0", 0, 360},
        {"Zenithal", "EquatorialDateMean", "? View.Center.Position.EQT_DATE.RA", "0", 0, 360},
        {"Zenithal", "EquatorialDateMean", "? View.Center.Position.EQT_DATE.Dec", "-30.5", 30, 360},
        {"Zenithal", "Ecliptic", "? View.Center.Position.Lambda", "100.7", 0, 260},
        {"Zenithal", "Galactic", "? View.Center.Position.Latitude", "45.4", -45, 360},
        {"HemisphereGlobe", "Other", "? View.Center.Position.Altitude", "30.6", 59, 180},
        {"SolarSystemTop", "Other", "? View.Center.Position.Altitude", "30", 0, 0},
    };
    for (const auto& c : cases) {
        // Each row starts with all nine centre queries answered by "0" and then replaces one. The
        // value not under test therefore comes from a zero centre and not from the engine's own
        // view.
        chart.replies.clear();
        for (const char* q :
             {"? View.Center.Position.Azimuth", "? View.Center.Position.Altitude", "? View.Center.Position.RA",
              "? View.Center.Position.EQT_DATE.RA", "? View.Center.Position.EQT_DATE.Dec",
              "? View.Center.Position.Lambda", "? View.Center.Position.Beta", "? View.Center.Position.Longitude",
              "? View.Center.Position.Latitude"})
            chart.replies[q] = "0";
        chart.replies[c.query] = c.reply;
        const ChartScrollPos p = ChartScrollbarPos(&chart, c.projection, c.coordinate);
        EXPECT_EQ(p.v, c.v) << c.projection << " " << c.coordinate << " " << c.reply;
        EXPECT_EQ(p.h, c.h) << c.projection << " " << c.coordinate << " " << c.reply;
    }
    // Without a chart the position is the one a centre of zero would give.
    EXPECT_EQ(ChartScrollbarPos(nullptr, "Zenithal", "Horizon").h, 179);
}

TEST(ChartScroll, StepsAndNormalisation)
{
    // A window of 800 by 600 with a 60 degree field is 60 * 600 / 800 = 45 degrees high. With the
    // last argument TRUE the line step is the diagonal over 15, 75 / 15 = 5 degrees, and the
    // vertical page is a quarter of the height, 11.25.
    const ChartScrollSteps plain = ChartScrollStepSizes(800, 600, 60, FALSE);
    EXPECT_EQ(plain.line, 12.0);
    EXPECT_EQ(plain.hPage, 45.0);
    const ChartScrollSteps zoom = ChartScrollStepSizes(800, 600, 60, TRUE);
    EXPECT_DOUBLE_EQ(zoom.line, std::sqrt(45.0 * 45.0 + 60.0 * 60.0) / 15.0);
    EXPECT_DOUBLE_EQ(zoom.hPage, 30.0);
    EXPECT_DOUBLE_EQ(zoom.vPage, 45.0 / 4.0);

    // Longitudes wrap into 0 up to but not including 360, so 725 becomes 5. Latitudes are clamped
    // at the poles, but values from the upper end of the circle count as negative: 350 is -10, and
    // 270 is -90 and not 90.
    const double longitudes[][2] = {{-10, 350}, {360, 0}, {725, 5}, {0, 0}};
    for (const auto& l : longitudes) EXPECT_NEAR(ChartNormalizeLongitude(l[0]), l[1], 1e-9) << l[0];
    const double latitudes[][2] = {{95, 90}, {-95, -90}, {270, -90}, {350, -10}, {45, 45}};
    for (const auto& l : latitudes) EXPECT_NEAR(ChartNormalizeLatitude(l[0]), l[1], 1e-9) << l[0];
}

TEST(ChartScroll, StatementsPerSystem)
{
    ScriptedChart chart;
    const ChartScrollSteps steps{12.0, 45.0, 45.0};
    auto last = [&] { return chart.sent.back(); };

    // Altitudes stop at the horizon and the zenith: 5 - 12 gives 0 and 85 + 12 gives 90. Tracking
    // is switched off first, as the front of the record shows.
    chart.replies["? View.Center.Position.Altitude"] = "5";
    chart.replies["? View.AtmosphericRefraction"] = "FALSE";
    ChartScrollVertical(&chart, "Horizon", kScrollLineRight, 0, steps);
    EXPECT_EQ(chart.sent.front(), "View.Center.Track = FALSE");
    EXPECT_EQ(last(), "View.Center = Hrz(*, 0.000000); Show Velar");
    chart.replies["? View.Center.Position.Altitude"] = "85";
    ChartScrollVertical(&chart, "Horizon", kScrollLineLeft, 0, steps);
    EXPECT_EQ(last(), "View.Center = Hrz(*, 90.000000); Show Velar");

    // Refraction goes off before the query and back on with the new centre.
    chart.sent.clear();
    // With refraction on, the scroll takes five statements, and the size is asserted before single
    // entries are read by index. Thumb position 30 means 30 degrees below the zenith, hence
    // altitude 60.
    chart.replies["? View.AtmosphericRefraction"] = "TRUE";
    ChartScrollVertical(&chart, "Horizon", kScrollThumbTrack, 30, steps);
    ASSERT_EQ(chart.sent.size(), 5u);
    EXPECT_EQ(chart.sent[2], "View.AtmosphericRefraction = FALSE");
    EXPECT_EQ(chart.sent[3], "? View.Center.Position.Altitude");
    EXPECT_EQ(last(), "View.Center = Hrz(*, 60.000000); View.AtmosphericRefraction = TRUE; Show Velar");

    // A thumb position is turned back by the inverse of the position rule: 180 + 181 = 361, which
    // wraps to azimuth 1. A line step works from the queried centre, 355 + 12 = 367, hence 7.
    // Refraction is still scripted as TRUE, yet the horizontal statement does not restore it.
    ChartScrollHorizontal(&chart, "Horizon", kScrollThumbPosition, 180, steps);
    EXPECT_EQ(last(), "View.Center = Hrz(1.000000, *); Show Velar");
    chart.replies["? View.Center.Position.Azimuth"] = "355";
    ChartScrollHorizontal(&chart, "Horizon", kScrollLineRight, 0, steps);
    EXPECT_EQ(last(), "View.Center = Hrz(7.000000, *); Show Velar");

    // Right ascension is in hours while the steps are in degrees: 1h is 15 degrees, plus 12 is 27,
    // and 27 / 15 = 1.8h. Scrolling right lowers these longitudes, so Lambda 10 - 45 = -35 wraps
    // to 325.
    chart.replies["? View.Center.Position.EQT_DATE.RA"] = "1";
    ChartScrollHorizontal(&chart, "EquatorialDateMean", kScrollLineLeft, 0, steps);
    EXPECT_EQ(last(), "View.Center = EQT_DATE(1.800000, *); Show Velar");
    chart.replies["? View.Center.Position.Lambda"] = "10";
    ChartScrollHorizontal(&chart, "Ecliptic", kScrollPageRight, 0, steps);
    EXPECT_EQ(last(), "View.Center = Ecl(325.000000, *); Show Velar");
    ChartScrollHorizontal(&chart, "Galactic", kScrollThumbTrack, 90, steps);
    EXPECT_EQ(last(), "View.Center = Gal(270.000000, *); Show Velar");
    chart.replies["? View.Center.Position.Beta"] = "80";
    ChartScrollVertical(&chart, "Ecliptic", kScrollPageLeft, 0, steps);
    EXPECT_EQ(last(), "View.Center = Ecl(*, 90.000000); Show Velar");
    chart.replies["? View.Center.Position.EQT_DATE.Dec"] = "-20";
    ChartScrollVertical(&chart, "EquatorialDateMean", kScrollThumbPosition, 30, steps);
    EXPECT_EQ(last(), "View.Center = EQT_DATE(*, -30.000000); Show Velar");
    // An unknown coordinate system sets no centre, but the redraw is still sent.
    ChartScrollVertical(&chart, "Unknown", kScrollLineLeft, 0, steps);
    EXPECT_EQ(last(), "; Show Velar");

    // The end-of-scroll code sends nothing at all, not even the tracking statement, and a null
    // chart is accepted.
    chart.sent.clear();
    ChartScrollHorizontal(&chart, "Horizon", kScrollEnd, 0, steps);
    ChartScrollHorizontal(nullptr, "Horizon", kScrollLineLeft, 0, steps);
    EXPECT_TRUE(chart.sent.empty());

    // The real engine follows the statements.
    chart.replies.clear();
    // The scripted replies had to be cleared first, or they would hide the engine's own altitude.
    // From 40 one line step up leads to 52.
    chart.Doit("View.Coordinate = Horizon; View.Center = Hrz(100, 40)");
    ChartScrollVertical(&chart, "Horizon", kScrollLineLeft, 0, steps);
    EXPECT_NEAR(std::atof(chart.Doit("? View.Center.Position.Altitude")), 52.0, 0.01);
}
