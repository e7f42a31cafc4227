// Calendar, time zones and time scales.
#include <cmath>

#include <libnova/dynamical_time.h>
#include <libnova/sidereal_time.h>

#include "EphCalc.h"
#include "EphInternal.h"
#include "FwClock.h"

namespace eph {

bool IsGregorian(int year, int month, double day)
{
    if (year != 1582) return year > 1582;
    if (month != 10) return month > 10;
    return day >= 15.0;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month != 2) return kDays[month - 1];
    const int y4 = ((year % 4) + 4) % 4;  // astronomical years: 0, -4 ... are leap years too
    bool leap = y4 == 0;
    if (IsGregorian(year, month, 1) && leap) {
        leap = (year % 100 != 0) || (year % 400 == 0);
    }
    return leap ? 29 : 28;
}

bool UsableJd(double jd)
{
    return std::isfinite(jd) && std::fabs(jd) < 1e9;  // some 2.7 million years either way
}

bool LocalDate(double jd, double zone, int* year, int* month, int* day, int* hour, int* minute, double* second)
{
    if (!UsableJd(jd) || !std::isfinite(zone) || std::fabs(zone) > 48.0) return false;
    // Whole day and milliseconds of it; a JD near 2.4e6 carries about 40 us of noise, so rounding to
    // the millisecond gives back 12:00:00 for a noon that went through a zone change.
    const double local = jd + 0.5 + zone / 24.0;
    double dayNumber = std::floor(local);
    long long ms = std::llround((local - dayNumber) * 86400000.0);
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        dayNumber += 1.0;
    }
    int y = 0, m = 0;
    double d = 0.0;
    JdToDate(dayNumber, &y, &m, &d);  // dayNumber is a JD at 12h; its day fraction is 0.5
    *year = y;
    *month = m;
    *day = static_cast<int>(std::floor(d));
    *hour = static_cast<int>(ms / 3600000LL);
    *minute = static_cast<int>((ms / 60000LL) % 60);
    *second = static_cast<double>(ms % 60000LL) / 1000.0;
    return true;
}

double DeltaT(double jd)
{
    // libnova's Delta T is good up to the 1990s but its extrapolation jumps to about 120 s in 2015 (the
    // measured value is 68 s), which puts new moons and rise times a minute off. From 1990 on we use the
    // measured values (TT - UT1 at January 1, from the IERS series), then a smooth continuation towards
    // the long-term parabola of Morrison and Stephenson as given by Espenak and Meeus.
    static const double kMeasured[] = {56.86, 57.57, 58.31, 59.12, 59.98, 60.78, 61.63, 62.29, 62.97,
                                       63.47, 63.83, 64.09, 64.30, 64.47, 64.57, 64.69, 64.85, 65.15,
                                       65.46, 65.78, 66.07, 66.32, 66.60, 66.91, 67.28, 67.64, 68.10,
                                       68.59, 68.97, 69.22, 69.36, 69.36, 69.29, 69.20, 69.18, 69.14};
    constexpr int kFirstYear = 1990;
    constexpr int kCount = static_cast<int>(sizeof kMeasured / sizeof kMeasured[0]);
    constexpr double kLastYear = kFirstYear + kCount - 1;
    const double year = 2000.0 + (jd - kJ2000) / 365.25;
    if (year < kFirstYear) {
        return ln_get_dynamical_time_diff(jd);
    }
    if (year < kLastYear) {
        const double x = year - kFirstYear;
        const int i = static_cast<int>(x);
        return kMeasured[i] + (kMeasured[i + 1] - kMeasured[i]) * (x - i);
    }
    auto longTerm = [](double y) {
        const double u = (y - 1820.0) / 100.0;
        return -20.0 + 32.0 * u * u - (y < 2150.0 ? 0.5628 * (2150.0 - y) : 0.0);
    };
    if (year < 2050.0) {
        const double last = kMeasured[kCount - 1];
        return last + (longTerm(2050.0) - last) * (year - kLastYear) / (2050.0 - kLastYear);
    }
    return longTerm(year);
}

}  // namespace eph

using namespace eph;

void GetNowDate(tagADATE* d, double zone)
{
    if (!d) return;
    const double jd = kUnixEpochJd + AfxGetUnixTime() / 86400.0;
    tagADATE r{};
    if (!LocalDate(jd, zone, &r.year, &r.month, &r.day, &r.hour, &r.minute, &r.second)) return;
    r.timezone = zone;
    *d = r;
}

void GetNowDate(tagADATE* d, int, int, double zone)
{
    GetNowDate(d, zone);
}

double CalcJd(double year, double month, double day)
{
    double y = std::floor(year), m = std::floor(month);
    const bool gregorian = IsGregorian(static_cast<int>(y), static_cast<int>(m), day);
    if (m <= 2.0) {
        y -= 1.0;
        m += 12.0;
    }
    double b = 0.0;
    if (gregorian) {
        const double a = std::floor(y / 100.0);
        b = 2.0 - a + std::floor(a / 4.0);
    }
    return std::floor(365.25 * (y + 4716.0)) + std::floor(30.6001 * (m + 1.0)) + day + b - 1524.5;
}

double GetJd(const tagADATE* d)
{
    if (!d) return 0.0;
    const double hours = d->hour + d->minute / 60.0 + d->second / 3600.0 - d->timezone;
    return CalcJd(d->year, d->month, d->day) + hours / 24.0;
}

void JdToDate(double jd, int* year, int* month, double* day)
{
    if (!UsableJd(jd)) return;
    // The formula holds for JD >= 0; earlier dates are moved forward by whole 4-year Julian cycles.
    long long cycles = 0;
    if (jd + 0.5 < 0.0) {
        cycles = static_cast<long long>(std::floor(-(jd + 0.5) / 1461.0)) + 1;
        jd += static_cast<double>(cycles) * 1461.0;
    }
    const double z = std::floor(jd + 0.5);
    const double f = jd + 0.5 - z;
    double a = z;
    if (z >= 2299161.0) {
        const double alpha = std::floor((z - 1867216.25) / 36524.25);
        a = z + 1.0 + alpha - std::floor(alpha / 4.0);
    }
    const double b = a + 1524.0;
    const double c = std::floor((b - 122.1) / 365.25);
    const double dd = std::floor(365.25 * c);
    const double e = std::floor((b - dd) / 30.6001);
    const int m = static_cast<int>(e < 14.0 ? e - 1.0 : e - 13.0);
    const int y = static_cast<int>(m > 2 ? c - 4716.0 : c - 4715.0) - static_cast<int>(4 * cycles);
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = b - dd - std::floor(30.6001 * e) + f;
}

void JdToDate2(double jd, tagADATE* d)
{
    if (!d) return;
    tagADATE r{};
    if (!LocalDate(jd, 0.0, &r.year, &r.month, &r.day, &r.hour, &r.minute, &r.second)) return;
    *d = r;
}

void ChangeTimezone(tagADATE* d, double zone)
{
    if (!d) return;
    tagADATE r{};
    if (!LocalDate(GetJd(d), zone, &r.year, &r.month, &r.day, &r.hour, &r.minute, &r.second)) return;
    r.timezone = zone;
    *d = r;
}

double GetTimezone()
{
    return AfxGetWallTime().utcOffsetMinutes / 60.0;
}

void ChangeDate(tagADATE* d, int hours, int minutes, double seconds, int direction)
{
    if (!d) return;
    const double shift = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
    const double jd = GetJd(d) + (direction > 0 ? shift : -shift);
    tagADATE r{};
    if (!LocalDate(jd, d->timezone, &r.year, &r.month, &r.day, &r.hour, &r.minute, &r.second)) return;
    r.timezone = d->timezone;
    *d = r;
}

double GetLst(double jd, double longitude)
{
    return degmal(ln_get_apparent_sidereal_time(jd) * 15.0 + longitude);
}

double UtToDt(double jd)
{
    return jd + DeltaT(jd) / 86400.0;
}

int CheckDate(const tagADATE* d)
{
    if (!d) return 0;
    if (d->month < 1 || d->month > 12) return 0;
    if (d->day < 1 || d->day > DaysInMonth(d->year, d->month)) return 0;
    if (d->year == 1582 && d->month == 10 && d->day >= 5 && d->day <= 14) return 0;  // dropped by the reform
    if (d->hour < 0 || d->hour > 23 || d->minute < 0 || d->minute > 59) return 0;
    if (!(d->second >= 0.0 && d->second < 60.0)) return 0;  // also refuses NaN
    return 1;
}
