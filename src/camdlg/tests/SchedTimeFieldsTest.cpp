// The start-time fields of a scheduled entry: their ranges and the round trip through the batch.
#include <gtest/gtest.h>

#include "EphCalc.h"
#include "SchedTimeFields.h"

namespace {

using F = CSchedTimeFields;

TEST(SchedTimeFields, SpinsAndTypedValuesStayInRangeUpTo2099)
{
    struct Step {
        F::Field field;
        int value, delta, result;
    };
    // The delta works against the value: a positive one lowers it, while a negative one or zero
    // raises it, so 2010 with -1 becomes 2011. Stepping stops at the ends without wrapping;
    // December stays 12.
    const Step steps[] = {
        {F::Year, 2004, 1, 2004},  {F::Year, 2010, -1, 2011}, {F::Year, 2099, -1, 2099}, {F::Year, 2026, 0, 2027},
        {F::Month, 12, -1, 12},    {F::Month, 1, 1, 1},       {F::Day, 31, -1, 31},      {F::Hour, 23, -1, 23},
        {F::Minute, 0, 1, 0},      {F::Second, 59, -1, 59},
    };
    for (const Step& s : steps) EXPECT_EQ(F::Step(s.field, s.value, s.delta), s.result) << s.field << " " << s.value;

    struct Typed {
        F::Field field;
        int value, result;
    };
    // Typed years may go below the spin's floor of 2004: 2 is kept and 0 becomes 1. Other values
    // move to the nearest limit, so month 13 becomes 12. The upper day limit here is 31 whatever
    // the month.
    const Typed typed[] = {
        {F::Year, 2011, 2011}, {F::Year, 2100, 2099}, {F::Year, 2, 2}, {F::Year, 0, 1},  {F::Month, 0, 1},
        {F::Month, 13, 12},    {F::Day, -3, 1},       {F::Day, 32, 31}, {F::Hour, -1, 0}, {F::Hour, 24, 23},
        {F::Minute, 60, 59},   {F::Second, -5, 0},
    };
    for (const Typed& t : typed) EXPECT_EQ(F::CorrectTyped(t.field, t.value), t.result) << t.field << " " << t.value;
}

TEST(SchedTimeFields, AStartTomorrowInTheLocalZoneIsKeptAndNotPast)
{
    const double zone = GetTimezone();
    tagADATE now{};
    GetNowDate(&now, 0.0);
    const double nowJd = GetJd(&now);

    // Tomorrow at this time, in the local zone, as the fields hold it.
    CCatBatch tomorrow;
    tomorrow.m_dStartJd = nowJd + 1.0;
    F fields;
    fields.FromBatch(tomorrow, zone);
    EXPECT_GE(fields.m_nValue[F::Year], 2026);
    EXPECT_GT(fields.m_nValue[F::Year], 2010) << "this year is beyond the old end of the range";

    CCatBatch stored;
    fields.IntoBatch(stored, zone);
    // The fields hold whole seconds, so the round trip may lose up to one second, which is 1/86400
    // of a day.
    EXPECT_NEAR(stored.m_dStartJd, nowJd + 1.0, 1.0 / 86400.0);
    EXPECT_FALSE(F::IsPast(stored, nowJd));

    fields.m_nValue[F::Day] = 1;
    fields.m_nValue[F::Month] = 1;
    fields.m_nValue[F::Year] = 2004;
    fields.IntoBatch(stored, zone);
    EXPECT_TRUE(F::IsPast(stored, nowJd));
}

}  // namespace
