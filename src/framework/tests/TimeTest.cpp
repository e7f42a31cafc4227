/*
 * Checks CTime and CTimeSpan against the clock, in several time zones and in plain arithmetic. A
 * CTime here counts seconds since 1970 UTC, and the zone matters when local fields are turned into
 * that count or read back from it. The zone comes from the held wall time if there is one, else
 * from the test clock, else from TZ. All three are process-wide, so the tests change them through
 * guard objects whose destructors undo the change before the next test runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "FwClock.h"
#include "FwTime.h"

namespace {

// Runs a test in a given POSIX time zone and puts the old one back.
class ScopedZone {
public:
    explicit ScopedZone(const char* tz)
    {
        // The text is copied because setenv may overwrite what getenv points to. An empty m_old
        // records that TZ was not set at all, which the destructor restores with unsetenv.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", tz, 1);
        // The C library may go on using the zone it read earlier until tzset makes it look at TZ
        // again.
        tzset();
    }
    ~ScopedZone()
    {
        if (m_old) setenv("TZ", m_old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

// Clears the test clock at the end instead of restoring an earlier one, so two of these must not
// be nested.
struct TestClockGuard {
    TestClockGuard(double unixTime, int offsetMinutes) { AfxSetTestClock(unixTime, offsetMinutes); }
    ~TestClockGuard() { AfxClearTestClock(); }
};

}  // namespace

TEST(CTime, CurrentTimeFollowsTheTestClockAndItsZone)
{
    // 2024-03-10 15:04:05.750 UTC is Monday 2024-03-11 00:04:05 at UTC+9
    TestClockGuard clock(1710083045.75, 540);
    // 15:04:05.75 UTC plus 540 minutes crosses midnight into the 11th, and the fraction is
    // dropped.
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetTime(), 1710083045);
    EXPECT_EQ(now.Format("%Y/%m/%d %H:%M:%S"), "2024/03/11 00:04:05");
    EXPECT_EQ(now.GetYear(), 2024);
    EXPECT_EQ(now.GetMonth(), 3);
    EXPECT_EQ(now.GetDay(), 11);
    EXPECT_EQ(now.GetHour(), 0);
    EXPECT_EQ(now.GetMinute(), 4);
    EXPECT_EQ(now.GetSecond(), 5);
    // Days count from Sunday as 1, so Monday is 2.
    EXPECT_EQ(now.GetDayOfWeek(), 2);
    EXPECT_EQ(now.Format("%z"), "+0900");
    EXPECT_EQ(CTime(2024, 3, 11, 0, 4, 5), now);

    // 45.75 + 0.25 reaches 46.0. The difference is a whole second though 250 ms passed, because
    // now was cut down to 45.
    AfxAdvanceTestClock(250);  // 06.000: the next whole second
    EXPECT_EQ(CTime::GetCurrentTime() - now, CTimeSpan(1));
}

// The held wall time stands at its moment and zone whatever the clock under it does, on the real clock (in a
// system zone of another offset) as on the test clock; the steady tick runs on; released, the clock under it
// shows again.
TEST(CTime, HeldWallTimeStandsAtItsMomentAndZone)
{
    ScopedZone zone("UTC0");
    // Declared after zone and so destroyed before it. It ends the hold even if the loop is left
    // early; after a normal run it releases once more with nothing held.
    struct Release {
        ~Release() { AfxReleaseWallTime(); }
    } release;
    const double moment = 1723723200.0;  // 2024-08-15 12:00:00 UTC, 21:00 at UTC+9
    for (const bool testClock : {false, true}) {
        SCOPED_TRACE(testClock ? "test clock" : "real clock");
        std::optional<TestClockGuard> clock;
        // The test clock has offset 0 and the hold 540, so 21:00 below can come from the hold
        // alone.
        if (testClock) clock.emplace(1710083045.75, 0);
        AfxHoldWallTime(moment, 540);
        const std::int64_t tick = AfxTickCount64();
        if (testClock) AfxAdvanceTestClock(90 * 1000);
        EXPECT_DOUBLE_EQ(AfxGetUnixTime(), moment);
        const AfxWallTime wall = AfxGetWallTime();
        EXPECT_EQ(wall.hour, 21);
        EXPECT_EQ(wall.minute, 0);
        EXPECT_EQ(wall.utcOffsetMinutes, 540);
        EXPECT_EQ(CTime::GetCurrentTime().Format("%Y/%m/%d %H:%M:%S %z"), "2024/08/15 21:00:00 +0900");
        EXPECT_EQ(CTime(2024, 8, 15, 21, 0, 0), CTime::GetCurrentTime());
        if (testClock) {
            EXPECT_EQ(AfxTickCount64() - tick, 90 * 1000);
        }
        AfxReleaseWallTime();
        if (testClock) {
            // The 90 seconds advanced during the hold are not lost.
            EXPECT_DOUBLE_EQ(AfxGetUnixTime(), 1710083045.75 + 90);
        } else {
            EXPECT_GT(AfxGetUnixTime(), moment);
        }
    }
}

TEST(CTime, LocalFieldsInTheSystemZone)
{
    {
        // POSIX counts offsets westward, so JST-9 means UTC+9.
        ScopedZone zone("JST-9");
        EXPECT_EQ(CTime(0).Format("%Y-%m-%d %H:%M:%S"), "1970-01-01 09:00:00");
        EXPECT_EQ(CTime(0).GetDayOfWeek(), 5);  // Thursday
        EXPECT_EQ(CTime(2000, 1, 1, 0, 0, 0).GetTime(), 946684800 - 9 * 3600);
    }
    {
        // Summer time runs from the last Sunday in March to the last Sunday in October, so the
        // constructor has to find the offset from the date itself.
        ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(CTime(2024, 7, 1, 12, 0, 0).GetTime(), 1719835200 - 2 * 3600);  // summer: UTC+2
        EXPECT_EQ(CTime(2024, 1, 1, 12, 0, 0).GetTime(), 1704110400 - 3600);      // winter: UTC+1
        EXPECT_EQ(CTime(1719835200).GetHour(), 14);
    }
}

TEST(CTime, FieldsOutsideTheirRangesCarryOver)
{
    ScopedZone zone("UTC0");
    struct Case { int y, mo, d, h, mi, s; const char* expected; };
    // In the second row second 60 carries through minute, hour, day and month: 29 February
    // 23:59:60 becomes 1 March. Day 0 is the day before the 1st.
    const Case cases[] = {
        {2023, 13, 1, 0, 0, 0, "2024-01-01 00:00:00"},
        {2024, 2, 29, 23, 59, 60, "2024-03-01 00:00:00"},
        {2023, 2, 29, 0, 0, 0, "2023-03-01 00:00:00"},
        {2024, 1, 0, 0, 0, 0, "2023-12-31 00:00:00"},
        {2024, 1, 1, -1, 0, 0, "2023-12-31 23:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTime(c.y, c.mo, c.d, c.h, c.mi, c.s).Format("%Y-%m-%d %H:%M:%S"), c.expected)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
}

TEST(CTime, FormatsEmptyAndLongResults)
{
    ScopedZone zone("UTC0");
    const CTime t(2024, 5, 6, 7, 8, 9);
    EXPECT_EQ(t.Format(""), "");
    EXPECT_EQ(t.Format(nullptr), "");
    // 31 + 29 + 31 + 30 + 6 = 127, the day of the year in a leap year.
    EXPECT_EQ(t.Format("100%% %j"), "100% 127");
    std::string longFormat;
    for (int i = 0; i < 100; ++i) longFormat += "%Y%m%d";
    EXPECT_EQ(t.Format(longFormat.c_str()).GetLength(), 800);
    EXPECT_EQ(t.Format("ﾃｽﾄ%H時"), "ﾃｽﾄ07時");
}

TEST(CTimeSpan, SplitsIntoComponentsTowardZero)
{
    struct Case { std::time_t total; long long days, totalHours; int hours, minutes, seconds; };
    // 93784 = 86400 + 2 * 3600 + 3 * 60 + 4. Hours, minutes and seconds are remainders, while
    // total hours include the day: 24 + 2 = 26. A negative span negates each part, so the parts
    // still add up to the total.
    const Case cases[] = {
        {93784, 1, 26, 2, 3, 4},
        {-93784, -1, -26, -2, -3, -4},
        {59, 0, 0, 0, 0, 59},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CTimeSpan s(c.total);
        EXPECT_EQ(s.GetDays(), c.days) << c.total;
        EXPECT_EQ(s.GetTotalHours(), c.totalHours) << c.total;
        EXPECT_EQ(s.GetHours(), c.hours) << c.total;
        EXPECT_EQ(s.GetMinutes(), c.minutes) << c.total;
        EXPECT_EQ(s.GetSeconds(), c.seconds) << c.total;
        EXPECT_EQ(s.GetTotalSeconds(), c.total);
    }
    EXPECT_EQ(CTimeSpan(1, 2, 3, 4).GetTotalSeconds(), 93784);
    EXPECT_EQ(CTimeSpan(-1, 0, 0, 0).GetTotalMinutes(), -1440);
}

TEST(CTimeSpan, ArithmeticWithTimes)
{
    const CTime a(1000), b(4600);
    EXPECT_EQ((b - a).GetTotalSeconds(), 3600);
    EXPECT_EQ((a - b).GetTotalHours(), -1);
    EXPECT_EQ(a + CTimeSpan(0, 1, 0, 0), b);
    EXPECT_EQ(b - CTimeSpan(3600), a);
    CTime c = a;
    c += CTimeSpan(10);
    c -= CTimeSpan(4);
    EXPECT_EQ(c.GetTime(), 1006);
    EXPECT_TRUE(a < b && b > a && a <= a && a != b);
    EXPECT_TRUE(CTimeSpan(-5) < CTimeSpan(0));
    EXPECT_EQ(-CTimeSpan(5) + CTimeSpan(7), CTimeSpan(2));
}
