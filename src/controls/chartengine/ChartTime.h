// Calendar arithmetic of the chart clock: Julian dates (UT) from civil dates in a zone and back, the time
// constructors UT(...), LST(...), LMT(...) and the replies of the time query functions.
// Years are astronomical (1 BC = 0); the Julian calendar runs before 1582-10-15, the Gregorian from it.
#pragma once

#include "ChartValue.h"

#include <optional>
#include <string>

namespace chart {

struct CivilTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
    double second = 0.0;
};

// Julian date of a civil date and time; day, hour, minute and second may run past their ranges
// (31 April = 1 May, hour 25 = 01:00 of the next day).
double JdFromCivil(int year, int month, int day, int hour, int minute, double second);
// Civil date and time of a Julian date, in whole milliseconds (never second 60); a NaN, infinite or
// absurd Julian date gives the default fields. Both directions are the calendar library's.
CivilTime CivilFromJd(double jd);

// The chart's zone and site that LST(...) with six arguments and LMT(...) need.
struct TimeContext {
    double timezone = 9.0;     // hours east of UT
    double longitude = 135.0;  // degrees east
};

// Julian date (UT) of a time constructor, or nullopt when the call is not one or its fields are out of range.
std::optional<double> ParseTimeConstructor(const ChartCall& call, const TimeContext& ctx);

// The word of a time query function (LST, UT, LMT) folded, or empty when the name is none of them.
std::string TimeFunctionWord(std::string_view name);
// "? LST(Time)": "LST AD2024/05/12 21:30:05" (BC years shown as 1 - year, seconds truncated).
std::string FormatTimeQuery(const std::string& word, double jdUt, const TimeContext& ctx);
// "? LST(Time.Year)" etc.: field 0 year .. 5 second; nullopt for an unknown field name.
std::optional<std::string> FormatTimeField(const std::string& word, std::string_view field, double jdUt,
                                           const TimeContext& ctx);
// The chart clock in a zone offset (hours) as civil fields.
CivilTime CivilInZone(double jdUt, double zoneHours);

// The wall clock now as a Julian date (UT), from the framework's replaceable clock.
double JdNow();

}  // namespace chart
