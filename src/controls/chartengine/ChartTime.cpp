/*
 * Converts between civil dates and Julian dates, and reads and writes the time expressions of the
 * command language. Zone offsets are hours east of UT, so going to UT subtracts zone / 24 and
 * leaving it adds zone / 24. Text comes in through ParseTimeConstructor, which checks its fields
 * before JdFromCivil sees them; it goes out through CivilInZone, with the offset ZoneOf picks for
 * the word. Those words must be spelled as TimeFunctionWord returns them, because later
 * comparisons are exact.
 */
#include "ChartTime.h"

#include "EphCalc.h"
#include "FwClock.h"

#include <cmath>
#include <cstdio>

namespace chart {

namespace {

// 1970-01-01 00:00 UT; Julian days begin at noon, hence the half.
constexpr double kUnixEpochJd = 2440587.5;

// NaN fails the first comparison, and the limits keep the caller's int casts in range.
bool WholeIn(double v, double lo, double hi)
{
    return v == std::floor(v) && v >= lo && v <= hi;
}

}  // namespace

// The calendar library's arithmetic, so the chart and the ephemeris agree on every date.
double JdFromCivil(int year, int month, int day, int hour, int minute, double second)
{
    const tagADATE date{year, month, day, hour, minute, second, 0.0};
    return GetJd(&date);
}

CivilTime CivilFromJd(double jd)
{
    CivilTime t;
    tagADATE date{};
    // Seeds the default date for an unusable jd; the zeroed time fields already equal CivilTime's
    // defaults.
    date.year = t.year;
    date.month = t.month;
    date.day = t.day;
    JdToDate2(jd, &date);  // whole milliseconds; an unusable jd leaves the date as it was
    t.year = date.year;
    t.month = date.month;
    t.day = date.day;
    t.hour = date.hour;
    t.minute = date.minute;
    t.second = date.second;
    return t;
}

CivilTime CivilInZone(double jdUt, double zoneHours) { return CivilFromJd(jdUt + zoneHours / 24.0); }

std::optional<double> ParseTimeConstructor(const ChartCall& call, const TimeContext& ctx)
{
    const std::string word = TimeFunctionWord(call.name);
    if (word.empty()) return std::nullopt;
    const size_t n = call.args.size();
    // The seventh argument is a zone in hours; LMT refuses it because its offset comes from the
    // longitude.
    if (!(n == 6 || (n == 7 && word != "LMT"))) return std::nullopt;
    double v[7] = {};
    for (size_t i = 0; i < n; ++i) {
        auto x = ParseNumber(call.args[i]);
        if (!x) return std::nullopt;
        v[i] = *x;
    }
    // The day limit ignores the month's length since JdFromCivil carries the excess, and seconds
    // below 61 admit a leap second.
    if (!WholeIn(v[0], -99998, 99999) || !WholeIn(v[1], 1, 12) || !WholeIn(v[2], 1, 31) || !WholeIn(v[3], 0, 47) ||
        !WholeIn(v[4], 0, 59) || !(v[5] >= 0.0 && v[5] < 61.0))
        return std::nullopt;
    double zone = 0.0;
    if (word == "UT") zone = n == 7 ? v[6] : 0.0;
    if (word == "LST") zone = n == 7 ? v[6] : ctx.timezone;
    if (word == "LMT") zone = ctx.longitude / 15.0;
    // Written as a negated range so that a NaN from the context is refused too.
    if (!(zone >= -24.0 && zone <= 24.0)) return std::nullopt;
    // LST(2000,1,1,9,0,0) in zone 9 is 2451544.875 - 0.375 = 2451544.5, midnight UT.
    return JdFromCivil(int(v[0]), int(v[1]), int(v[2]), int(v[3]), int(v[4]), v[5]) - zone / 24.0;
}

std::string TimeFunctionWord(std::string_view name)
{
    if (EqualsFolded(name, "lst")) return "LST";
    if (EqualsFolded(name, "ut")) return "UT";
    if (EqualsFolded(name, "lmt")) return "LMT";
    return {};
}

namespace {

// The sky turns 15 degrees an hour, so longitude 135 gives 9 hours; a word other than LST or LMT
// counts as UT.
double ZoneOf(const std::string& word, const TimeContext& ctx)
{
    if (word == "LST") return ctx.timezone;
    if (word == "LMT") return ctx.longitude / 15.0;
    return 0.0;
}

}  // namespace

std::string FormatTimeQuery(const std::string& word, double jdUt, const TimeContext& ctx)
{
    const CivilTime t = CivilInZone(jdUt, ZoneOf(word, ctx));
    // Year 0 prints as BC1 and year -1 as BC2.
    const bool bc = t.year < 1;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s%d/%02d/%02d %02d:%02d:%02d", word.c_str(), bc ? "BC" : "AD",
                  bc ? 1 - t.year : t.year, t.month, t.day, t.hour, t.minute, int(std::floor(t.second)));
    return buf;
}

// Unlike FormatTimeQuery, the year stays astronomical (1 BC answers "0") and the second keeps its
// fraction.
std::optional<std::string> FormatTimeField(const std::string& word, std::string_view field, double jdUt,
                                           const TimeContext& ctx)
{
    const CivilTime t = CivilInZone(jdUt, ZoneOf(word, ctx));
    if (EqualsFolded(field, "year")) return std::to_string(t.year);
    if (EqualsFolded(field, "month")) return std::to_string(t.month);
    if (EqualsFolded(field, "day")) return std::to_string(t.day);
    if (EqualsFolded(field, "hour")) return std::to_string(t.hour);
    if (EqualsFolded(field, "minute")) return std::to_string(t.minute);
    if (EqualsFolded(field, "second")) return FormatReal(t.second);
    return std::nullopt;
}

double JdNow() { return kUnixEpochJd + AfxGetUnixTime() / 86400.0; }

}  // namespace chart
