#include "FwTime.h"

#include <cmath>
#include <string>

#include "FwClock.h"

namespace {

// The local zone offset in seconds while the test clock runs or the wall time is held; false when the system
// zone applies.
bool TestZoneOffset(long* offsetSeconds)
{
    if (!AfxIsTestClock() && !AfxIsWallTimeHeld()) return false;
    *offsetSeconds = static_cast<long>(AfxGetWallTime().utcOffsetMinutes) * 60;
    return true;
}

}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int isDst)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    long offset = 0;
    if (TestZoneOffset(&offset)) {
        m_time = timegm(&tm);
        if (m_time != -1) m_time -= offset;
    } else {
        tm.tm_isdst = isDst < 0 ? -1 : (isDst > 0 ? 1 : 0);
        m_time = std::mktime(&tm);
    }
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<std::time_t>(std::floor(AfxGetUnixTime()))); }

std::tm CTime::Local() const
{
    std::tm tm{};
    long offset = 0;
    if (TestZoneOffset(&offset)) {
        const std::time_t shifted = m_time + offset;
        gmtime_r(&shifted, &tm);
        tm.tm_gmtoff = offset;
        tm.tm_isdst = 0;
        tm.tm_zone = "";  // the test zone has no name
    } else {
        localtime_r(&m_time, &tm);
    }
    return tm;
}

int CTime::GetYear() const { return Local().tm_year + 1900; }
int CTime::GetMonth() const { return Local().tm_mon + 1; }
int CTime::GetDay() const { return Local().tm_mday; }
int CTime::GetHour() const { return Local().tm_hour; }
int CTime::GetMinute() const { return Local().tm_min; }
int CTime::GetSecond() const { return Local().tm_sec; }
int CTime::GetDayOfWeek() const { return Local().tm_wday + 1; }

CString CTime::Format(const char* format) const
{
    if (!format || !*format) return CString();
    const std::tm tm = Local();
    // strftime returns 0 both for "no room" and for an empty result; a marker byte tells them apart.
    const std::string marked = std::string(format) + "\x01";
    std::string buf(128, '\0');
    for (;;) {
        const size_t n = std::strftime(buf.data(), buf.size(), marked.c_str(), &tm);
        if (n > 0) {
            buf.resize(n - 1);
            return CString(std::move(buf));
        }
        if (buf.size() > 65536) return CString();
        buf.resize(buf.size() * 4);
    }
}
