// The sky model against the calendar library's reference table (computed offline with an independent
// ephemeris) and a few published values: coordinates, Sun and Moon places, rise, set and twilight.
#include "ChartEngine.h"
#include "ChartTestQueries.h"
#include "ChartTime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace chart;
#include "EphCalcReference.h"

TEST(ChartSky, ConstructorPlacesMatchTheReferenceTable)
{
    ChartEngine engine;
    engine.Doit("Location = location(139.6917, 35.6895, 40); View.AtmosphericRefraction = FALSE");
    for (const CoordCase& c : kCoordCases) {
        engine.Doit("Time.JD = " + FormatReal(c.jd));
        const std::string obj = "Equatorial(" + FormatFixed6(c.ra / 15.0) + "," + FormatFixed6(c.dec) + ").position.";
        double a = 0, b = 0;
        switch (c.to) {
        case 1: a = Num(engine, "? " + obj + "Azimuth"), b = Num(engine, "? " + obj + "Altitude"); break;
        case 3: a = 15 * Num(engine, "? " + obj + "EquatorialB1950.RA"), b = Num(engine, "? " + obj + "EquatorialB1950.DEC"); break;
        case 4: continue;  // the mean place of date is not an object value
        case 5: a = 15 * Num(engine, "? " + obj + "EquatorialDateApp.RA"), b = Num(engine, "? " + obj + "EquatorialDateApp.DEC"); break;
        case 6: a = Num(engine, "? " + obj + "Ecliptical.Lambda"), b = Num(engine, "? " + obj + "Ecliptical.Beta"); break;
        case 7: a = Num(engine, "? " + obj + "Galactical.Longitude"), b = Num(engine, "? " + obj + "Galactical.Latitude"); break;
        }
        EXPECT_LT(Separation(a, b, c.a, c.b), kArcmin) << c.jd << " " << c.ra << " system " << c.to;
    }
    // The same point given in another system comes back as J2000.
    engine.Doit("Time.JD = 2461041.9");
    EXPECT_LT(Separation(15 * Num(engine, "? Galactic(0,0).Position.RA"), Num(engine, "? Gal(0,0).Position.Dec"),
                         266.4050, -28.9362), kArcmin);
}

TEST(ChartSky, SunMoonAndPlanetPlaces)
{
    ChartEngine engine;
    for (const BodyCase& c : kBodyCases) {
        engine.Doit("Time.JD = " + FormatReal(c.jd));
        const std::string body = c.body == -2 ? "Solar.Sun" : "Solar.Moon";
        const double ra = 15 * Num(engine, "? " + body + ".position.EquatorialDateApp.RA");
        const double dec = Num(engine, "? " + body + ".position.EquatorialDateApp.DEC");
        // The table's places are geocentric; the chart's Moon is seen from the site, at most its horizontal
        // parallax away (the topocentric places are checked against their own table in ChartReferenceTest).
        const double parallax = c.body == -2 ? 0.0 : std::asin(6378.14 / Num(engine, "? Solar.Moon.GeocentricDistance")) * 180.0 / M_PI;
        EXPECT_LT(Separation(ra, dec, c.ra, c.dec), parallax + kArcmin) << body << " " << c.jd;
    }
    // Venus, 1992-12-20 0h TD: apparent 21h04m41.454s, -18 53' 16.84" (a published worked example).
    engine.Doit("Time.JD = 2448976.49932");
    const double ra = 15 * Num(engine, "? Solar.Planet.Venus.position.EquatorialDateApp.RA");
    const double dec = Num(engine, "? Solar.Planet.Venus.position.EquatorialDateApp.DEC");
    EXPECT_LT(Separation(ra, dec, 316.172725, -18.888011), kArcmin);
    EXPECT_NEAR(Num(engine, "? Solar.Planet.Venus.Magnitude"), -4.2, 0.3);
    EXPECT_NEAR(Num(engine, "? Solar.Planet.Venus.TopocentricDistance"), 0.91, 0.01);
    EXPECT_EQ(engine.Doit("? Equatorial(5.588,-5.39).Position.Constellation;? EQT(18.615,38.78).Position.Constellation"),
              "Ori;Lyr");
    const double age = Num(engine, "? Solar.Moon.Age");
    EXPECT_TRUE(age >= 0 && age < 29.6);
}

TEST(ChartSky, RiseTransitSetAndTwilightOfTheLocalDay)
{
    ChartEngine engine;
    for (const RiseSetCase& c : kRiseSetCases) {
        char setup[200];
        std::snprintf(setup, sizeof setup, "Time.Timezone = %f; Location = location(%f, %f, 0); Time = LST(%d,%d,%d,12,0,0)",
                      c.zone, c.longitude, c.latitude, c.year, c.month, c.day);
        engine.Doit(setup);
        const std::string body = c.body == -2 ? "Solar.Sun" : "Solar.Moon";
        const std::string below = c.altitude == 0.0 ? "" : ".BelowTheHorizon." + FormatReal(-c.altitude);
        const std::string queries[3] = {body + ".jd.rise" + below, body + ".Jd.Transit", body + ".jd.set" + below};
        const double expect[3] = {c.rise, c.transit, c.set};
        for (int i = 0; i < 3; ++i) {
            const std::string reply = engine.Doit("? " + queries[i]);
            if (expect[i] == 0.0) {
                EXPECT_EQ(reply, "*") << c.label << " " << queries[i];
            } else {
                ASSERT_NE(reply, "*") << c.label << " " << queries[i];
                EXPECT_NEAR(std::stod(reply), expect[i], kMinute) << c.label << " " << queries[i];
            }
        }
    }
}

TEST(ChartSky, FixedPointsRiseAndTransitAndTheTimeLockFollowsTheSun)
{
    ChartEngine engine;
    engine.Doit("Time.Timezone = 9; Location = location(135, 35, 0); Time = LST(2024,6,21,12,0,0)");
    // A point on the celestial equator is up about 12 hours and transits between its rise and set.
    const double rise = Num(engine, "? EQT(12,0).Jd.Rise");
    const double transit = Num(engine, "? EQT(12,0).Jd.Transit");
    const double set = Num(engine, "? EQT(12,0).Jd.Set");
    const double day0 = JdFromCivil(2024, 6, 21, 0, 0, 0) - 9.0 / 24.0;
    for (double t : {rise, transit, set}) EXPECT_TRUE(t >= day0 && t < day0 + 1.0) << t;
    EXPECT_NEAR(std::fabs(set - rise), 0.5 + 2 * 0.5667 / 360.0 / std::cos(35 * kRad), 0.01);
    EXPECT_NEAR(Num(engine, "? EQT(12,0).Position.Altitude;"), Num(engine, "? EQT(12,0).Position.Altitude"), 1e-9);
    // A circumpolar point never sets.
    EXPECT_EQ(engine.Doit("? EQT(0,80).Jd.Set"), "*");

    engine.Doit("Time.Lock.Rise = TRUE; Time.Lock.Offset = -60; Time.Lock = TRUE");
    const double sunrise = Num(engine, "? Solar.Sun.Jd.Rise");
    EXPECT_NEAR(Num(engine, "? Time.JD"), sunrise - 60 * kMinute, 1e-6);
    engine.Doit("Time.Lock.Set = TRUE; Time.Lock.Offset = 0");
    EXPECT_NEAR(Num(engine, "? Time.JD"), Num(engine, "? Solar.Sun.Jd.Set"), 1e-6);
    engine.Doit("Time.Lock.Offset.ByTheDegree = TRUE; Time.Lock.Offset = -18");
    EXPECT_NEAR(Num(engine, "? Time.JD"), Num(engine, "? Solar.Sun.jd.set.BelowTheHorizon.18"), 1e-6);
    engine.Doit("Time.Lock = FALSE; Time = UT(2024,6,21,3,0,0)");
    EXPECT_EQ(engine.Doit("? UT(Time)"), "UT AD2024/06/21 03:00:00");
}

TEST(ChartSky, BuiltInBrightStars)
{
    ChartEngine engine;
    EXPECT_EQ(engine.Doit("? Star.Name.Count;? Star.NameNo1.Name;? Star.NoH32349.EnglishName;? Star.NameNo5.HipparcosNumber"),
              "224;シリウス;Sirius;91262");
    EXPECT_EQ(engine.Doit("? Star.NoH91262.Constellation.Abbreviation;? Star.NoH91262.Constellation.Name;? Star.NoH91262.HDNumber"),
              "Lyr;こと;172167");
    // Vega's place at a time and site of the reference table.
    engine.Doit("Location = location(139.6917, 35.6895, 40); View.AtmosphericRefraction = FALSE; Time.JD = 2461041.9");
    for (const CoordCase& c : kCoordCases) {
        if (c.jd != 2461041.9 || std::fabs(c.ra - 279.23473) > 1e-4 || c.to != 1) continue;
        EXPECT_LT(Separation(Num(engine, "? Star.NoH91262.position.Azimuth"), Num(engine, "? Star.NoH91262.position.Altitude"),
                             c.a, c.b), kArcmin);
    }
    engine.Doit("Lookup = \"ベガ\"; ClickData.Object = Star.NameNo5");
    EXPECT_EQ(engine.Doit("? Lookup.No1.Object;? ClickData.Object"), "Star.NoH91262;Star.NoH91262");
    engine.Doit("Star.NoH91262.Visible = FALSE");
    EXPECT_EQ(engine.Doit("? Star.NameNo5.Visible;? Star.NameNo6.Visible;? Star.NoH1.Name"), "FALSE;TRUE;");
}
