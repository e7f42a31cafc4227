// CTime: a moment in whole seconds since 1970-01-01 UTC, read and built in local time. CTimeSpan: a
// signed number of seconds. While the test clock is set or the wall time held, "now" and the local time zone
// both come from it, so a test sees the same date and hour through CTime as through AfxGetWallTime.
#pragma once

#include <compare>
#include <ctime>

#include "FwString.h"
#include "WinTypes.h"

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(std::time_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<std::time_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    // Whole units, cut toward zero; the component getters are negative for a negative span.
    LONGLONG GetDays() const { return m_span / 86400; }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_span; }
    LONG GetSeconds() const { return static_cast<LONG>(m_span - GetTotalMinutes() * 60); }
    std::time_t GetTimeSpan() const { return m_span; }

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan operator-() const { return CTimeSpan(-m_span); }
    CTimeSpan& operator+=(CTimeSpan o) { m_span += o.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan o) { m_span -= o.m_span; return *this; }
    friend auto operator<=>(const CTimeSpan&, const CTimeSpan&) = default;

private:
    std::time_t m_span = 0;
};

class CTime {
public:
    CTime() = default;
    CTime(std::time_t t) : m_time(t) {}
    // Local date and time. Fields outside their ranges carry over (month 13 is January of the next
    // year, second 60 the next minute). isDst: 1 daylight time, 0 standard time, -1 let the zone decide.
    // A date the system cannot represent gives the time -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int isDst = -1);

    // Now, from the framework clock, in whole seconds.
    static CTime GetCurrentTime();

    std::time_t GetTime() const { return m_time; }
    // Local fields.
    int GetYear() const;
    int GetMonth() const;       // 1-12
    int GetDay() const;         // 1-31
    int GetHour() const;        // 0-23
    int GetMinute() const;      // 0-59
    int GetSecond() const;      // 0-59
    int GetDayOfWeek() const;   // 1 Sunday .. 7 Saturday
    // strftime codes over the local fields.
    CString Format(const char* format) const;

    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    friend auto operator<=>(const CTime&, const CTime&) = default;

private:
    std::tm Local() const;

    std::time_t m_time = 0;
};
