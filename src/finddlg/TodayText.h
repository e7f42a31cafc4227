// The texts of today's data: date with era and weekday, time zone, longitude, latitude, height and event
// times, from numbers the dialog computed. Strings come from the string table.
#pragma once

#include "EphCalc.h"
#include "FwString.h"

// 0 Sunday .. 6 Saturday of the day that starts at Julian day jd (0h UT of the date).
int TodayWeekday(double jd);
// "西暦  2024年 8月15日(木)"; year 0 and below are shown as BC (year 0 is 1 BC).
CString TodayDateText(int year, int month, int day, double jd);
CString TodayZoneText(double zone);       // "+09:00", "-03:30"
CString TodayLongitudeText(double lon);   // "東経139ﾟ42'"
CString TodayLatitudeText(double lat);    // "北緯 35ﾟ41'"
CString TodayHeightText(double height);   // "40m"
// Rounds to the nearest minute: 30 seconds or more go up; a minute of 60 carries into the hour and an
// hour of 24 wraps to 0.
void TodayNormalizeDate(tagADATE* date);
// The local "hh:mm" of an event at Julian day jd (UT) in zone.
CString TodayEventText(double jd, double zone);
