/*
 * Interprets one reply text in several ways without changing it, except for TableValueSearch,
 * which replaces the text with a table name. The numeric readers treat an empty text and "*" as no
 * value and return the caller's fallback. The more specific readers build on the simple ones: DPS
 * on atof and IsInclude, Channel on IsNum and atoi, LineStyle and the truth tests on Same.
 */
#include "StkStr.h"

#include <cstdlib>

#include "ChartBarText.h"
#include "FwNumbers.h"

namespace {

using chartbar::Upper;

}  // namespace

int CStkStr::Same(const char* s) const
{
    return m_str.CompareNoCase(s ? s : "") == 0 ? 1 : 0;
}

int CStkStr::TableSearch(const tagNAMETABLE table[], int* value) const
{
    if (m_str.IsEmpty() || !table) return 0;
    const int paren = m_str.Find('(');
    // Cuts off an index in parentheses, so "Star(5)" is looked up as "STAR".
    const CString key = Upper(paren < 0 ? m_str : m_str.Left(paren));
    for (const tagNAMETABLE* e = table; e->name; ++e) {
        if (Upper(CString(e->name)) == key) {
            if (value) *value = e->value;
            return 1;
        }
    }
    return 0;
}

int CStkStr::TableValueSearch(const tagNAMETABLE table[], int value)
{
    if (!table) return 0;
    for (const tagNAMETABLE* e = table; e->name; ++e) {
        if (e->value == value) {
            // Where several entries share a value the first one wins, so the order of the table
            // matters. Without a match the old text stays.
            m_str = e->name;
            return 1;
        }
    }
    return 0;
}

int CStkStr::atoi(int fallback) const
{
    if (m_str.IsEmpty() || m_str == "*") return fallback;
    // The std:: prefix is needed, as plain atoi would name this member. Text without a leading
    // number gives 0, not fallback.
    return std::atoi(m_str);
}

double CStkStr::atof(double fallback) const
{
    if (m_str.IsEmpty() || m_str == "*") return fallback;
    return FwAtof(m_str);
}

int CStkStr::IsNum() const
{
    // Only the first character is looked at: "12abc" counts as a number, ".5" does not.
    const char c = m_str.GetAt(0);
    return (c == '+' || c == '-' || (c >= '0' && c <= '9')) ? 1 : 0;
}

int CStkStr::Channel() const
{
    if (m_str.GetAt(0) != '#') return -1;
    const CStkStr rest(m_str.Mid(1));
    return rest.IsNum() ? rest.atoi(-1) : -1;
}

int CStkStr::IsInclude(const CString& s) const
{
    return Upper(m_str).Find(Upper(s)) >= 0 ? 1 : 0;
}

int CStkStr::Year(int fallback) const
{
    if (m_str.IsEmpty() || m_str == "*") return fallback;
    const CString u = Upper(m_str);
    bool beforeChrist = false;
    // The A.D. forms are tested first and win if both kinds occur.
    if (u.Find("A.D.") >= 0 || u.Find("AD") >= 0)
        beforeChrist = false;
    else if (u.Find("B.C.") >= 0 || u.Find("BC") >= 0)
        beforeChrist = true;
    const int number = std::atoi(m_str);
    // Astronomical years have a year 0, so 1 BC becomes 1 - 1 = 0.
    return beforeChrist ? 1 - number : number;
}

int CStkStr::IsTrue() const
{
    return (Same("TRUE") || Same("ON") || Same("1")) ? 1 : 0;
}

int CStkStr::IsFalse() const
{
    return (Same("FALSE") || Same("OFF") || Same("0")) ? 1 : 0;
}

double CStkStr::DPS() const
{
    const double v = atof(-1.0);
    // An empty text or "*" arrives here as -1 and leaves before any unit is applied.
    if (v < 0) return v;
    if (IsInclude("DPS")) return v;
    if (IsInclude("DPM")) return v * (1.0 / 60.0);
    // One turn per minute is 360 degrees in 60 seconds, so "2 RPM" gives 12.
    if (IsInclude("RPM")) return v * 6.0;
    return v;
}

int CStkStr::LineStyle() const
{
    static const char* const styles[] = {"SOLID", "DASH", "DOT", "DASHDOT", "DASHDOTDOT"};
    for (int i = 0; i < 5; ++i)
        if (Same(styles[i])) return i;
    return -1;
}
