// The start date and time of a scheduled entry as the schedule dialog edits them: six whole-number
// fields in the local zone, their ranges for the spin buttons and for typed values, and the step into
// and out of the entry's batch.
#pragma once

#include "CatBatch.h"
#include "WinTypes.h"

class CSchedTimeFields {
public:
    enum Field { Year, Month, Day, Hour, Minute, Second, kFields };
    static constexpr int kFirstYear = 2004;
    static constexpr int kLastYear = 2099;

    int m_nValue[kFields] = {kFirstYear, 1, 1, 0, 0, 0};

    // A spin click: one up when delta is 0 or less, else one down, held inside the field's range.
    static int Step(Field field, int value, int delta);
    // A typed value brought back into range. Below the range only values that cannot start a number
    // being typed are corrected (a year of 0 or less becomes 1), so the field can be typed digit by digit;
    // a year that is too early is refused as past when the entry is stored.
    static int CorrectTyped(Field field, int value);

    // The batch's start in the zone (hours east of Greenwich).
    void FromBatch(const CCatBatch& batch, double timezone);
    void IntoBatch(CCatBatch& batch, double timezone) const;
    // Whether the batch's start is not later than the moment nowJd (Julian date, universal time).
    static BOOL IsPast(const CCatBatch& batch, double nowJd);
};
