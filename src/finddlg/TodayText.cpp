/*
 * Formats dates, zones, site coordinates and event times as text, mostly through patterns from the
 * string resources. The zone, longitude and latitude texts share DegreesMinutes, which works on
 * the magnitude while each caller expresses the sign itself. Event times pass through
 * TodayNormalizeDate, so they are rounded to whole minutes before formatting.
 */
#include "TodayText.h"

#include <cmath>

#include "FindStrings.h"

int TodayWeekday(double jd)
{
    // Julian days begin at noon, so 1.5 moves the change to midnight and makes Sunday 0:
    // 2451545.0, 1 January 2000, gives 2451546 % 7 = 6, Saturday. The remainder of a negative
    // value is negative, hence the correction.
    int w = static_cast<int>(static_cast<long long>(jd + 1.5) % 7);
    if (w < 0) w += 7;
    return w;
}

CString TodayDateText(int year, int month, int day, double jd)
{
    const bool ad = year > 0;
    CString text;
    // Year 0 is shown as 1 and year -1 as 2, with the other era text. The weekday names are seven
    // consecutive ids from 15800.
    text.Format(FindString(15809), (const char*)FindString(ad ? 15807 : 15808), ad ? year : 1 - year, month, day,
                (const char*)FindString(15800 + TodayWeekday(jd)));
    return text;
}

namespace {

// Whole degrees (or hours) and minutes rounded to the nearest minute, the minutes carried at 60.
void DegreesMinutes(double value, int* whole, int* minutes)
{
    const double a = std::fabs(value);
    *whole = static_cast<int>(std::floor(a));
    *minutes = static_cast<int>((a - *whole) * 60.0 + 0.5);
    // 8.9999 gives 60 minutes after rounding and becomes 9 and 0.
    if (*minutes >= 60) {
        *minutes -= 60;
        ++*whole;
    }
}

}  // namespace

CString TodayZoneText(double zone)
{
    int hours = 0, minutes = 0;
    DegreesMinutes(zone, &hours, &minutes);
    CString text;
    // The sign is taken from zone itself, because hours would lose it for a zone such as -0.5,
    // shown as "-00:30".
    text.Format("%c%02d:%02d", zone < 0 ? '-' : '+', hours, minutes);
    return text;
}

CString TodayLongitudeText(double lon)
{
    int deg = 0, minutes = 0;
    DegreesMinutes(lon, &deg, &minutes);
    CString text;
    text.Format(FindString(15813), (const char*)FindString(lon >= 0 ? 15811 : 15812), deg, minutes);
    return text;
}

CString TodayLatitudeText(double lat)
{
    int deg = 0, minutes = 0;
    DegreesMinutes(lat, &deg, &minutes);
    CString text;
    text.Format(FindString(15816), (const char*)FindString(lat >= 0 ? 15814 : 15815), deg, minutes);
    return text;
}

CString TodayHeightText(double height)
{
    CString text;
    text.Format(FindString(15817), std::fabs(height));
    return text;
}

void TodayNormalizeDate(tagADATE* date)
{
    // Rounding must come before the carries, as it can raise 59 minutes to 60. The day, month and
    // year are not advanced, so only the clock time is meaningful afterwards.
    if (date->second >= 30.0) ++date->minute;
    date->second = 0.0;
    if (date->minute >= 60) {
        date->minute -= 60;
        ++date->hour;
    }
    // an event just before midnight rounds to 00:00 of the next day, never to 24:00
    if (date->hour >= 24) date->hour -= 24;
}

CString TodayEventText(double jd, double zone)
{
    tagADATE date{};
    // The zone is in hours and the Julian date in days: a zone of 9 adds 0.375.
    JdToDate2(jd + zone / 24.0, &date);
    TodayNormalizeDate(&date);
    CString text;
    text.Format(FindString(15818), date.hour, date.minute);
    return text;
}
