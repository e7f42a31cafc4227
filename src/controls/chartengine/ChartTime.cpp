#include "ChartTime.h"

#include "FwClock.h"

#include <cmath>
#include <cstdio>

namespace chart {

namespace {

constexpr double kUnixEpochJd = 2440587.5;
constexpr long long kMicrosPerDay = 86400LL * 1000000LL;
constexpr int kJulianCycleDays = 1461;  // four Julian years

bool IsGregorian(int year, int month, int day)
{
    if (year != 1582) return year > 1582;
    if (month != 10) return month > 10;
    return day >= 15;
}

bool WholeIn(double v, double lo, double hi)
{
    return v == std::floor(v) && v >= lo && v <= hi;
}

}  // namespace

double JdFromCivil(int year, int month, int day, int hour, int minute, double second)
{
    const bool gregorian = IsGregorian(year, month, day);
    double y = year, m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    double b = 0;
    if (gregorian) {
        const double a = std::floor(y / 100.0);
        b = 2 - a + std::floor(a / 4.0);
    }
    const double jd0 = std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + b - 1524.5;
    return jd0 + (hour + minute / 60.0 + second / 3600.0) / 24.0;
}

CivilTime CivilFromJd(double jd)
{
    // Counted from the civil midnight before jd.
    const double shifted = jd + 0.5;
    long long z = (long long)std::floor(shifted);
    // A Julian date near 2.4 million days carries about 50 microseconds of rounding: keep whole milliseconds
    // so 12:30:05 does not come back as 12:30:04.99998.
    long long micros = std::llround((shifted - double(z)) * double(kMicrosPerDay) / 1000.0) * 1000;
    if (micros >= kMicrosPerDay) {
        micros -= kMicrosPerDay;
        ++z;
    }
    // Move far past dates into positive days by whole Julian cycles (the Julian calendar repeats).
    long long cycles = 0;
    if (z < 0) {
        cycles = (-z) / kJulianCycleDays + 1;
        z += cycles * kJulianCycleDays;
    }
    long long a = z;
    if (z >= 2299161) {
        const long long alpha = (long long)std::floor((double(z) - 1867216.25) / 36524.25);
        a = z + 1 + alpha - alpha / 4;
    }
    const long long b = a + 1524;
    const long long c = (long long)std::floor((double(b) - 122.1) / 365.25);
    const long long d = (long long)std::floor(365.25 * double(c));
    const long long e = (long long)std::floor(double(b - d) / 30.6001);
    CivilTime t;
    t.day = int(b - d - (long long)std::floor(30.6001 * double(e)));
    t.month = int(e < 14 ? e - 1 : e - 13);
    t.year = int((t.month > 2 ? c - 4716 : c - 4715) - 4 * cycles);
    t.hour = int(micros / 3600000000LL);
    micros -= t.hour * 3600000000LL;
    t.minute = int(micros / 60000000LL);
    micros -= t.minute * 60000000LL;
    t.second = double(micros) / 1e6;
    return t;
}

CivilTime CivilInZone(double jdUt, double zoneHours) { return CivilFromJd(jdUt + zoneHours / 24.0); }

std::optional<double> ParseTimeConstructor(const ChartCall& call, const TimeContext& ctx)
{
    const std::string word = TimeFunctionWord(call.name);
    if (word.empty()) return std::nullopt;
    const size_t n = call.args.size();
    if (!(n == 6 || (n == 7 && word != "LMT"))) return std::nullopt;
    double v[7] = {};
    for (size_t i = 0; i < n; ++i) {
        auto x = ParseNumber(call.args[i]);
        if (!x) return std::nullopt;
        v[i] = *x;
    }
    if (!WholeIn(v[0], -99998, 99999) || !WholeIn(v[1], 1, 12) || !WholeIn(v[2], 1, 31) || !WholeIn(v[3], 0, 47) ||
        !WholeIn(v[4], 0, 59) || !(v[5] >= 0.0 && v[5] < 61.0))
        return std::nullopt;
    double zone = 0.0;
    if (word == "UT") zone = n == 7 ? v[6] : 0.0;
    if (word == "LST") zone = n == 7 ? v[6] : ctx.timezone;
    if (word == "LMT") zone = ctx.longitude / 15.0;
    if (!(zone >= -24.0 && zone <= 24.0)) return std::nullopt;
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
    const bool bc = t.year < 1;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s%d/%02d/%02d %02d:%02d:%02d", word.c_str(), bc ? "BC" : "AD",
                  bc ? 1 - t.year : t.year, t.month, t.day, t.hour, t.minute, int(std::floor(t.second)));
    return buf;
}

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
