/*
 * Checks how CFitsHeader turns date, time and exposure cards into the start, middle and end of an
 * exposure, and how SetMidDateTime writes them back. Most tests build a header from literal cards
 * with Header, run a query through Ask and compare the text it returns, where "-" stands for a
 * query that answered zero. The tables pair cards with expected texts, so a new card form usually
 * needs just a new row. The local time test also fixes the clock and zone and clears them at its
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "EphCalc.h"
#include "FitsHeader.h"
#include "FwClock.h"

namespace {

// Cards are added in list order, so a card's place in the list is its index in the header; the
// tests that check positions count on this.
CFitsHeader Header(std::initializer_list<const char*> cards)
{
    CFitsHeader h;
    for (const char* c : cards) h.Add(c);
    return h;
}

std::string Text(const tagADATE& d)
{
    // seconds truncated as the callers print them, so 29.99996 shows as 29.999 and not as 30.000
    const int whole = static_cast<int>(d.second);
    // The small addition makes up for binary fractions that land just under a whole millisecond: a
    // product of 249.9999999999 still prints as 250, while 999.96 stays 999.
    const int ms = static_cast<int>((d.second - whole) * 1000.0 + 1e-6);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
                  whole, ms);
    return buf;
}

// The date as text, or "-" when the query answers "not found".
template <typename Query>
std::string Ask(const CFitsHeader& h, Query query)
{
    tagADATE d{};
    // The query is a pointer to a member function, so one helper serves the start, middle, end and
    // local time readers. Text runs only after a nonzero answer.
    return (h.*query)(&d) ? Text(d) : "-";
}

const auto kStart = &CFitsHeader::GetDateTime;
const auto kEnd = &CFitsHeader::GetEndDateTime;
// GetMidDateTime is overloaded for a Julian date in a double as well, so the cast is needed to
// pick the tagADATE form.
const auto kMid = static_cast<int (CFitsHeader::*)(tagADATE*) const>(&CFitsHeader::GetMidDateTime);

}  // namespace

// Covers which cards give the start and which spoil it. The time may sit in DATE-OBS after a T or
// in a card of its own, and UT beats TIME-OBS: with 01:00:00 in TIME-OBS and 02:00:00 in UT the
// start is 02:00:00. The slashed form reads day, month, two-digit year, so 10/03/95 is 10 March
// 1995. A second of 60.5 is accepted and carried on, here into the next year.
TEST(FitsHeaderDate, StartFromTheCardForms)
{
    struct Case {
        std::initializer_list<const char*> cards;
        const char* expected;
    };
    const Case cases[] = {
        // what camera frames and the Exif import write
        {{"DATE-OBS= '2005-03-10'         / Observation start date (YYYY-MM-DD)",
          "UT      = '13:15:00.000'       / Typical UTC at exposure (HH:MM:SS.S)"},
         "2005-03-10 13:15:00.000"},
        {{"DATE-OBS= '2005-03-10T13:15:07.25'"}, "2005-03-10 13:15:07.250"},
        {{"DATE-OBS= '10/03/95'", "TIME-OBS= '01:02:03'"}, "1995-03-10 01:02:03.000"},
        {{"DATE-OBS= '2005-03-10'", "UT-START= '04:05:06.5'"}, "2005-03-10 04:05:06.500"},
        {{"DATE-OBS= '2005-03-10'"}, "2005-03-10 00:00:00.000"},  // a date alone means its 0h
        {{"DATE-OBS= '2005-03-10'", "TIME-OBS= '01:00:00'", "UT      = '02:00:00'"}, "2005-03-10 02:00:00.000"},
        {{"date-obs=2005-03-10", "ut=13:15:00"}, "2005-03-10 13:15:00.000"},  // typed by a user
        {{"DATE-OBS= '2004-12-31'", "UT      = '23:59:60.5'"}, "2005-01-01 00:00:00.500"},  // leap second
        // malformed or missing: not found
        {{}, "-"},
        {{"UT      = '13:15:00'"}, "-"},
        {{"DATE-OBS= '2005-13-01'"}, "-"},
        {{"DATE-OBS= '2005-02-29'"}, "-"},
        {{"DATE-OBS= '2005/03/10'"}, "-"},
        {{"DATE-OBS= 'yesterday'"}, "-"},
        {{"DATE-OBS= ''"}, "-"},
        {{"DATE-OBS= '2005-03-10"}, "-"},  // no closing quote
        {{"DATE-OBS= '2005-03-10T12:00'"}, "-"},
        {{"DATE-OBS= '2005-03-10T'"}, "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '25:00:00'"}, "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '12:60:00'"}, "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '12:00:00.'"}, "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '12:00:00:00'"}, "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      =                 12.5"}, "-"},
        // a bad UT is not papered over by a good TIME-OBS
        {{"DATE-OBS= '2005-03-10'", "UT      = 'noon'", "TIME-OBS= '12:00:00'"}, "-"},
    };
    for (const Case& c : cases) {
        const CFitsHeader h = Header(c.cards);
        // One row has no cards at all, and the first element of an empty list must not be read.
        const std::string first = c.cards.size() ? *c.cards.begin() : "(none)";
        EXPECT_EQ(Ask(h, kStart), c.expected) << first;
        // Without a valid start the middle and the end must be refused as well.
        if (std::string(c.expected) == "-") {
            EXPECT_EQ(Ask(h, kMid), "-") << first;
            EXPECT_EQ(Ask(h, kEnd), "-") << first;
        }
    }
}

// The end comes from the end cards if present, else from start plus exposure, and the middle lies
// halfway between start and end. For 23:59:50 plus 30 s the end is 00:00:20 and the middle
// 00:00:05, both on the next day. With end cards the exposure has no say: 20:00 to 22:00 gives
// 21:00 although EXPTIME is only 600 s.
TEST(FitsHeaderDate, EndAndMiddle)
{
    struct Case {
        std::initializer_list<const char*> cards;
        const char* end;
        const char* mid;
    };
    const Case cases[] = {
        {{"DATE-OBS= '2005-03-10'", "UT      = '13:15:00.000'", "EXPTIME =                60.00"},
         "2005-03-10 13:16:00.000", "2005-03-10 13:15:30.000"},
        {{"DATE-OBS= '2005-03-10T13:15:00'", "EXPOSURE=                  0.5"},
         "2005-03-10 13:15:00.500", "2005-03-10 13:15:00.250"},
        // over midnight at the year's end
        {{"DATE-OBS= '2004-12-31'", "UT      = '23:59:50'", "EXPTIME =                   30"},
         "2005-01-01 00:00:20.000", "2005-01-01 00:00:05.000"},
        // a combined image: the end card wins over start + summed exposure
        {{"DATE-OBS= '2005-03-10'", "UT      = '20:00:00.000'", "DATE-END= '2005-03-10'",
          "UT-END  = '22:00:00.000'", "EXPTIME =                  600"},
         "2005-03-10 22:00:00.000", "2005-03-10 21:00:00.000"},
        {{"DATE-OBS= '2005-03-10T20:00:00'", "DATE-END= '2005-03-11T02:00:00'"},
         "2005-03-11 02:00:00.000", "2005-03-10 23:00:00.000"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '20:00:00'", "DATE-END= '2005-03-10'", "TIME-END= '20:00:10'"},
         "2005-03-10 20:00:10.000", "2005-03-10 20:00:05.000"},
        // no exposure and no end card: only the start is known
        {{"DATE-OBS= '2005-03-10'", "UT      = '13:15:00'"}, "-", "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '13:15:00'", "EXPTIME =                  -1."}, "-", "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '13:15:00'", "EXPTIME = 'long'"}, "-", "-"},
        // a bad or earlier end card is not replaced by start + exposure
        {{"DATE-OBS= '2005-03-10'", "UT      = '13:15:00'", "DATE-END= '2005-03-99'", "EXPTIME = 60"}, "-", "-"},
        {{"DATE-OBS= '2005-03-10'", "UT      = '13:15:00'", "DATE-END= '2005-03-10'", "UT-END  = '13:14:59'",
          "EXPTIME = 60"},
         "-", "-"},
    };
    for (const Case& c : cases) {
        const CFitsHeader h = Header(c.cards);
        // Each row here has at least one card, so the first can be read without the check used in
        // the test above.
        EXPECT_EQ(Ask(h, kEnd), c.end) << *c.cards.begin();
        EXPECT_EQ(Ask(h, kMid), c.mid) << *c.cards.begin();
        // The start stays readable in the rows whose end and middle are refused.
        EXPECT_NE(Ask(h, kStart), "-");
    }
}

// Half of 120 s after 11:59:00 is noon on 1 January 2000, which is Julian date 2451545.0. The
// tolerance of 1e-8 day is a little under a millisecond.
TEST(FitsHeaderDate, MiddleAsJulianDate)
{
    const CFitsHeader h = Header({"DATE-OBS= '2000-01-01'", "UT      = '11:59:00'", "EXPTIME = 120"});
    double jd = 0.0;
    ASSERT_TRUE(h.GetMidDateTime(&jd));
    EXPECT_NEAR(jd, 2451545.0, 1e-8);
    // A refused query must leave the caller's value alone, so a marker is set first and checked
    // afterwards.
    jd = -1.0;
    EXPECT_FALSE(Header({"DATE-OBS= '2000-01-01'"}).GetMidDateTime(&jd));
    EXPECT_EQ(jd, -1.0);
}

TEST(FitsHeaderDate, LocalTimeForms)
{
    // 2005-03-10 13:15 UT on a computer nine hours ahead
    AfxSetTestClock(1110460500.0, 9 * 60);
    CFitsHeader h = Header({"DATE-OBS= '2005-03-10'", "UT      = '13:15:00.000'", "EXPTIME = 60"});
    tagADATE d{};
    ASSERT_TRUE(h.GetDateTimeByLst(&d));
    EXPECT_EQ(Text(d), "2005-03-10 22:15:00.000");
    // The zone is in hours here, while the test clock above was given its offset in minutes (9 *
    // 60).
    EXPECT_EQ(d.timezone, 9.0);
    EXPECT_EQ(Ask(h, &CFitsHeader::GetMidDateTimeByLst), "2005-03-10 22:15:30.000");
    EXPECT_EQ(Ask(h, &CFitsHeader::GetEndDateTimeByLst), "2005-03-10 22:16:00.000");
    // Reuses the struct that still holds zone 9, so the 0 checked next must have been written by
    // the UT query.
    ASSERT_TRUE(h.GetDateTime(&d));
    EXPECT_EQ(d.timezone, 0.0);

    // a zone card of the header wins, across the date line backwards
    h.Add("TIMEZONE=                -14.0");
    // 13:15 less 14 hours is 23:15 on the day before.
    ASSERT_TRUE(h.GetDateTimeByLst(&d));
    EXPECT_EQ(Text(d), "2005-03-09 23:15:00.000");
    EXPECT_EQ(d.timezone, -14.0);
    // an unusable zone card falls back to the computer's zone
    h.SetAt(h.Find("TIMEZONE"), "TIMEZONE=                 99.0");
    EXPECT_EQ(Ask(h, &CFitsHeader::GetDateTimeByLst), "2005-03-10 22:15:00.000");
    // Text in place of a number is treated like the out-of-range 99.0.
    h.SetAt(h.Find("TIMEZONE"), "TIMEZONE= 'JST'");
    EXPECT_EQ(Ask(h, &CFitsHeader::GetDateTimeByLst), "2005-03-10 22:15:00.000");

    EXPECT_EQ(Ask(Header({"DATE-OBS= 'bad'"}), &CFitsHeader::GetDateTimeByLst), "-");
    // Keeps the fixed time and zone from reaching the tests that run later.
    AfxClearTestClock();
}

TEST(FitsHeaderDate, SetMidDateTimeWritesWhatTheReadersTakeBack)
{
    // The old start time stands both in DATE-OBS and in TIME-OBS, so a write that updated one
    // alone would leave the header contradicting itself.
    CFitsHeader h = Header({"SIMPLE  =                    T", "DATE-OBS= '2005-03-10T01:00:00'",
                            "TIME-OBS= '01:00:00'", "EXPTIME =                30.00", "OBJECT  = 'M 42'"});
    // start given in local time nine hours ahead, end in UT
    const tagADATE start{2005, 3, 10, 22, 15, 0.0, 9.0};
    // The start of 22:15 in zone 9 is 13:15 UT, and with the end at 15:15 UT the middle is 14:15.
    const tagADATE end{2005, 3, 10, 15, 15, 0.0, 0.0};
    h.SetMidDateTime(&start, &end, 0.004 * 3, 3, 0.004);

    EXPECT_EQ(Ask(h, kStart), "2005-03-10 13:15:00.000");
    EXPECT_EQ(Ask(h, kEnd), "2005-03-10 15:15:00.000");
    EXPECT_EQ(Ask(h, kMid), "2005-03-10 14:15:00.000");
    double t = 0.0;
    int n = 0;
    ASSERT_TRUE(h.GetExposureTime(&t));
    EXPECT_DOUBLE_EQ(t, 0.012);  // not cut to two decimals
    ASSERT_TRUE(h.GetHeaderInt("COADD", &n));
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(h.GetHeaderDouble("EXP1TIME", &t));
    EXPECT_DOUBLE_EQ(t, 0.004);

    // replaced in place, new keys appended, nothing doubled; the old start time card follows
    EXPECT_EQ(h.GetCount(), 5 + 5);
    EXPECT_EQ(h.Find("DATE-OBS"), 1);
    EXPECT_EQ(h.Find("EXPTIME"), 3);
    // Only the beginning of the card is compared, which leaves padding and any card comment free
    // to change.
    EXPECT_EQ(h.GetAt(1).str().substr(0, 22), "DATE-OBS= '2005-03-10'");
    EXPECT_EQ(h.GetAt(2).str().substr(0, 24), "TIME-OBS= '13:15:00.000'");
    EXPECT_EQ(h.GetAt(h.Find("UT")).str().substr(0, 24), "UT      = '13:15:00.000'");
    // 80 bytes is the fixed length of a FITS card.
    for (int i = 0; i < h.GetCount(); ++i) EXPECT_LE(h.GetAt(i).GetLength(), 80);

    // a second call with the same keys only rewrites them
    h.SetMidDateTime(&end, &end, 7200.0, 1, 7200.0);
    EXPECT_EQ(h.GetCount(), 10);
    EXPECT_EQ(Ask(h, kMid), "2005-03-10 15:15:00.000");
}

// 59.9996 s rounds to 60.000 and has to carry through minute, hour, day, month and year, while
// 1.0004 s rounds down to 1.000. The cards themselves are compared, since Text truncates and could
// hide a rounding error.
TEST(FitsHeaderDate, SetMidDateTimeRoundsToTheMillisecondWithCarry)
{
    CFitsHeader h;
    const tagADATE start{2004, 12, 31, 23, 59, 59.9996, 0.0};
    const tagADATE end{2005, 1, 1, 0, 0, 1.0004, 0.0};
    h.SetMidDateTime(&start, &end, 1.0, 1, 1.0);
    EXPECT_EQ(h.GetAt(h.Find("DATE-OBS")).str().substr(0, 22), "DATE-OBS= '2005-01-01'");
    EXPECT_EQ(h.GetAt(h.Find("UT")).str().substr(0, 24), "UT      = '00:00:00.000'");
    EXPECT_EQ(h.GetAt(h.Find("UT-END")).str().substr(0, 24), "UT-END  = '00:00:01.000'");
}

TEST(FitsHeaderDate, SetMidDateTimeRefusesBadInputAndKeepsTheHeader)
{
    const tagADATE good{2005, 3, 10, 13, 0, 0.0, 0.0};
    const tagADATE later{2005, 3, 10, 14, 0, 0.0, 0.0};
    const tagADATE badMonth{2005, 13, 10, 13, 0, 0.0, 0.0};
    const tagADATE nanSecond{2005, 3, 10, 13, 0, NAN, 0.0};
    struct Case {
        const tagADATE* start;
        const tagADATE* end;
        double exposure;
        int count;
        double single;
    };
    // Each row spoils a single argument: a null date, an end before the start, month 13, a NaN
    // second, a NaN or negative exposure, a count of 0 or an infinite single exposure.
    const Case cases[] = {
        {nullptr, &later, 60, 1, 60},       {&good, nullptr, 60, 1, 60},     {&later, &good, 60, 1, 60},
        {&badMonth, &later, 60, 1, 60},     {&good, &nanSecond, 60, 1, 60},  {&good, &later, NAN, 1, 60},
        {&good, &later, -1, 1, 60},         {&good, &later, 60, 0, 60},      {&good, &later, 60, 1, INFINITY},
    };
    for (const Case& c : cases) {
        CFitsHeader h = Header({"DATE-OBS= '2001-01-01'", "EXPTIME = 5"});
        h.SetMidDateTime(c.start, c.end, c.exposure, c.count, c.single);
        // The count and both cards must be as before, so a refused call may not write even part of
        // its values.
        ASSERT_EQ(h.GetCount(), 2);
        EXPECT_EQ(h.GetAt(0), CString("DATE-OBS= '2001-01-01'"));
        EXPECT_EQ(h.GetAt(1), CString("EXPTIME = 5"));
    }
}

TEST(FitsHeaderDate, CombiningTwoFramesAsTheCompositeDialogDoes)
{
    const CFitsHeader a = Header({"DATE-OBS= '2005-03-10'", "UT      = '13:15:00.000'", "EXPTIME =  60.00"});
    const CFitsHeader b = Header({"DATE-OBS= '2005-03-10'", "UT      = '13:20:00.000'", "EXPTIME = 120.00"});
    tagADATE sa{}, ea{}, sb{}, eb{};
    double ta = 0, tb = 0;
    ASSERT_TRUE(a.GetDateTime(&sa) && a.GetEndDateTime(&ea) && a.GetExposureTime(&ta));
    ASSERT_TRUE(b.GetDateTime(&sb) && b.GetEndDateTime(&eb) && b.GetExposureTime(&tb));
    CFitsHeader target = a;
    // The exposures add up to 180 s, but the end is that of the second frame, 13:20 plus 120 s,
    // which is 13:22. The middle of 13:15 and 13:22 is 13:18:30. An end taken from start plus
    // summed exposure would wrongly be 13:18, as it would ignore the gap between the frames.
    target.SetMidDateTime(&sa, &eb, ta + tb, 2, (ta + tb) / 2);
    EXPECT_EQ(Ask(target, kStart), "2005-03-10 13:15:00.000");
    EXPECT_EQ(Ask(target, kEnd), "2005-03-10 13:22:00.000");
    EXPECT_EQ(Ask(target, kMid), "2005-03-10 13:18:30.000");
    double t = 0;
    ASSERT_TRUE(target.GetExposureTime(&t));
    EXPECT_EQ(t, 180.0);
}
