// Moons of the planets: the theories against the worked examples of Meeus' Astronomical Algorithms,
// the transits, occultations and eclipses they imply, and the moons as objects of the chart.
#include "ChartEngine.h"
#include "ChartTestQueries.h"
#include "ChartMoons.h"
#include "ChartSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace chart;

namespace {

constexpr int kIo = 2, kEuropa = 3, kSaturnMimas = 7, kSaturnTitan = 12;
constexpr double kExampleJde = 2448972.50068;  // 1992 December 16, 0h UT

}  // namespace

TEST(ChartMoons, GalileanMoonsMatchTheBookExample)
{
    // Meeus, example 44.a (the short theory): X, Y in Jupiter's radii.
    const double expected[4][2] = {{-3.44, 0.21}, {7.44, 0.25}, {1.24, 0.65}, {7.08, 1.10}};
    for (int k = 0; k < 4; ++k) {
        const GalileanXY g = GalileanMoon(k, kExampleJde, false);
        EXPECT_NEAR(g.x, expected[k][0], 0.006) << k;
        EXPECT_NEAR(g.y, expected[k][1], 0.006) << k;
        // The full place keeps the theory's X and Y in the planet's frame.
        const auto p = PlanetMoonPlace(kIo + k, kExampleJde);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, expected[k][0], 0.01) << k;
        EXPECT_NEAR(p->y, expected[k][1], 0.01) << k;
    }
    // X counts to the west: Io (X < 0) stands east of Jupiter, Europa west.
    EXPECT_GT(PlanetMoonPlace(kIo, kExampleJde)->eastArcsec, 0.0);
    EXPECT_LT(PlanetMoonPlace(kEuropa, kExampleJde)->eastArcsec, 0.0);
}

TEST(ChartMoons, SaturnFrameMatchesTheRingExample)
{
    // Meeus, example 45.a (the same instant): the Earth 16.442 degrees north of the ring plane, the
    // pole at position angle 6.741 degrees. The moons' orbits are drawn in this frame.
    const auto titan = PlanetMoonPlace(kSaturnTitan, kExampleJde);
    ASSERT_TRUE(titan);
    EXPECT_NEAR(titan->earthLatitudeDeg, 16.442, 0.1);
    EXPECT_NEAR(titan->poleAngleDeg, 6.741, 0.1);
    // Every one of the eight stays within its orbit's size of Saturn (radii 3.1 .. 60) through a month.
    const double orbit[8] = {3.08, 3.95, 4.88, 6.26, 8.74, 20.3, 24.6, 59.0};
    for (int k = 0; k < 8; ++k)
        for (double t = 0; t < 30; t += 0.7) {
            const auto p = PlanetMoonPlace(7 + k, kExampleJde + t);
            ASSERT_TRUE(p);
            const double r = p->distanceKm / 60268.0;
            EXPECT_NEAR(r, orbit[k], orbit[k] * 0.12) << k << " " << t;
            EXPECT_NEAR(std::hypot(p->x, p->y, p->z), r, 1e-6);
        }
}

TEST(ChartMoons, SaturnsMoonsMatchTheBookExample)
{
    // Meeus, example 46.a: 1999 September 18, 0h UT. X to the west along Saturn's projected equator, Y
    // towards its projected north pole, in Saturn's equatorial radii as seen from the Earth.
    constexpr double jde = 2451439.50074;
    const struct {
        const char* name;
        double x, y;
    } book[8] = {{"Mimas", 3.102, -0.204},  {"Enceladus", 3.823, 0.318}, {"Tethys", 4.027, -1.061},
                 {"Dione", -5.365, -1.148}, {"Rhea", -0.972, -3.136},    {"Titan", 14.568, 4.738},
                 {"Hyperion", -18.001, -5.328}, {"Iapetus", -48.760, 4.137}};
    for (int k = 0; k < 8; ++k) {
        const auto p = PlanetMoonPlace(kSaturnMimas + k, jde);
        ASSERT_TRUE(p);
        // The offset the chart draws, turned into the planet's frame (seen in perspective: Iapetus would
        // be 0.08 radii off without it).
        const double P = p->poleAngleDeg * M_PI / 180.0;
        const double x = (-p->eastArcsec * std::cos(P) + p->northArcsec * std::sin(P)) / p->planetRadiusArcsec;
        const double y = (p->eastArcsec * std::sin(P) + p->northArcsec * std::cos(P)) / p->planetRadiusArcsec;
        EXPECT_NEAR(x, book[k].x, 0.002) << book[k].name;
        EXPECT_NEAR(y, book[k].y, 0.002) << book[k].name;
    }
}

TEST(ChartMoons, IoCrossesHidesAndDarkensAsOftenAsItsOrbitAllows)
{
    // Around Jupiter's opposition of January 2026, hour by hour over 40 days: Io (5.9 radii) spends about
    // 2 / (2 pi 5.9) = 5% of its time in front of the disc and as much behind it; at opposition its
    // shadow falls on the disc together with the moon.
    int transit = 0, occulted = 0, eclipsed = 0, n = 0;
    for (double t = 0; t < 40; t += 1.0 / 24, ++n) {
        const double jde = 2461031.0 + t;
        const auto p = PlanetMoonPlace(kIo, jde);
        ASSERT_TRUE(p);
        transit += p->state == MoonPlace::Transit;
        occulted += p->state == MoonPlace::Occulted;
        eclipsed += p->state == MoonPlace::Eclipsed;
        if (p->state == MoonPlace::Transit && std::fabs(t - 20) < 3) {
            EXPECT_GT(GalileanMoon(0, jde, true).cosU, 0.0);
        }
    }
    EXPECT_NEAR(double(transit) / n, 0.054, 0.02);
    EXPECT_NEAR(double(occulted) / n, 0.054, 0.02);
    EXPECT_GT(eclipsed, 0);
    EXPECT_LT(double(eclipsed) / n, 0.06);
}

TEST(ChartMoons, MoonsAnswerAsObjectsOfTheChart)
{
    ChartEngine engine;
    engine.Doit("Time.JD = 2461389.5; View.AtmosphericRefraction = FALSE");
    const std::string io = "Solar.Planet.Jupiter.Satellite.Io";
    EXPECT_EQ(engine.Doit("? " + io + ".Number"), "I");
    EXPECT_EQ(engine.Doit("? Solar.Planet.Saturn.Satellite.Titan.Name"), "タイタン");
    EXPECT_EQ(engine.Doit("? Solar.Planet.Saturn.Satellite.Iapetus.Number"), "VIII");
    EXPECT_NEAR(Num(engine, "? " + io + ".PlanetocentricDistance"), 421800, 3000);
    EXPECT_NEAR(Num(engine, "? " + io + ".Magnitude"), 5.3, 0.7);
    EXPECT_NEAR(Num(engine, "? Solar.Planet.Neptune.Satellite.Triton.Magnitude"), 13.5, 0.3);
    // Each moon stands beside its planet by the offset of its theory.
    const auto place = PlanetMoonPlace(kIo, 2461389.5 + 69.2 / 86400.0);
    const double dRa = (Num(engine, "? " + io + ".Position.RA") - Num(engine, "? Solar.Planet.Jupiter.Position.RA")) * 15.0;
    const double dec = Num(engine, "? Solar.Planet.Jupiter.Position.Dec");
    const double dDec = Num(engine, "? " + io + ".Position.Dec") - dec;
    EXPECT_NEAR(dRa * std::cos(dec * M_PI / 180.0) * 3600.0, place->eastArcsec, 1.0);
    EXPECT_NEAR(dDec * 3600.0, place->northArcsec, 1.0);
    EXPECT_LT(std::hypot(dRa, dDec), 0.1);
    // A moon rises about when its planet does; an unknown moon is no object.
    EXPECT_NEAR(Num(engine, "? " + io + ".Jd.Rise"), Num(engine, "? Solar.Planet.Jupiter.Jd.Rise"), 0.005);
    EXPECT_EQ(engine.Doit("? Solar.Planet.Jupiter.Satellite.Phobos.Position.RA"), "");
}

TEST(ChartMoons, DrawnBesideTheirPlanetAtHighZoomAndPicked)
{
    ChartEngine engine;
    engine.Doit("Time.JD = 2461389.5; View.Mode = Mode(EQT); View.Center = Solar.Planet.Jupiter; View.Angle = 0.3");
    for (const char* m : {"Io", "Europa", "Ganymede", "Callisto"})
        engine.Doit(std::string("Solar.Planet.Jupiter.Satellite.") + m + ".Visible = TRUE");
    auto frame = [&] { return engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, 800, 600); }); };
    auto moons = [](const RenderSnapshot& s) {
        std::vector<const RenderMark*> out;
        for (const RenderMark& m : s.marks)
            if (m.reference.find("Jupiter.Satellite.") != std::string::npos) out.push_back(&m);
        return out;
    };
    const RenderSnapshot near = frame();
    const auto shown = moons(near);
    ASSERT_FALSE(shown.empty());
    for (const RenderMark* m : shown) {
        const RenderMark* picked = PickMark(near, m->at.x, m->at.y);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->reference, m->reference);
    }
    // A moon the user has not switched on, or all of them in a wide view, are not drawn.
    for (const RenderMark* m : shown) EXPECT_EQ(m->reference.find("Amalthea"), std::string::npos);
    engine.Doit("View.Angle = 60");
    EXPECT_TRUE(moons(frame()).empty());
    // Nor when their planet is hidden.
    engine.Doit("View.Angle = 0.3; Solar.Planet.Jupiter.Visible = FALSE");
    EXPECT_TRUE(moons(frame()).empty());
}
