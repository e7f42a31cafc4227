/*
 * Turns a format text into a chain of name pieces once, then expands that chain for each exposure
 * into a numbered file name. Set parses the text into literals and $(...) tokens, links the
 * neighbours and creates the counter; Generate joins the expansions and puts the counter's number
 * before or after them. Generate changes state, since the counter and the remembered base name
 * move on with it, so calling it merely to preview uses up a number. Until Set has succeeded, it
 * returns an empty string.
 */
#include "FileNameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The whole text read as a decimal number; -1 when it holds anything but digits. Empty reads as 0.
int DigitsValue(const CString& text)
{
    int value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        // Stopping just above 1000 keeps a long run of digits from overflowing the int.
        if (value > 1000) return -1;
    }
    return value;
}

class CLiteralToken : public CNameFormatter {
public:
    explicit CLiteralToken(const CString& text) : m_strText(text) {}
    CString Expand(const CCcdExposure&) override { return m_strText; }
    CString Describe() const override { return m_strText; }

private:
    CString m_strText;
};

class CObjectToken : public CNameFormatter {
public:
    CString Expand(const CCcdExposure& e) override
    {
        // Only the part after the last dot names the object, so "abc.M31" gives "M31".
        const int dot = e.m_strObject.ReverseFind('.');
        const CString name = CFileNameGenerator::CleanText(dot >= 0 ? e.m_strObject.Mid(dot + 1) : e.m_strObject);
        // A name that is empty after cleaning, or that starts with "Xno", is replaced by the
        // position, so the piece is not left blank.
        if (name.IsEmpty() || name.Left(3) == "Xno") return CFileNameGenerator::FormatObjectPosition(e.m_dRA, e.m_dDec);
        return name;
    }
    CString Describe() const override { return "天体名"; }
};

class CDateTimeToken : public CNameFormatter {
public:
    enum Kind { Year4, Year2, Month, Day, Hour, Minute, Second, Exposure, FocalLength, FRatio, Temperature, Filter };
    explicit CDateTimeToken(Kind kind) : m_kind(kind) {}
    CString Expand(const CCcdExposure& e) override
    {
        CString s;
        const CTime& t = e.m_tmStart;
        switch (m_kind) {
        case Year4: s.Format("%04d", t.GetYear()); break;
        case Year2: s.Format("%02d", t.GetYear() % 100); break;
        case Month: s.Format("%02d", t.GetMonth()); break;
        case Day: s.Format("%02d", t.GetDay()); break;
        case Hour: s.Format("%02d", t.GetHour()); break;
        case Minute: s.Format("%02d", t.GetMinute()); break;
        case Second: s.Format("%02d", t.GetSecond()); break;
        case Exposure: s.Format("%.1f", e.m_dActualExpTime); break;
        case FocalLength: s.Format("%d", e.m_nFocalLength); break;
        case FRatio: s.Format("%.1f", e.m_dFocalRatio); break;
        case Temperature: s.Format("%.0f", e.m_dTempStart); break;
        case Filter: s = CFileNameGenerator::CleanText(e.m_strFilterLabel); break;
        }
        return s;
    }
    CString Describe() const override
    {
        // Indexed by Kind, so these texts must keep the order of the enum.
        static const char* const kText[] = {"年4桁", "年2桁", "月", "日", "時", "分", "秒",
                                            "露出時間", "焦点距離", "F値", "CCD温度", "フィルタ名"};
        return kText[m_kind];
    }

private:
    Kind m_kind;
};

class CPositionToken : public CNameFormatter {
public:
    explicit CPositionToken(int form) : m_nForm(form) {}
    CString Expand(const CCcdExposure& e) override { return CFileNameGenerator::FormatPosition(m_nForm, e.m_dRA, e.m_dDec); }
    CString Describe() const override
    {
        static const char* const kText[] = {"赤経赤緯(hhmm+ddmm)",     "赤経赤緯(hhmm.m+ddmm)",
                                            "赤経赤緯(hhmm.mm+ddmm.m)", "赤経赤緯(hhmmss+ddmmss)",
                                            "赤経赤緯(hhmmss.s+ddmmss)", "赤経赤緯(hhmmss.ss+ddmmss.s)"};
        // The form is used as an index unchecked; MakeToken lets only 0 to 5 through.
        return kText[m_nForm];
    }

private:
    int m_nForm;
};

class CFrameTypeToken : public CNameFormatter {
public:
    explicit CFrameTypeToken(const CString& separator) : m_strSeparator(CFileNameGenerator::CleanText(separator)) {}
    CString Expand(const CCcdExposure& e) override
    {
        CString text;
        if (e.m_nFrameType == CCD_FRAME_DARK) text = "dark";
        else if (e.m_nFrameType == CCD_FRAME_FLAT) text = "flat";
        if (text.IsEmpty()) return text;
        // Separators are added only towards an existing neighbour, and only for dark and flat
        // frames. With "M31$(F)" a dark frame gives "M31-dark", and any other type that is not a
        // flat gives "M31" without a stray dash.
        if (m_pPrev) text = m_strSeparator + text;
        if (m_pNext) text += m_strSeparator;
        return text;
    }
    CString Describe() const override { return "フレーム種別"; }

private:
    CString m_strSeparator;
};

class CNumberToken : public CNameFormatter {
public:
    // This counter belongs to the token: it starts at 0, moves on with each expansion and is
    // separate from the generator's own counter.
    explicit CNumberToken(int digits) : m_counter(0, digits), m_nDigits(digits) {}
    CString Expand(const CCcdExposure&) override { return m_counter.Next(); }
    CString Describe() const override
    {
        CString s;
        s.Format("%d桁連番", m_nDigits);
        return s;
    }

private:
    CNameCounter m_counter;
    int m_nDigits;
};

// The token a name makes; null for an empty name. Throws CUnknownParameter for a name it does not know.
std::unique_ptr<CNameFormatter> MakeToken(const CString& name)
{
    if (name.IsEmpty()) return nullptr;
    const char kind = name[0];
    const CString param = name.Mid(1);
    using T = CDateTimeToken;
    const auto dt = [](T::Kind k) { return std::unique_ptr<CNameFormatter>(new T(k)); };
    switch (kind) {
    // The object and filter kinds ignore whatever follows their first letter, while the kinds
    // below check it and fall through to the throw when it does not match. Letters are
    // case-sensitive.
    case 'O': return std::make_unique<CObjectToken>();
    case 'I': return dt(T::Filter);
    case 'D':
        if (param == "y4") return dt(T::Year4);
        if (param == "y2") return dt(T::Year2);
        if (param == "m") return dt(T::Month);
        if (param == "d") return dt(T::Day);
        break;
    case 'T':
        if (param == "h") return dt(T::Hour);
        if (param == "m") return dt(T::Minute);
        if (param == "s") return dt(T::Second);
        if (param == "e") return dt(T::Exposure);
        break;
    case 'L':
        if (param == "l") return dt(T::FocalLength);
        if (param == "F") return dt(T::FRatio);
        break;
    case 'E':
        if (param == "t") return dt(T::Temperature);
        break;
    case 'C': {
        // An empty parameter reads as 0, so $(C) is the same as $(C0). For the number token below,
        // 0 is out of range, so a bare $(N) is refused.
        const int form = DigitsValue(param);
        if (form >= 0 && form <= 5) return std::make_unique<CPositionToken>(form);
        break;
    }
    // The rest of the name is the separator: $(F) uses "-" and $(F_) uses "_".
    case 'F': return std::make_unique<CFrameTypeToken>(param.IsEmpty() ? CString("-") : param);
    case 'N': {
        const int digits = DigitsValue(param);
        if (digits >= 1 && digits <= 9) return std::make_unique<CNumberToken>(digits);
        break;
    }
    default: break;
    }
    throw CNameFormatter::CUnknownParameter();
}

int PowerOfTen(int digits)
{
    long long v = 1;
    for (int i = 0; i < digits && i < 10; ++i) v *= 10;
    // Ten digits would give 10000000000, which does not fit an int, so the result is capped at the
    // largest int.
    return v > 2147483647LL ? 2147483647 : static_cast<int>(v);
}

}  // namespace

CString CNameCounter::Next()
{
    CString format, text;
    // The width is put into a format first: 3 digits make "%03d", which prints 7 as "007".
    format.Format("%%0%dd", m_nDigits);
    text.Format(format, m_nValue);
    ++m_nValue;
    // The width grows once the next value no longer fits: after 999 the value is 1000, greater
    // than 1000 - 1, so 3 digits become 4. It grows by at most one digit a call and stops at 10.
    if (m_nDigits < 10 && static_cast<long long>(m_nValue) > PowerOfTen(m_nDigits) - 1LL) ++m_nDigits;
    return text;
}

CFileNameGenerator::~CFileNameGenerator() = default;

void CFileNameGenerator::Clear()
{
    m_tokens.clear();
    m_pCounter.reset();
    m_strLast.Empty();
}

BOOL CFileNameGenerator::Set(const char* format, int digits, int start, int place, BOOL reset)
{
    m_nPlace = place;
    m_bReset = reset;
    // Clearing first drops the old counter, so a format refused below leaves Generate returning an
    // empty string instead of names from the previous format.
    Clear();
    const CString text = format ? format : "";
    CString literal;
    const auto flush = [&] {
        if (!literal.IsEmpty()) m_tokens.push_back(std::make_unique<CLiteralToken>(literal));
        literal.Empty();
    };
    try {
        const int length = text.GetLength();
        for (int i = 0; i < length; ++i) {
            const char c = text[i];
            if (c != '$') {
                literal += c;
                continue;
            }
            // A "$" at the very end stands for itself.
            if (i + 1 >= length) {
                literal += c;
                break;
            }
            if (text[i + 1] != '(') {
                // A "$" before anything but "(" is dropped and the next character is taken
                // literally, so "$$" gives "$".
                literal += text[i + 1];
                ++i;
                continue;
            }
            int close = text.Find(')', i + 2);
            // An unclosed token runs to the end of the text, so "$(O" works like "$(O)"; setting i
            // to close then ends the loop.
            if (close < 0) close = length;
            const CString name = text.Mid(i + 2, close - i - 2);
            // The literal collected so far must go in before the token to keep the order of the
            // text.
            flush();
            std::unique_ptr<CNameFormatter> token = MakeToken(name);
            if (!token) throw CNameFormatter::CUnknownParameter();
            m_tokens.push_back(std::move(token));
            i = close;
        }
        flush();
    } catch (const CNameFormatter::CUnknownParameter&) {
        m_tokens.clear();
        return FALSE;
    }
    // Linking waits until the list is complete, because a token's successor does not exist while
    // it is being parsed. The raw pointers stay valid as long as m_tokens is unchanged.
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        m_tokens[i]->m_pPrev = i > 0 ? m_tokens[i - 1].get() : nullptr;
        m_tokens[i]->m_pNext = i + 1 < m_tokens.size() ? m_tokens[i + 1].get() : nullptr;
    }
    m_pCounter = std::make_unique<CNameCounter>(start, digits);
    return TRUE;
}

CString CFileNameGenerator::Generate(const CCcdExposure& exposure)
{
    if (!m_pCounter) return CString();
    CString base;
    for (auto& token : m_tokens) base += token->Expand(exposure);
    // The restart needs an earlier non-empty base, so the first name keeps the start number given
    // to Set. With start 5, 3 digits and place 1, the names run M31-005, M31-006 and then, with
    // the reset on, M42-001.
    if (!m_strLast.IsEmpty() && m_strLast != base && m_bReset) m_pCounter->Restart(1);
    m_strLast = base;
    const CString number = m_pCounter->Next();
    return m_nPlace == 1 ? base + "-" + number : number + "-" + base;
}

CString CFileNameGenerator::Describe() const
{
    CString text;
    // Describing does not expand the tokens, so no counter moves.
    for (const auto& token : m_tokens) text += token->Describe();
    return text;
}

CString CFileNameGenerator::CleanText(const CString& text)
{
    CString clean;
    for (int i = 0; i < text.GetLength(); ++i) {
        // The unsigned type matters: as a negative char, each byte of a multibyte character would
        // compare below 0x20 and be dropped.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') continue;
        clean += static_cast<char>(c);
    }
    return clean;
}

namespace {

// A position counted in steps of its last printed field (tenths of a second of time, whole arc minutes ...):
// the whole number of steps, rounded, or truncated where the form truncates. Every field is then taken
// from this one number, so a field that rounds up carries into the next once and never prints as 60. A
// value a hair below a whole step (a binary fraction of it) counts as that step.
long long Steps(double value, bool truncate)
{
    // Infinity and NaN have no integer value to convert to, so they count as position 0.
    if (!std::isfinite(value)) return 0;
    const double nearest = std::round(value);
    if (!truncate || std::fabs(value - nearest) < 1e-6) return std::llround(value);
    return static_cast<long long>(std::floor(value));
}

struct Fields {
    int whole;      // hours or degrees
    int minutes;    // whole minutes
    int seconds;    // whole seconds
    double minute;  // minutes with their fraction
    double second;  // seconds with their fraction
};

// The fields of a count of steps, perMinute of them to a minute (a multiple of 60 where seconds are printed).
Fields Split(long long steps, int perMinute)
{
    // With 600 steps to a minute, 37815 steps split into 1 whole and 1815 left over; that is 3
    // minutes and 15 steps, or 1.5 seconds at 10 steps a second.
    Fields f{};
    const long long perHour = 60LL * perMinute;
    f.whole = static_cast<int>(steps / perHour);
    const long long inHour = steps % perHour;
    f.minutes = static_cast<int>(inHour / perMinute);
    f.minute = static_cast<double>(inHour) / perMinute;
    // Below 60 steps a minute the quotient would be 0 and the divisions after it would fail; the
    // forms that count so coarsely do not print seconds.
    const int perSecond = std::max(perMinute / 60, 1);
    f.seconds = static_cast<int>(inHour % perMinute / perSecond);
    f.second = static_cast<double>(inHour % perMinute) / perSecond;
    return f;
}

}  // namespace

CString CFileNameGenerator::FormatPosition(int form, double ra, double dec)
{
    // The sign is kept apart because the whole degrees can be 0: a declination of -0.5 becomes 30
    // arc minutes and prints as "-0030".
    const char sign = dec >= 0 ? '+' : '-';
    const double v = std::fabs(dec);
    // Steps of a minute of time are ra * 4 (a degree is 4 minutes), of an arc minute |dec| * 60.
    CString text;
    switch (form) {
    case 0: {
        const Fields a = Split(Steps(ra * 4.0, true), 1), d = Split(Steps(v * 60.0, true), 1);
        text.Format("%02d%02d%c%02d%02d", a.whole, a.minutes, sign, d.whole, d.minutes);
        break;
    }
    case 1: {
        // RA 83.8221 gives 3352.884, rounded to 3353 tenths of a minute, or 5 h 35.3 m.
        // Declination -5.391 gives 323.46, cut to 323 arc minutes, or 5 degrees 23, so the text is
        // "0535.3-0523". The width in "%04.1f" includes the point and the decimal.
        const Fields a = Split(Steps(ra * 40.0, false), 10), d = Split(Steps(v * 60.0, true), 1);
        text.Format("%02d%04.1f%c%02d%02d", a.whole, a.minute, sign, d.whole, d.minutes);
        break;
    }
    case 2: {
        const Fields a = Split(Steps(ra * 400.0, false), 100), d = Split(Steps(v * 600.0, false), 10);
        text.Format("%02d%05.2f%c%02d%04.1f", a.whole, a.minute, sign, d.whole, d.minute);
        break;
    }
    case 3: {
        const Fields a = Split(Steps(ra * 240.0, true), 60), d = Split(Steps(v * 3600.0, true), 60);
        text.Format("%02d%02d%02d%c%02d%02d%02d", a.whole, a.minutes, a.seconds, sign, d.whole, d.minutes, d.seconds);
        break;
    }
    case 4: {
        const Fields a = Split(Steps(ra * 2400.0, false), 600), d = Split(Steps(v * 3600.0, true), 60);
        text.Format("%02d%02d%04.1f%c%02d%02d%02d", a.whole, a.minutes, a.second, sign, d.whole, d.minutes, d.seconds);
        break;
    }
    default: {
        // A degree is 240 seconds of time, hence 24000 hundredths, with 6000 of them to a minute.
        // Any form outside 0 to 4 lands here.
        const Fields a = Split(Steps(ra * 24000.0, false), 6000), d = Split(Steps(v * 36000.0, false), 600);
        text.Format("%02d%02d%05.2f%c%02d%02d%04.1f", a.whole, a.minutes, a.second, sign, d.whole, d.minutes, d.second);
        break;
    }
    }
    return text;
}

CString CFileNameGenerator::FormatObjectPosition(double ra, double dec)
{
    const char sign = dec >= 0 ? '+' : '-';
    // Both values are rounded here, while form 0 truncates: RA 10.68 gives 42.72, so 43 minutes
    // here and 42 there. With declination 41.27 the result is "EQT00h43m+41o16m".
    const Fields a = Split(Steps(ra * 4.0, false), 1), d = Split(Steps(std::fabs(dec) * 60.0, false), 1);
    CString text;
    text.Format("EQT%02dh%02dm%c%02do%02dm", a.whole, a.minutes, sign, d.whole, d.minutes);
    return text;
}
