/*
 * Checks the calendar and clock routines against published Julian days, hand-worked dates and one
 * another. The Julian day links them: a date goes in through CalcJd or GetJd and comes back
 * through JdToDate or JdToDate2, so a slip in either direction shows as a failed round trip.
 * Refused input is tested by presetting the output and finding the old values still there
 * afterwards. The wall-clock test replaces the clock that GetNowDate and GetTimezone read, and has
 * to clear the replacement before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "EphCalc.h"
#include "FwClock.h"

namespace {

// Midnight UT unless told otherwise. The braces fill tagADATE by position, so reordering its
// members means reordering them here too; swapped ints would still compile.
tagADATE Date(int y, int mo, int d, int h = 0, int mi = 0, double s = 0.0, double zone = 0.0)
{
    return tagADATE{y, mo, d, h, mi, s, zone};
}

}  // namespace

TEST(EphCalendar, RecordLayoutsAreTheCallersOnes)
{
    // Five ints take 20 bytes and four bytes of padding align the first double at 24, which puts
    // timezone at 32 and the end at 40.
    EXPECT_EQ(sizeof(tagADATE), 40u);
    EXPECT_EQ(offsetof(tagADATE, second), 24u);
    EXPECT_EQ(offsetof(tagADATE, timezone), 32u);
    EXPECT_EQ(sizeof(tagOBS), 4 * sizeof(double));
    EXPECT_EQ(offsetof(tagOBS, lst), 24u);
    EXPECT_EQ(offsetof(tagATIME, date), 0u);
}

// Worked examples of Meeus, Astronomical Algorithms (2nd ed.), chapter 7 (example 7.a, 7.b and the table
// of JDs), and the reform: 1582-10-04 (Julian) is followed by 1582-10-15 (Gregorian).
TEST(EphCalendar, JulianDaysOfWorkedExamples)
{
    struct Case { double y, m, d, jd; };
    const Case cases[] = {
        {2000, 1, 1.5, 2451545.0},   {1999, 1, 1.0, 2451179.5},    {1987, 1, 27.0, 2446822.5},
        {1987, 6, 19.5, 2446966.0},  {1988, 1, 27.0, 2447187.5},   {1988, 6, 19.5, 2447332.0},
        {1900, 1, 1.0, 2415020.5},   {1600, 1, 1.0, 2305447.5},    {1600, 12, 31.0, 2305812.5},
        {837, 4, 10.3, 2026871.8},   {-123, 12, 31.0, 1676496.5},  {-122, 1, 1.0, 1676497.5},
        {-1000, 7, 12.5, 1356001.0}, {-1000, 2, 29.0, 1355866.5},  {-1001, 8, 17.9, 1355671.4},
        {-4712, 1, 1.5, 0.0},        {1957, 10, 4.81, 2436116.31}, {333, 1, 27.5, 1842713.0},
        {1582, 10, 4.5, 2299160.0},  {1582, 10, 15.5, 2299161.0},  {1582, 10, 1.0, 2299156.5},
        {0, 1, 1.0, 1721057.5},      {-4713, 1, 1.5, -365.0},
    };
    for (const auto& c : cases) {
        // Near 2.4 million a double steps by about 4.7e-10 day, so 1e-9 allows roughly two steps
        // of rounding. The way back is looser, 1e-6 day or about 0.09 s, because the day of month
        // is recovered by subtraction.
        EXPECT_NEAR(CalcJd(c.y, c.m, c.d), c.jd, 1e-9) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0;
        double d = 0.0;
        JdToDate(c.jd, &y, &m, &d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_NEAR(d, c.d, 1e-6) << c.jd;
    }
}

TEST(EphCalendar, GetJdTakesZoneAndHoursOutsideTheDay)
{
    // 2000-01-01 21:00 in Japan is 12:00 UT.
    tagADATE d = Date(2000, 1, 1, 21, 0, 0.0, 9.0);
    EXPECT_DOUBLE_EQ(GetJd(&d), 2451545.0);
    d = Date(2000, 1, 2, -6, 0, 0.0, 0.0);  // 6 hours before the 2nd's midnight
    EXPECT_NEAR(GetJd(&d), 2451545.5 - 0.25, 1e-9);
    d = Date(2000, 1, 1, 29, 30, 0.0, 0.0);  // 05:30 next morning
    EXPECT_NEAR(GetJd(&d), 2451545.5 + 5.5 / 24.0, 1e-9);
    // A zone west of UT adds to the time: 05:00 at -3.5 is 08:30 UT, hence 8.5 / 24.
    d = Date(2024, 3, 10, 5, 0, 0.0, -3.5);
    EXPECT_NEAR(GetJd(&d), CalcJd(2024, 3, 10) + 8.5 / 24.0, 1e-9);
    EXPECT_EQ(GetJd(nullptr), 0.0);
}

TEST(EphCalendar, JdToDate2KeepsWholeSecondsAndNeverShowsSixty)
{
    // The expected seconds hold only when the time is rounded to whole milliseconds: 59.9996
    // becomes 60.000 and must carry through minute, hour and day. Without rounding, the 40
    // microsecond step of a Julian day this size would break the 1e-9 match on 59.136. In the last
    // case, day 0.0 is noon of -4712-01-01, so -0.75 lies 18 hours earlier, at 18:00 on the last
    // day of -4713.
    struct Case { double jd; tagADATE expect; };
    const Case cases[] = {
        {2451545.0, Date(2000, 1, 1, 12, 0, 0.0)},
        {2451544.5 + 86399.9996 / 86400.0, Date(2000, 1, 2, 0, 0, 0.0)},  // 23:59:59.9996 rounds up a day
        {2299160.5, Date(1582, 10, 15)},
        {2299160.49999, Date(1582, 10, 4, 23, 59, 59.136)},
        {-0.75, Date(-4713, 12, 31, 18)},
    };
    for (const auto& c : cases) {
        tagADATE d{};
        // A nonzero zone beforehand shows that JdToDate2 really writes 0 there instead of leaving
        // the member alone.
        d.timezone = 5.0;
        JdToDate2(c.jd, &d);
        EXPECT_EQ(d.year, c.expect.year) << c.jd;
        EXPECT_EQ(d.month, c.expect.month) << c.jd;
        EXPECT_EQ(d.day, c.expect.day) << c.jd;
        EXPECT_EQ(d.hour, c.expect.hour) << c.jd;
        EXPECT_EQ(d.minute, c.expect.minute) << c.jd;
        EXPECT_NEAR(d.second, c.expect.second, 1e-9) << c.jd;
        EXPECT_EQ(d.timezone, 0.0);
    }
    // A noon that went through arithmetic comes back as 12:00:00, not 11:59:59.99995.
    tagADATE d{};
    JdToDate2(2451545.0 + 9.0 / 24.0 - 9.0 / 24.0 + 1e-10, &d);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.second, 0.0);
}

TEST(EphCalendar, DatesRoundTripOverTheCenturies)
{
    std::vector<double> jds = {-35000000.3, 38000000.7};  // about 100000 BC and AD 100000
    // The odd step gives some 400 instants with changing dates and times of day, on both sides of
    // the reform and of year 0.
    for (double jd = -1000000.25; jd < 4000000.0; jd += 12345.678) jds.push_back(jd);
    for (double jd : jds) {
        tagADATE d{};
        JdToDate2(jd, &d);
        // 1e-7 day is 8.6 ms, enough for the rounding to milliseconds and for the coarser doubles
        // at 38 million days, which step by about 0.6 ms.
        EXPECT_NEAR(GetJd(&d), jd, 1e-7) << jd;
        EXPECT_NE(CheckDate(&d), 0) << jd;
    }
}

TEST(EphCalendar, ChangeTimezoneCarriesOverEveryField)
{
    tagADATE d = Date(2025, 12, 31, 20, 30, 15.0, 0.0);
    // 20:30 plus 5:45 is 26:15, that is 02:15 on the next day, which is also the next month and
    // year.
    ChangeTimezone(&d, 5.75);
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 2);
    EXPECT_EQ(d.minute, 15);
    EXPECT_NEAR(d.second, 15.0, 1e-9);
    EXPECT_EQ(d.timezone, 5.75);
    ChangeTimezone(&d, -3.5);  // back across the year, into the previous day
    EXPECT_EQ(d.year, 2025);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.hour, 17);
    EXPECT_EQ(d.minute, 0);
    d = Date(1582, 10, 15, 2, 0, 0.0, 9.0);  // back across the reform
    // 02:00 at +9 is 17:00 UT of the day before, and the day before 15 October 1582 is the 4th.
    ChangeTimezone(&d, 0.0);
    EXPECT_EQ(d.month, 10);
    EXPECT_EQ(d.day, 4);
    EXPECT_EQ(d.hour, 17);
}

TEST(EphCalendar, UnusableValuesLeaveTheDateAlone)
{
    const tagADATE original = Date(2024, 5, 6, 7, 8, 9.0, 9.0);
    tagADATE d = original;
    JdToDate2(NAN, &d);
    ChangeTimezone(&d, NAN);
    ChangeTimezone(&d, 1e300);
    ChangeDate(&d, 0, 0, INFINITY, 1);
    JdToDate2(1e300, &d);
    // Compares every member in one go, after all five refused calls; a single changed bit in the
    // date fails it.
    EXPECT_EQ(std::memcmp(&d, &original, sizeof d), 0);
    int y = 7, m = 7;
    double day = 7.0;
    JdToDate(NAN, &y, &m, &day);
    EXPECT_EQ(y, 7);
    tagOBS site{35.0, 135.0, 0.0, 0.0};
    tagATIME rec{};
    // SetATimeJd has to refuse the NaN before it touches the record, so the date put in here must
    // survive.
    rec.date = original;
    SetATimeJd(NAN, 9.0, &site, &rec);
    EXPECT_EQ(rec.date.day, 6);
}

TEST(EphCalendar, ChangeDateMovesBothWays)
{
    tagADATE d = Date(2024, 2, 28, 23, 50, 0.0, 9.0);
    // 23:50 plus 1:30 is 01:20 next day, which in a leap year is 29 February; the second call must
    // undo this exactly.
    ChangeDate(&d, 1, 30, 0.0, 1);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.hour, 1);
    EXPECT_EQ(d.minute, 20);
    EXPECT_EQ(d.timezone, 9.0);
    ChangeDate(&d, 1, 30, 0.0, -1);
    EXPECT_EQ(d.day, 28);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 50);
    ChangeDate(&d, 0, 0, 0.0, 0);  // direction 0 is "earlier" by nothing
    EXPECT_EQ(d.minute, 50);
}

TEST(EphCalendar, CheckDateFollowsTheCalendarInForce)
{
    // Leap years follow astronomical numbering: -4 (5 BC) divides by four and has a 29 February,
    // -1 does not. Unlike GetJd, CheckDate refuses hours outside 0..23, and a second of 60.0 is
    // already too large.
    struct Case { tagADATE d; int ok; };
    const Case cases[] = {
        {Date(2024, 2, 29), 1},      {Date(2023, 2, 29), 0},  {Date(1900, 2, 29), 0},
        {Date(2000, 2, 29), 1},      {Date(1500, 2, 29), 1},  // Julian leap year
        {Date(-4, 2, 29), 1},        {Date(-1, 2, 29), 0},    {Date(1582, 10, 4), 1},
        {Date(1582, 10, 5), 0},      {Date(1582, 10, 14), 0}, {Date(1582, 10, 15), 1},
        {Date(2024, 4, 31), 0},      {Date(2024, 13, 1), 0},  {Date(2024, 0, 1), 0},
        {Date(2024, 1, 0), 0},       {Date(2024, 1, 1, 24), 0}, {Date(2024, 1, 1, 23, 60), 0},
        {Date(2024, 1, 1, 23, 59, 59.999), 1}, {Date(2024, 1, 1, 0, 0, 60.0), 0},
        {Date(2024, 1, 1, 0, 0, NAN), 0},     {Date(2024, 1, 1, -1), 0},
    };
    for (const auto& c : cases) {
        // CheckDate promises nonzero rather than 1, so both sides are reduced to true or false.
        EXPECT_EQ(CheckDate(&c.d) != 0, c.ok != 0)
            << c.d.year << "-" << c.d.month << "-" << c.d.day << " " << c.d.hour << ":" << c.d.minute;
    }
    EXPECT_EQ(CheckDate(nullptr), 0);
}

TEST(EphCalendar, NowComesFromTheWallClock)
{
    // 2026-03-01 14:59:59.5 UTC, computer in Japan.
    const double unix = 1772377199.5;
    // The first argument is UTC in Unix seconds, the second the computer's offset in minutes: 540
    // gives +9 hours and -210 below gives -3.5.
    AfxSetTestClock(unix, 9 * 60);
    tagADATE d{};
    GetNowDate(&d, 9.0);
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_NEAR(d.second, 59.5, 1e-6);
    EXPECT_EQ(d.timezone, 9.0);
    // With zone 0 the hour must be 14, not 23: the date follows the zone asked for, not the
    // computer's offset of nine hours.
    GetNowDate(&d, 0, 0, 0.0);
    EXPECT_EQ(d.hour, 14);
    EXPECT_NEAR(GetJd(&d), 2440587.5 + unix / 86400.0, 1e-8);
    EXPECT_EQ(GetTimezone(), 9.0);
    AfxSetTestClock(unix, -210);
    EXPECT_EQ(GetTimezone(), -3.5);
    GetNowDate(nullptr, 0.0);  // refused, no crash
    // The checks above are EXPECTs, which carry on after a failure, so this line is still reached
    // and later tests get the real clock back.
    AfxClearTestClock();
}

TEST(EphCalendar, DynamicalTimeAddsDeltaT)
{
    // TT - UT1 from the IERS: 63.8 s at 2000.0, 69.2 s at 2024.0 (32.184 s + 37 leap seconds - UT1-UTC).
    EXPECT_NEAR((UtToDt(2451545.0) - 2451545.0) * 86400.0, 63.8, 1.0);
    EXPECT_NEAR((UtToDt(2460310.5) - 2460310.5) * 86400.0, 69.2, 1.0);
    // Smooth and growing beyond the measured years, positive before them.
    double previous = 0.0;
    // Runs from 2023 to 2132 in steps of 1000 days. Each value may fall at most 0.5 s below the
    // one before, which catches a jump where the measured table gives way to extrapolation.
    for (double jd = 2460000.5; jd < 2500000.0; jd += 1000.0) {
        const double dt = (UtToDt(jd) - jd) * 86400.0;
        EXPECT_GT(dt, previous - 0.5) << jd;
        previous = dt;
    }
    EXPECT_GT(UtToDt(1356001.0) - 1356001.0, 0.1);  // about 7 hours in 1000 BC
}
