/*
 * Compares sidereal time, coordinates, Sun, Moon, planets, lunations and rise and set with
 * reference tables, worked examples and results that follow from geometry. Most tests take a
 * Julian day through RecordAt, which has SetATimeJd fill the time-and-site record, and hand that
 * record to Coordinates, CalcSun or CalcMoon. Rise and set work differently: InitRiseSet stores
 * the day for the calling thread, and the GetRiseSet calls after it search that day. Angles are
 * compared through AngleDiff or Separation, since plain subtraction fails where 360 meets 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EphCalc.h"
#include "EphCalcReference.h"

namespace {

// Signed difference a - b brought into -180..180. fmod keeps the sign of its first argument, so
// the remainder lies between -360 and 360 and one correction is enough: 359.9 against 0.1 gives
// 359.8, then -0.2.
double AngleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// Latitude, longitude, altitude and an empty lst. SetATimeDate and SetATimeJd write lst through a
// non-const pointer, so tests give them a copy.
const tagOBS kTokyo{35.6895, 139.6917, 40.0, 0.0};

// The site comes by value because SetATimeJd writes the sidereal time into it; the caller's site
// stays as it was and the result is in rec.site.lst.
tagATIME RecordAt(double jd, tagOBS site, double zone = 9.0)
{
    tagATIME rec{};
    SetATimeJd(jd, zone, &site, &rec);
    return rec;
}

}  // namespace

TEST(EphEphemeris, SiderealTimeMatchesReference)
{
    for (const auto& c : kLstCases) {
        EXPECT_NEAR(AngleDiff(GetLst(c.jd, c.longitude), c.lst), 0.0, 0.001) << c.jd;
    }
}

TEST(EphEphemeris, TimeRecordFromDateAndFromJdAgree)
{
    tagOBS site = kTokyo;
    tagADATE local{2026, 1, 1, 18, 36, 0.0, 9.0};  // 2026-01-01 09:36 UT
    tagATIME rec{};
    SetATimeDate(&local, &site, &rec);
    EXPECT_NEAR(rec.jdUt, 2461041.9, 1e-8);
    // Exact equality is right here: one computed value is stored in all three places, not worked
    // out again.
    EXPECT_EQ(site.lst, rec.lstDeg);
    EXPECT_EQ(rec.site.lst, rec.lstDeg);
    EXPECT_NEAR(rec.lstDeg, GetLst(rec.jdUt, site.longitude), 1e-12);
    EXPECT_EQ(rec.date.day, 1);
    EXPECT_EQ(rec.date.hour, 18);

    const tagATIME byJd = RecordAt(2461041.9, kTokyo);
    EXPECT_EQ(byJd.date.year, 2026);
    EXPECT_EQ(byJd.date.day, 1);
    EXPECT_EQ(byJd.date.hour, 18);
    EXPECT_EQ(byJd.date.minute, 36);
    EXPECT_EQ(byJd.date.timezone, 9.0);
    EXPECT_NEAR(byJd.jdTt - byJd.jdUt, rec.jdTt - rec.jdUt, 1e-9);

    // The local date may be the record's own date member.
    tagATIME again = rec;
    // Input and output overlap, so SetATimeDate must have read the local date before it overwrites
    // rec->date.
    SetATimeDate(&again.date, &site, &again);
    EXPECT_EQ(again.jdUt, rec.jdUt);
    EXPECT_EQ(again.date.hour, 18);
}

// Nutation and obliquity of Meeus, example 22.a: 1987-04-10 0h TD.
TEST(EphEphemeris, NutationOfWorkedExample)
{
    tagOBS site{0, 0, 0, 0};
    tagATIME rec{};
    // The example is in dynamical time but SetATimeJd takes UT, so 0.0006 day (52 s) comes off
    // first. The few seconds left over do not matter, as nutation changes far too slowly to show
    // at 0.1".
    SetATimeJd(2446895.5 - 0.0006, 0.0, &site, &rec);  // Delta T of 1987 is about 55 s
    EXPECT_NEAR(rec.nutLon * 3600.0, -3.788, 0.1);
    EXPECT_NEAR(rec.nutObl * 3600.0, 9.443, 0.1);
    EXPECT_NEAR(rec.obliquity, 23.0 + 26.0 / 60.0 + 36.850 / 3600.0, 0.1 / 3600.0);
}

TEST(EphEphemeris, CoordinatesFromJ2000MatchReference)
{
    for (const auto& c : kCoordCases) {
        const tagATIME rec = RecordAt(c.jd, kTokyo);
        const tagAD in{c.ra, c.dec};
        tagAD out{};
        ASSERT_NE(Coordinates(&rec, 2, &in, c.to, &out), 0);
        EXPECT_LT(Separation(out.a, out.b, c.a, c.b), kArcmin)
            << "system " << c.to << " star " << c.ra << " at " << c.jd << ": " << out.a << ", " << out.b;
        // And back again.
        tagAD back{};
        // Starts from the computed place, not the reference one, so only the error of going there
        // and back counts. That is why 0.1" is asked here and a whole arc minute above.
        ASSERT_NE(Coordinates(&rec, c.to, &out, 2, &back), 0);
        EXPECT_LT(Separation(back.a, back.b, c.ra, c.dec), 0.1 / 3600.0) << "system " << c.to;
    }
}

TEST(EphEphemeris, CoordinatesBetweenSystemsOfDate)
{
    const tagATIME rec = RecordAt(2461041.9, kTokyo);
    // Horizontal <-> ecliptic goes through J2000 and comes back.
    const tagAD hz{200.0, 45.0};
    tagAD ecl{}, back{};
    ASSERT_NE(Coordinates(&rec, 1, &hz, 6, &ecl), 0);
    ASSERT_NE(Coordinates(&rec, 6, &ecl, 1, &back), 0);
    EXPECT_LT(Separation(back.a, back.b, hz.a, hz.b), 0.1 / 3600.0);
    // Azimuth is counted from the south through the west: the meridian south gives 0, not 360.
    tagAD apparent{}, h{};
    // Right ascension equal to the sidereal time means hour angle 0, on the meridian. At
    // declination 0 the altitude is then 90 minus the latitude, 54.3105 degrees for Tokyo.
    apparent.a = rec.lstDeg;
    apparent.b = 0.0;
    ASSERT_NE(Coordinates(&rec, 5, &apparent, 1, &h), 0);
    EXPECT_GE(h.a, 0.0);
    EXPECT_LT(h.a, 360.0);
    // Rounding may leave the azimuth a hair below 360 instead of at 0, so the shorter way round is
    // measured.
    EXPECT_LT(std::min(h.a, 360.0 - h.a), 1e-6);
    EXPECT_NEAR(h.b, 90.0 - kTokyo.latitude, 1e-6);
    // The difference may be negative; Coordinates gets it without reduction to 0..360.
    apparent.a = rec.lstDeg - 90.0;  // hour angle +6h: due west
    ASSERT_NE(Coordinates(&rec, 5, &apparent, 1, &h), 0);
    EXPECT_NEAR(h.a, 90.0, 1e-6);
    // Galactic centre (Meeus's definition, IAU 1958) in J2000.
    const tagAD gc{0.0, 0.0};
    tagAD eq{};
    ASSERT_NE(Coordinates(&rec, 7, &gc, 2, &eq), 0);
    EXPECT_LT(Separation(eq.a, eq.b, 266.4050, -28.9362), kArcmin);
}

TEST(EphEphemeris, CoordinatesRefuseUnknownSystemsAndNulls)
{
    const tagATIME rec = RecordAt(2461041.9, kTokyo);
    const tagAD in{10.0, 20.0};
    // The codes just outside 1..7 and a negative one, tried as source and as target. The odd
    // starting values of out show that a refusal writes nothing.
    for (int code : {0, 8, -1}) {
        tagAD out{-5.0, -6.0};
        EXPECT_EQ(Coordinates(&rec, code, &in, 2, &out), 0);
        EXPECT_EQ(Coordinates(&rec, 2, &in, code, &out), 0);
        EXPECT_EQ(out.a, -5.0);
        EXPECT_EQ(out.b, -6.0);
    }
    tagAD out{};
    EXPECT_EQ(Coordinates(nullptr, 2, &in, 4, &out), 0);
    EXPECT_EQ(Coordinates(&rec, 2, nullptr, 4, &out), 0);
    EXPECT_EQ(Coordinates(&rec, 2, &in, 4, nullptr), 0);
}

TEST(EphEphemeris, SunAndMoonMatchReference)
{
    for (const auto& c : kBodyCases) {
        const tagATIME rec = RecordAt(c.jd, kTokyo);
        tagSUN sun{};
        // The Sun comes first in the Moon cases too, because CalcMoon needs its longitude for
        // elong.
        CalcSun(&rec, &sun);
        if (c.body == -2) {
            EXPECT_LT(Separation(sun.ra, sun.dec, c.ra, c.dec), kArcmin) << c.jd;
            EXPECT_LT(Separation(sun.lambda, sun.beta, c.lambda, c.beta), kArcmin) << c.jd;
            EXPECT_NEAR(sun.r * 149597870.7, c.distanceKm, 2000.0) << c.jd;
        } else {
            tagMOON moon{};
            CalcMoon(&rec, &moon, &sun);
            EXPECT_LT(Separation(moon.ra, moon.dec, c.ra, c.dec), kArcmin) << c.jd;
            EXPECT_LT(Separation(moon.lambda, moon.beta, c.lambda, c.beta), kArcmin) << c.jd;
            EXPECT_NEAR(moon.r, c.distanceKm, 50.0) << c.jd;
            // Adding 360 before fmod keeps the expected value in 0..360 when the Moon's longitude
            // is the smaller one.
            EXPECT_NEAR(moon.elong, std::fmod(moon.lambda - sun.lambda + 360.0, 360.0), 1e-9);
            tagMOON alone{};
            CalcMoon(&rec, &alone, nullptr);  // computes the Sun itself
            EXPECT_NEAR(alone.elong, moon.elong, 1e-9);
            double l = 0.0, b = 0.0, r = 0.0;
            // CalcMoonLbr wants dynamical time. With jdUt the Moon would be off by about half an
            // arc second for each second of Delta T.
            CalcMoonLbr(rec.jdTt, &l, &b, &r);
            EXPECT_NEAR(AngleDiff(l, c.lambda), 0.0, kArcmin) << c.jd;
        }
    }
}

TEST(EphEphemeris, EarthLongitudeGivesTheSun)
{
    // Sun longitude as the chart's meteor-shower search forms it: degmal(L(Earth) + 180).
    for (const auto& c : kBodyCases) {
        if (c.body != -2) continue;
        double l = 0.0, b = 0.0, r = 0.0;
        CalcPlanetLbr(UtToDt(c.jd), -3, &l, &b, &r);
        // This longitude is geometric and from the mean equinox, while the reference is apparent.
        // Aberration (about 20") and nutation (up to about 17") together stay below an arc minute.
        EXPECT_NEAR(AngleDiff(degmal(l + 180.0), c.lambda), 0.0, kArcmin) << c.jd;
        EXPECT_NEAR(r * 149597870.7, c.distanceKm, 2000.0);
    }
    double l = -1.0;
    CalcPlanetLbr(2451545.0, 42, &l, nullptr, nullptr);  // unknown body: untouched
    EXPECT_EQ(l, -1.0);
    // Null pointers for latitude and radius are accepted when just the longitude is wanted.
    CalcPlanetLbr(2451545.0, 5, &l, nullptr, nullptr);  // Jupiter at J2000: L = 36.29 (Meeus ch. 32 tables)
    EXPECT_NEAR(l, 36.29, 0.05);
}

TEST(EphEphemeris, NewAndFullMoonsWithinAMinute)
{
    for (const auto& c : kPhaseCases) {
        EXPECT_NEAR(GetNewMoonJd(c.k), c.jd, kMinute) << "lunation " << c.k;
    }
    // Meeus example 49.a: new moon of 1977-02-18 3h37m42s TD (Delta T then about 48 s).
    EXPECT_NEAR(GetNewMoonJd(1237.0 - 283.0), 2443192.65118 - 48.0 / 86400.0, kMinute);
    // Lunation 0 is the new moon of 1900-01-01 (about 13:52 UT).
    tagADATE d{};
    JdToDate2(GetNewMoonJd(0.0), &d);
    EXPECT_EQ(d.year, 1900);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
}

TEST(EphEphemeris, DateDialogLunationEstimateFindsTheMonthsNewMoon)
{
    // The date dialog's K for 2024-03-15 and k = K-2..K+2 must include the new moon of 2024-03-10.
    tagADATE date{2024, 3, 15, 0, 0, 0.0, 9.0}, jan1{2024, 1, 1, 0, 0, 0.0, 9.0};
    // 15 March is 74 days after 1 January: 74 / 365.2425 + 124 is 124.2026 years, times 12.3685
    // lunations a year gives 1536.2, so k is 1536 and the loop tries 1534 to 1538.
    const double k = std::floor(((GetJd(&date) - GetJd(&jan1)) / 365.2425 + 2024 - 1900) * 12.3685);
    bool found = false;
    for (double i = k - 2; i <= k + 2; i += 1.0) {
        tagADATE nm{};
        JdToDate2(GetNewMoonJd(i), &nm);
        // The dialog works with local dates, so the new moon is moved to the same zone before
        // month and day are compared.
        ChangeTimezone(&nm, 9.0);
        found = found || (nm.month == 3 && nm.day == 10);
    }
    EXPECT_TRUE(found);
}

TEST(EphEphemeris, MoonAgeCountsFromThePrecedingNewMoon)
{
    const double newMoon = kPhaseCases[2].jd;  // lunation 1536
    EXPECT_NEAR(GetMoonAge(newMoon + 0.01, nullptr, nullptr), 0.01, kMinute);
    EXPECT_NEAR(GetMoonAge(newMoon + 10.0, nullptr, nullptr), 10.0, kMinute);
    // A lunation lasts between about 29.3 and 29.8 days, so the age just before a new moon falls
    // between 29 and 30 whichever month is used.
    const double age = GetMoonAge(newMoon - 0.01, nullptr, nullptr);  // just before: end of the previous
    EXPECT_GT(age, 29.0);
    EXPECT_LT(age, 30.0);
}

TEST(EphEphemeris, RiseTransitSetAndTwilightWithinAMinute)
{
    for (const auto& c : kRiseSetCases) {
        // The hour has no effect: the search takes year, month and day from the date and the zone
        // from the GetRiseSet call.
        tagADATE date{c.year, c.month, c.day, 12, 0, 0.0, c.zone};
        const tagOBS site{c.latitude, c.longitude, 0.0, 0.0};
        InitRiseSet(&date, &site);
        // Ordered as the event codes 1 to 3, so event - 1 is the index. A 0.0 in the table stands
        // for an event that does not happen that day, and then jd must keep its -1.
        const double expect[3] = {c.rise, c.transit, c.set};
        for (int event = 1; event <= 3; ++event) {
            double jd = -1.0;
            const int found = GetRiseSet(c.zone, c.body, 0, event, &site, c.altitude, &jd);
            if (expect[event - 1] == 0.0) {
                EXPECT_EQ(found, 0) << c.label << " body " << c.body << " alt " << c.altitude << " event " << event;
                EXPECT_EQ(jd, -1.0);
            } else {
                ASSERT_NE(found, 0) << c.label << " body " << c.body << " alt " << c.altitude << " event " << event;
                EXPECT_NEAR(jd, expect[event - 1], kMinute)
                    << c.label << " body " << c.body << " alt " << c.altitude << " event " << event;
            }
        }
    }
}

TEST(EphEphemeris, RiseSetRefusesWhatItCannotSearch)
{
    double jd = -1.0;
    const tagOBS site = kTokyo;
    tagADATE date{2024, 6, 21, 0, 0, 0.0, 9.0};
    InitRiseSet(&date, &site);
    EXPECT_EQ(GetRiseSet(9.0, 5, 0, 1, &site, 0.0, &jd), 0);   // only the Sun and the Moon
    EXPECT_EQ(GetRiseSet(9.0, -2, 0, 4, &site, 0.0, &jd), 0);  // unknown event
    EXPECT_EQ(GetRiseSet(9.0, -2, 0, 1, &site, 0.0, nullptr), 0);
    EXPECT_EQ(jd, -1.0);
    // Midnight sun: no set at 70 N in June; polar night: no rise in December.
    const tagOBS north{70.0, 25.0, 0.0, 0.0};
    // GetSunRise and GetSunSet search the date and site they are given, not the day stored by
    // InitRiseSet, so the northern site needs no new call.
    EXPECT_NE(GetSunRise(&date, &site), 0);
    EXPECT_NE(GetSunSet(&date, &site), 0);
    // At 70 N the June Sun stays about 3.4 degrees up even at midnight. In December it is as far
    // below the horizon at noon, under the -0.8333 that counts as rising.
    EXPECT_EQ(GetSunSet(&date, &north), 0);
    tagADATE winter{2024, 12, 21, 0, 0, 0.0, 2.0};
    EXPECT_EQ(GetSunRise(&winter, &north), 0);
    // The Sun still transits (below the horizon) in polar night.
    InitRiseSet(&winter, &north);
    // A transit is found from the hour angle passing 0, so neither the Sun's height nor the
    // altitude argument plays a part.
    EXPECT_NE(GetRiseSet(2.0, -2, 0, 2, &north, 0.0, &jd), 0);
}
