// The sky model against the calendar library's reference table (computed offline with an independent
// ephemeris) and a few published values: coordinates, Sun and Moon places, rise, set and twilight.
#include "ChartEngine.h"
#include "ChartTestQueries.h"
#include "ChartTime.h"
#include "EphCalc.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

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

namespace {

// ERFA's turn of a J2000 (ICRS) direction to the apparent place of date at jdTt: the annual aberration of
// the Earth's velocity about the barycentre (eraEpv00, eraAb), then the bias, IAU 2006 precession and IAU
// 2000A nutation (eraPnm06a). Degrees.
std::pair<double, double> ErfaApparent(double raDeg, double decDeg, double jdTt)
{
    double p[3], pv[2][3], bv[2][3], v[3], aberrated[3], npb[3][3], out[3], ra = 0.0, dec = 0.0;
    eraS2c(raDeg * ERFA_DD2R, decDeg * ERFA_DD2R, p);
    eraEpv00(jdTt, 0.0, pv, bv);
    const double c = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;
    for (int i = 0; i < 3; ++i) v[i] = bv[1][i] / c;
    eraAb(p, v, eraPm(pv[0]), std::sqrt(1.0 - eraPdp(v, v)), aberrated);
    eraPnm06a(jdTt, 0.0, npb);
    eraRxp(npb, aberrated, out);
    eraC2s(out, &ra, &dec);
    return {eraAnp(ra) * ERFA_DR2D, dec * ERFA_DR2D};
}

std::string Fixed9(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9f", v);
    return buf;
}

}  // namespace

// The turn from the chart's own J2000 place to the apparent place of date, over the centuries the date
// dialog takes, against ERFA's turn of the same J2000 place at the chart's own dynamical time: stars at
// the poles, the equinoxes and between, and the Sun, the Moon and the planets (whose J2000 places the chart
// gives). Within 1" from 1800 to 2200 and 10" from 1000 to 3000 (the models of precession and nutation
// agree within 0.62" and 3.9" there; a degree-wide chart is 1080 pixels high: 1" is a third of a pixel).
TEST(ChartSky, TheTurnToTheDateFollowsErfaOverTheCenturies)
{
    struct Star {
        const char* name;
        double ra, dec;  // J2000, degrees
    };
    const Star stars[] = {{"Sirius", 101.287155, -16.716116}, {"Polaris", 37.954561, 89.264109},
                          {"sigma Oct", 317.195164, -88.956499}, {"Canopus", 95.987958, -52.695661},
                          {"Vega", 279.234735, 38.783689},       {"on the equinox", 0.0, 0.0},
                          {"Spica", 201.298247, -11.161319}};
    const char* bodies[] = {"Solar.Sun", "Solar.Moon", "Solar.Planet.Mercury", "Solar.Planet.Venus", "Solar.Planet.Mars",
                            "Solar.Planet.Jupiter", "Solar.Planet.Saturn", "Solar.Planet.Uranus", "Solar.Planet.Neptune"};
    ChartEngine engine;
    engine.Doit("Location = location(139.6917, 35.6895, 40); View.AtmosphericRefraction = FALSE");
    std::map<int, double> worst;
    for (int year : {1000, 1500, 1800, 1900, 2000, 2026, 2100, 2150, 2500, 3000}) {
        const double limit = year >= 1800 && year <= 2200 ? 1.0 : 10.0;
        for (double dayOfYear : {20.3, 110.7, 205.1, 290.5}) {
            const double jdUt = 2451544.5 + (year - 2000) * 365.2425 + dayOfYear;
            const double jdTt = UtToDt(jdUt);
            engine.Doit("Time.JD = " + Fixed9(jdUt));
            auto check = [&](const std::string& what, double ra, double dec, double appRa, double appDec) {
                const auto [refRa, refDec] = ErfaApparent(ra, dec, jdTt);
                const double off = Separation(appRa, appDec, refRa, refDec) * 3600.0;
                worst[year] = std::max(worst[year], off);
                EXPECT_LT(off, limit) << what << " in " << year << " day " << dayOfYear;
            };
            for (const Star& s : stars) {
                const std::string obj = "Equatorial(" + Fixed9(s.ra / 15.0) + "," + Fixed9(s.dec) + ").position.";
                check(s.name, s.ra, s.dec, 15 * Num(engine, "? " + obj + "EquatorialDateApp.RA"),
                      Num(engine, "? " + obj + "EquatorialDateApp.DEC"));
            }
            for (const char* body : bodies) {
                const std::string obj = std::string(body) + ".position.";
                check(body, 15 * Num(engine, "? " + obj + "RA"), Num(engine, "? " + obj + "DEC"),
                      15 * Num(engine, "? " + obj + "EquatorialDateApp.RA"), Num(engine, "? " + obj + "EquatorialDateApp.DEC"));
            }
        }
    }
    // Far from the present the date dialog still takes the year (1 to 99999): the places follow the
    // long-term precession (ERFA's eraLtp, made for +-200,000 years), where the IAU models' series run
    // away, to within the nutation (IAU 2000B: 17" now, its terms in time bring it to 35" by the year
    // 99999) and the aberration (20", the Earth's velocity from ERFA's series some 20 % off that far out).
    for (int year : {1, 500, 5000, 20000, 99999}) {
        ASSERT_EQ(engine.Doit("Time = UT(" + std::to_string(year) + ",4,10,0,0,0); ? Time.Year"), std::to_string(year));
        const double jdUt = Num(engine, "? Time.JD"), jdTt = UtToDt(jdUt);
        double turn[3][3];
        eraLtp(2000.0 + (jdTt - 2451545.0) / 365.25, turn);
        for (const Star& s : stars) {
            const std::string obj = "Equatorial(" + Fixed9(s.ra / 15.0) + "," + Fixed9(s.dec) + ").position.";
            double p[3], q[3], ra = 0.0, dec = 0.0;
            eraS2c(s.ra * ERFA_DD2R, s.dec * ERFA_DD2R, p);
            eraRxp(turn, p, q);
            eraC2s(q, &ra, &dec);
            const double off = Separation(15 * Num(engine, "? " + obj + "EquatorialDateApp.RA"),
                                          Num(engine, "? " + obj + "EquatorialDateApp.DEC"), eraAnp(ra) * ERFA_DR2D, dec * ERFA_DR2D);
            EXPECT_LT(off * 3600.0, 35.0 + 25.0) << s.name << " in " << year;
        }
    }
    std::string summary;
    for (const auto& [year, off] : worst) summary += " " + std::to_string(year) + ": " + Fixed9(off).substr(0, 5) + "\"";
    RecordProperty("worst", summary);
    std::printf("worst against ERFA:%s\n", summary.c_str());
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
