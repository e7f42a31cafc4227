// Observation times of the header card list: reading the start, end and middle of an exposure, and
// recording the span of a combined image.
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "FitsHeader.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMaxZoneHours = 14.0;  // the widest offsets in civil use are -12 and +14

// An instant as the Julian day of a UT midnight (always x.5) plus seconds into that day. Sums of seconds
// stay exact here, where a single Julian day near 2.4e6 carries some 40 us of noise and would turn
// 13:15:30 into 13:15:29.99996.
struct Moment {
    double midnightJd = 0.0;
    double seconds = 0.0;  // [0, 86400)
};

void Normalize(Moment* m)
{
    m->seconds = std::round(m->seconds * 1e6) / 1e6;  // whole microseconds, as the calendar library
    const double days = std::floor(m->seconds / kSecondsPerDay);
    m->midnightJd += days;
    m->seconds -= days * kSecondsPerDay;
}

// The instant of a calendar date and a time of day in zone (hours east of UT); hour, minute and second
// may lie outside their usual ranges.
bool MakeMoment(int year, int month, int day, int hour, int minute, double second, double zone, Moment* out)
{
    if (!std::isfinite(second) || !std::isfinite(zone) || std::fabs(zone) > 48.0) return false;
    tagADATE midnight{year, month, day, 0, 0, 0.0, 0.0};
    const double jd = GetJd(&midnight);
    if (!std::isfinite(jd) || std::fabs(jd) > 1e9) return false;
    out->midnightJd = jd;
    out->seconds = hour * 3600.0 + minute * 60.0 + second - zone * 3600.0;
    Normalize(out);
    return true;
}

double SecondsBetween(const Moment& from, const Moment& to)
{
    return (to.midnightJd - from.midnightJd) * kSecondsPerDay + (to.seconds - from.seconds);
}

Moment Later(Moment m, double seconds)
{
    m.seconds += seconds;
    Normalize(&m);
    return m;
}

double ToJd(const Moment& m)
{
    return m.midnightJd + m.seconds / kSecondsPerDay;
}

void ToDate(Moment m, double zone, tagADATE* out)
{
    m.seconds += zone * 3600.0;
    Normalize(&m);
    tagADATE noon{};
    JdToDate2(m.midnightJd + 0.5, &noon);  // noon is exact, so only the calendar date is taken from it
    tagADATE d{};
    d.year = noon.year;
    d.month = noon.month;
    d.day = noon.day;
    const int whole = static_cast<int>(std::floor(m.seconds));
    d.hour = whole / 3600;
    d.minute = (whole / 60) % 60;
    d.second = m.seconds - d.hour * 3600.0 - d.minute * 60.0;
    d.timezone = zone;
    *out = d;
}

// ---- Card text parsing ----

// Digits only, between minDigits and maxDigits of them.
bool ReadDigits(std::string_view s, size_t minDigits, size_t maxDigits, int* value)
{
    if (s.size() < minDigits || s.size() > maxDigits) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Splits s at every sep into exactly n fields.
bool SplitFields(std::string_view s, char sep, size_t n, std::string_view* fields)
{
    for (size_t i = 0; i < n; ++i) {
        const size_t at = s.find(sep);
        if (i + 1 < n) {
            if (at == std::string_view::npos) return false;
            fields[i] = s.substr(0, at);
            s.remove_prefix(at + 1);
        } else {
            if (at != std::string_view::npos) return false;
            fields[i] = s;
        }
    }
    return true;
}

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    double second = 0.0;
};

// "hh:mm:ss" with an optional fraction of the second; a leap second (60.x) is accepted.
bool ParseTime(std::string_view s, TimeOfDay* t)
{
    std::string_view f[3];
    if (!SplitFields(s, ':', 3, f)) return false;
    const std::string_view whole = f[2].substr(0, f[2].find('.'));
    int h = 0, m = 0, sec = 0;
    if (!ReadDigits(f[0], 1, 2, &h) || !ReadDigits(f[1], 1, 2, &m) || !ReadDigits(whole, 1, 2, &sec))
        return false;
    double fraction = 0.0;
    if (whole.size() < f[2].size()) {
        const std::string_view digits = f[2].substr(whole.size() + 1);
        if (digits.empty()) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        const std::string text = "0." + std::string(digits);
        std::from_chars(text.data(), text.data() + text.size(), fraction);
    }
    if (h > 23 || m > 59 || sec > 60) return false;
    t->hour = h;
    t->minute = m;
    t->second = sec + fraction;
    return true;
}

struct DateText {
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasTime = false;
    TimeOfDay time;
};

// "YYYY-MM-DD", "YYYY-MM-DDThh:mm:ss[.s]" or the old "DD/MM/YY" (years 1900 to 1999).
bool ParseDate(std::string_view s, DateText* d)
{
    std::string_view f[3];
    if (s.find('/') != std::string_view::npos) {
        if (!SplitFields(s, '/', 3, f) || !ReadDigits(f[0], 1, 2, &d->day) || !ReadDigits(f[1], 1, 2, &d->month) ||
            !ReadDigits(f[2], 2, 2, &d->year))
            return false;
        d->year += 1900;
    } else {
        const size_t t = s.find('T');
        if (t != std::string_view::npos) {
            if (!ParseTime(s.substr(t + 1), &d->time)) return false;
            d->hasTime = true;
            s = s.substr(0, t);
        }
        if (!SplitFields(s, '-', 3, f) || !ReadDigits(f[0], 4, 4, &d->year) || !ReadDigits(f[1], 1, 2, &d->month) ||
            !ReadDigits(f[2], 1, 2, &d->day))
            return false;
    }
    tagADATE check{d->year, d->month, d->day, 0, 0, 0.0, 0.0};
    return CheckDate(&check) != 0;
}

enum class CardState { Missing, Malformed, Valid };

// The instant given by the date card and, for a date without a time, the first of timeKeys present.
CardState ReadInstant(const CFitsHeader& h, const char* dateKey, std::initializer_list<const char*> timeKeys,
                      Moment* out)
{
    if (h.Find(dateKey) < 0) return CardState::Missing;
    CString text;
    DateText date;
    if (!h.GetHeaderString(dateKey, &text) || !ParseDate(text.str(), &date)) return CardState::Malformed;
    if (!date.hasTime) {
        for (const char* key : timeKeys) {
            if (h.Find(key) < 0) continue;
            if (!h.GetHeaderString(key, &text) || !ParseTime(text.str(), &date.time)) return CardState::Malformed;
            break;
        }
    }
    const TimeOfDay& t = date.time;
    return MakeMoment(date.year, date.month, date.day, t.hour, t.minute, t.second, 0.0, out) ? CardState::Valid
                                                                                            : CardState::Malformed;
}

bool ReadStart(const CFitsHeader& h, Moment* start)
{
    return ReadInstant(h, "DATE-OBS", {"UT", "TIME-OBS", "UT-START"}, start) == CardState::Valid;
}

bool ReadEnd(const CFitsHeader& h, Moment* end)
{
    Moment start;
    if (!ReadStart(h, &start)) return false;
    switch (ReadInstant(h, "DATE-END", {"UT-END", "TIME-END"}, end)) {
    case CardState::Valid:
        return SecondsBetween(start, *end) >= 0.0;
    case CardState::Malformed:
        return false;
    case CardState::Missing:
        break;
    }
    double exposure = 0.0;
    if (!h.GetExposureTime(&exposure) || exposure < 0.0) return false;
    *end = Later(start, exposure);
    return true;
}

bool ReadMiddle(const CFitsHeader& h, Moment* middle)
{
    Moment start, end;
    if (!ReadStart(h, &start) || !ReadEnd(h, &end)) return false;
    *middle = Later(start, SecondsBetween(start, end) / 2.0);
    return true;
}

// The zone of the local-time forms: a TIMEZONE card when it holds a usable offset, else the computer's.
double LocalZone(const CFitsHeader& h)
{
    double zone = 0.0;
    if (h.GetHeaderDouble("TIMEZONE", &zone) && std::fabs(zone) <= kMaxZoneHours) return zone;
    return GetTimezone();
}

int Answer(bool found, const Moment& m, double zone, tagADATE* date)
{
    if (!found) return 0;
    if (date) ToDate(m, zone, date);
    return 1;
}

// ---- Card writing ----

// A real value in the fewest digits that read back the same, with a point or exponent so that it reads as
// a real number.
std::string RealText(double v)
{
    // A computed value (a sum or mean of exposures) carries the last bits of its arithmetic: rounded to 15
    // significant digits, which every decimal of that length survives, it reads back as the decimal it is.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    double rounded = v;
    if (std::from_chars(buf, r.ptr, rounded).ec != std::errc()) rounded = v;
    r = std::to_chars(buf, buf + sizeof buf, rounded);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    if (s.find_first_of(".E") == std::string::npos) s += ".0";
    return s;
}

CString DateCard(const char* format, const tagADATE& d)
{
    CString value, card;
    value.Format("%04d-%02d-%02d", d.year, d.month, d.day);
    card.Format(format, static_cast<const char*>(value));
    return card;
}

CString TimeCard(const char* format, const tagADATE& d)
{
    CString value, card;
    value.Format("%02d:%02d:%06.3f", d.hour, d.minute, d.second);
    card.Format(format, static_cast<const char*>(value));
    return card;
}

// The instant of a caller's date in its own zone, to the millisecond; false for an impossible date.
bool MomentOf(const tagADATE* d, Moment* out)
{
    if (!d) return false;
    tagADATE check{d->year, d->month, d->day, 0, 0, 0.0, 0.0};
    if (!CheckDate(&check) || !MakeMoment(d->year, d->month, d->day, d->hour, d->minute, d->second, d->timezone, out))
        return false;
    out->seconds = std::round(out->seconds * 1000.0) / 1000.0;
    Normalize(out);
    return true;
}

}  // namespace

int CFitsHeader::GetDateTime(tagADATE* date) const
{
    Moment m;
    return Answer(ReadStart(*this, &m), m, 0.0, date);
}

int CFitsHeader::GetEndDateTime(tagADATE* date) const
{
    Moment m;
    return Answer(ReadEnd(*this, &m), m, 0.0, date);
}

int CFitsHeader::GetMidDateTime(tagADATE* date) const
{
    Moment m;
    return Answer(ReadMiddle(*this, &m), m, 0.0, date);
}

int CFitsHeader::GetMidDateTime(double* jd) const
{
    Moment m;
    if (!ReadMiddle(*this, &m)) return 0;
    if (jd) *jd = ToJd(m);
    return 1;
}

int CFitsHeader::GetDateTimeByLst(tagADATE* date) const
{
    Moment m;
    return Answer(ReadStart(*this, &m), m, LocalZone(*this), date);
}

int CFitsHeader::GetEndDateTimeByLst(tagADATE* date) const
{
    Moment m;
    return Answer(ReadEnd(*this, &m), m, LocalZone(*this), date);
}

int CFitsHeader::GetMidDateTimeByLst(tagADATE* date) const
{
    Moment m;
    return Answer(ReadMiddle(*this, &m), m, LocalZone(*this), date);
}

void CFitsHeader::SetCard(const char* key, const CString& card, bool onlyWhenPresent)
{
    const int i = Find(key);
    if (i >= 0)
        SetAt(i, card);
    else if (!onlyWhenPresent)
        Add(card);
}

void CFitsHeader::SetMidDateTime(const tagADATE* start, const tagADATE* end, double exposure, int count,
                                 double singleExposure)
{
    Moment from, to;
    if (!MomentOf(start, &from) || !MomentOf(end, &to) || SecondsBetween(from, to) < 0.0) return;
    if (!std::isfinite(exposure) || exposure < 0.0 || !std::isfinite(singleExposure) || singleExposure < 0.0 ||
        count < 1)
        return;

    tagADATE s{}, e{};
    ToDate(from, 0.0, &s);
    ToDate(to, 0.0, &e);
    SetCard("DATE-OBS", DateCard("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)", s));
    SetCard("UT", TimeCard("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)", s));
    SetCard("TIME-OBS", TimeCard("TIME-OBS= '%-12.12s'       / UTC at exposure start (HH:MM:SS.S)", s), true);
    SetCard("UT-START", TimeCard("UT-START= '%-12.12s'       / UTC at exposure start (HH:MM:SS.S)", s), true);
    SetCard("DATE-END", DateCard("DATE-END= '%-10.10s'         / Observation end date (YYYY-MM-DD)", e));
    SetCard("UT-END", TimeCard("UT-END  = '%-12.12s'       / UTC at exposure end (HH:MM:SS.S)", e));
    SetCard("TIME-END", TimeCard("TIME-END= '%-12.12s'       / UTC at exposure end (HH:MM:SS.S)", e), true);

    CString card;
    card.Format("EXPTIME = %20s / Exposure time (sec)", RealText(exposure).c_str());
    SetCard("EXPTIME", card);
    card.Format("EXPOSURE= %20s / Exposure time (sec)", RealText(exposure).c_str());
    SetCard("EXPOSURE", card, true);
    card.Format("COADD   = %20d / Number of frames combined", count);
    SetCard("COADD", card);
    card.Format("EXP1TIME= %20s / Exposure time of one frame (sec)", RealText(singleExposure).c_str());
    SetCard("EXP1TIME", card);
}
