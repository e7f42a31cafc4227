/*
 * Moves a batch's start time into six editable local fields and back, and limits what spin clicks
 * and typing can put in them.
 */
#include "SchedTimeFields.h"

#include <algorithm>

namespace {

struct Range {
    int low, high;
};
// Rows follow the order of Field, which indexes them. Day allows 31 whatever the month.
constexpr Range kRange[CSchedTimeFields::kFields] = {
    {CSchedTimeFields::kFirstYear, CSchedTimeFields::kLastYear}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}};
// What a typed value below the range becomes: the date fields have no 0.
constexpr int kTypedLow[CSchedTimeFields::kFields] = {1, 1, 1, 0, 0, 0};

}  // namespace

int CSchedTimeFields::Step(Field field, int value, int delta)
{
    const Range r = kRange[field];
    // Stops at the ends without carrying: hour 23 stepped up stays 23 and leaves the day alone.
    return std::clamp(value + (delta <= 0 ? 1 : -1), r.low, r.high);
}

int CSchedTimeFields::CorrectTyped(Field field, int value)
{
    // For the year, 20 stays, 0 becomes 1 and 2150 becomes 2099.
    return std::clamp(value, kTypedLow[field], kRange[field].high);
}

void CSchedTimeFields::FromBatch(const CCatBatch& batch, double timezone)
{
    m_nValue[Year] = batch.GetStartYear(timezone);
    m_nValue[Month] = batch.GetStartMonth(timezone);
    m_nValue[Day] = batch.GetStartDay(timezone);
    m_nValue[Hour] = batch.GetStartHour(timezone);
    m_nValue[Minute] = batch.GetStartMinute(timezone);
    m_nValue[Second] = batch.GetStartSecond(timezone);
}

void CSchedTimeFields::IntoBatch(CCatBatch& batch, double timezone) const
{
    // Pass the zone given to FromBatch, or unchanged fields will denote another moment.
    batch.SetStartTime(m_nValue[Year], m_nValue[Month], m_nValue[Day], m_nValue[Hour], m_nValue[Minute],
                       m_nValue[Second], timezone);
}

BOOL CSchedTimeFields::IsPast(const CCatBatch& batch, double nowJd) { return nowJd >= batch.m_dStartJd ? TRUE : FALSE; }
