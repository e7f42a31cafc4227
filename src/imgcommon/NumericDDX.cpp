/*
 * Moves numbers between dialog members and edit controls, with the text routines that filter,
 * read, trim and judge them. DDX_Int and DDX_Double do their work inside ExchangeEdit, which
 * limits the text and keeps the selection, and DDX_Uint goes through DDX_Int. On saving, the text
 * is filtered and then read into the member; on loading, the control is rewritten only when its
 * text reads as another number, so half-typed text survives. NumericTextCanReach and
 * NumericTextIsNumber judge text alone and touch no control.
 */
#include "NumericDDX.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Controls.h"

namespace {

constexpr int kMaxTextBytes = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Null when the control is missing or is not a CEdit; callers then skip the exchange and leave the
// member as it is.
CEdit* EditOf(CDataExchange* dx, int controlId)
{
    return dynamic_cast<CEdit*>(dx->PrepareEditCtrl(controlId));
}

CString ReadText(CEdit* edit)
{
    CString text;
    edit->GetWindowText(text);
    if (text.GetLength() > kMaxTextBytes) text = text.Left(kMaxTextBytes);
    return text;
}

// Filters the control's text; writes it back only when the filter changed it. Returns the text kept.
CString FilterControl(CEdit* edit, BOOL allowPoint, BOOL allowSign)
{
    std::string buffer(ReadText(edit).GetString());
    if (FilterNumericText(buffer.data(), allowPoint, allowSign)) {
        // The filter shortens the text in place by writing an earlier terminator, so the string's
        // length has to follow it.
        buffer.resize(std::strlen(buffer.c_str()));
        edit->SetWindowText(buffer.c_str());
    }
    return CString(buffer.c_str());
}

// Steps 1, 2 and 5 around the exchange itself: the first exchange sets the limit and "0", and the caret
// stays where the user left it.
template <typename Body>
void ExchangeEdit(CDataExchange* dx, int controlId, UINT maxChars, Body body)
{
    CEdit* edit = EditOf(dx, controlId);
    if (!edit) return;
    // A limit other than maxChars marks the first exchange. The "0" matters because an empty text
    // also reads as 0: a member of 0 would otherwise count as already shown and the field would
    // stay blank.
    if (edit->GetLimitText() != maxChars) {
        edit->LimitText(static_cast<int>(maxChars));
        edit->SetWindowText("0");
    }
    int start = 0, end = 0;
    edit->GetSel(start, end);
    body(edit);
    const int length = edit->GetWindowTextLength();
    // The body may have shortened the text, so a caret at 5 in a text now 3 long goes to 3.
    edit->SetSel(std::min(start, length), std::min(end, length), FALSE);
}

}  // namespace

int NumericTextToInt(const char* text)
{
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    // Capping at 2^31 after each digit keeps value from overflowing however long the text is. The
    // cap is one above INT32_MAX so that "-2147483648" comes out exact; "99999999999" ends as
    // 2147483647.
    for (; IsDigit(*text); ++text) value = std::min<long long>(value * 10 + (*text - '0'), 1LL << 31);
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double NumericTextToDouble(const char* text)
{
    if (!text) return 0.0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    double value = 0.0;
    const char* end = text + std::strlen(text);
    // The fixed format takes no exponent, so "1e5" reads as 1. A text without digits or out of
    // range gives 0. The plus sign and blanks are skipped above because from_chars accepts
    // neither.
    const auto r = std::from_chars(text, end, value, std::chars_format::fixed);
    if (r.ec != std::errc()) value = 0.0;
    return negative ? -value : value;
}

// The first character is judged apart because only there may a sign stand; later signs are
// dropped. With point and sign allowed, "-1.2.3" becomes "-1.23", and "00.5" becomes "0.5" because
// a run of leading zeros shrinks to one.
BOOL FilterNumericText(char* text, BOOL allowPoint, BOOL allowSign)
{
    if (!text || !*text) return FALSE;
    std::string out;
    bool point = false;
    size_t i = 1;
    const char first = text[0];
    if ((first == '+' || first == '-') && allowSign) {
        out += first;
    } else if (first == '.' && allowPoint) {
        out += first;
        point = true;
    } else if (first == '0') {
        out += first;
        while (text[i] == '0') ++i;
    } else if (first >= '1' && first <= '9') {
        out += first;
    }
    // A lone sign or point that is allowed stays, so that "-5" or ".5" can be typed from its first
    // key.
    if (text[1] == '\0') {
        if (!out.empty()) return FALSE;
        text[0] = '\0';
        return TRUE;
    }
    for (; text[i]; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            out += c;
        } else if (c == '.' && allowPoint && !point) {
            out += c;
            point = true;
        }
    }
    if (out == text) return FALSE;
    // The result is never longer than the input, since characters are only dropped, so it fits the
    // caller's buffer with its terminator.
    std::memcpy(text, out.c_str(), out.size() + 1);
    return TRUE;
}

void StripZero(char* text)
{
    // Without a point the zeros carry value: "100" stays as it is, while "100.000" becomes "100".
    if (!text || !std::strchr(text, '.')) return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
    if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
}

CString StripZero(const CString& text)
{
    std::string buffer(text.GetString());
    StripZero(buffer.data());
    return CString(buffer.c_str());
}

void DDX_Int(CDataExchange* dx, int controlId, int& value, BOOL allowNegative, UINT maxChars)
{
    ExchangeEdit(dx, controlId, maxChars, [&](CEdit* edit) {
        if (dx->m_bSaveAndValidate) {
            const CString text = FilterControl(edit, FALSE, allowNegative);
            value = NumericTextToInt(text);
            if (!allowNegative && value < 0) value = 0;
            return;
        }
        if (!allowNegative && value < 0) value = 0;
        // Numbers are compared, not texts: with a value of 0, a "-" just typed also reads as 0 and
        // is left for the user to finish.
        if (value != NumericTextToInt(ReadText(edit)))
            edit->SetWindowText(std::to_string(value).c_str());
        else
            FilterControl(edit, FALSE, allowNegative);
    });
}

void DDX_Uint(CDataExchange* dx, int controlId, UINT& value, UINT maxChars)
{
    // Works through an int, so a member above 2147483647 is lowered to that, on loading as well as
    // on saving.
    int v = value > static_cast<UINT>(INT32_MAX) ? INT32_MAX : static_cast<int>(value);
    DDX_Int(dx, controlId, v, FALSE, maxChars);
    value = static_cast<UINT>(v < 0 ? 0 : v);
}

void DDX_Double(CDataExchange* dx, int controlId, double& value, BOOL allowNegative, UINT maxChars)
{
    ExchangeEdit(dx, controlId, maxChars, [&](CEdit* edit) {
        if (dx->m_bSaveAndValidate) {
            const CString text = FilterControl(edit, TRUE, allowNegative);
            value = NumericTextToDouble(text);
            if (!allowNegative && value < 0) value = 0;
            return;
        }
        if (!allowNegative && value < 0) value = 0;
        if (value != NumericTextToDouble(ReadText(edit))) {
            char text[64];
            // Six decimals at most, then trimmed: 2.5 is printed as "2.500000" and shown as "2.5".
            std::snprintf(text, sizeof text, "%f", value);
            StripZero(text);
            edit->SetWindowText(text);
        } else {
            FilterControl(edit, TRUE, allowNegative);
        }
    });
}

// Works without ExchangeEdit: each loading rewrites the text, and neither the initial "0" nor the
// caret is handled.
void DDX_DoubleFmt(CDataExchange* dx, int controlId, double& value, const char* format, UINT maxChars)
{
    CEdit* edit = EditOf(dx, controlId);
    if (!edit) return;
    edit->LimitText(static_cast<int>(maxChars));
    if (dx->m_bSaveAndValidate) {
        value = NumericTextToDouble(ReadText(edit));
        return;
    }
    char text[128];
    std::snprintf(text, sizeof text, format ? format : "%f", value);
    edit->SetWindowText(text);
}

void DDX_FixedReal(CDataExchange* dx, int id, double& value, int decimals, BOOL stripZeros)
{
    CString shown;
    // Built on saving too, from the member as it is then. With 1.23456 and 2 decimals, an
    // untouched "1.23" keeps 1.23456, while "1.24" is read. A member changed since the last
    // loading makes the old text count as edited.
    shown.Format("%.*f", decimals, value);
    if (stripZeros) shown = StripZero(shown);
    if (!dx->m_bSaveAndValidate) {
        if (dx->PrepareEditCtrl(id)) dx->m_pDlgWnd->SetDlgItemText(id, shown);
        return;
    }
    CString text;
    dx->m_pDlgWnd->GetDlgItemText(id, text);
    if (text.Trim() == shown) return;
    DDX_Text(dx, id, value);
}

int CFltPtrCtrl::Decimals(double step)
{
    if (!(step > 0)) return 0;
    // Rounds down to whole decimals: a step of 0.05 gives log10(20) = 1.3, so 1. Steps above 1
    // give a negative number, which becomes 0, and a step of zero or less was answered before the
    // division.
    const double d = std::floor(std::log10(1.0 / step));
    return d < 0 ? 0 : static_cast<int>(d);
}

CString CFltPtrCtrl::Str(double value, double step)
{
    char text[64];
    // Printing rounds to nearest, whereas V cuts: 1.239 with step 0.01 gives the text "1.24" here
    // but the value 1.23 there.
    std::snprintf(text, sizeof text, "%.*f", Decimals(step), value);
    m_strText = text;
    return m_strText;
}

double CFltPtrCtrl::V(double value, double step) const
{
    const double scale = std::pow(10.0, Decimals(step));
    // Negative values move away from zero: -1.231 with step 0.01 becomes -1.24.
    return std::floor(value * scale) / scale;
}

bool NumericTextCanReach(const char* text, double low, double high, bool integer)
{
    if (!text || !(low <= high)) return false;
    std::string t = text;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!t.empty() && blank(t.back())) t.pop_back();
    size_t at = 0;
    while (at < t.size() && blank(t[at])) ++at;
    bool negative = false;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) negative = t[at++] == '-';
    std::string whole, fraction;
    bool point = false;
    for (; at < t.size(); ++at) {
        const char c = t[at];
        if (c >= '0' && c <= '9') (point ? fraction : whole) += c;
        else if (c == '.' && !point && !integer) point = true;
        else return false;
    }
    // The magnitudes the text can still become, a closed-open interval [from, to): the value lies in it, or
    // in (-to, -from] after a minus.
    const auto meets = [&](double from, double to) {
        return negative ? (-from >= low && -to < high) : (from <= high && to > low);
    };
    const double lead = whole.empty() ? 0.0 : NumericTextToDouble(whole.c_str());
    if (point) {
        const double value = NumericTextToDouble((whole + "." + fraction).c_str());
        // Further digits can add less than one unit of the last decimal: "1.2" can still become
        // anything from 1.2 up to, but not including, 1.3.
        return meets(value, value + std::pow(10.0, -static_cast<double>(fraction.size())));
    }
    // No point yet: any digits may follow (a leading zero then another digit is a number too), then a point.
    if (lead == 0.0) return meets(0.0, std::numeric_limits<double>::infinity());
    const double reach = std::max(std::fabs(low), std::fabs(high));
    // Each pass stands for one more digit typed. For 100 to 600, "5" succeeds at [500, 600), while
    // "7" fails because 70 to 80 is too low and 700 too high. Since lead is at least 1 here, the
    // growing scale soon passes the farther bound and ends the search.
    for (double scale = 1.0; lead * scale <= reach * 10.0 + 1.0; scale *= 10.0)
        if (meets(lead * scale, (lead + 1.0) * scale)) return true;
    return false;
}

bool NumericTextIsNumber(const char* text, bool integer)
{
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+' || *text == '-') ++text;
    bool digits = false, point = false;
    for (; *text && *text != ' ' && *text != '\t'; ++text) {
        if (IsDigit(*text)) digits = true;
        else if (*text == '.' && !point && !integer) point = true;
        else return false;
    }
    while (*text == ' ' || *text == '\t') ++text;
    // At least one digit is needed, so "-" and "." fail while "5." and ".5" pass. Anything after
    // the closing blanks, as in "1 2", fails too.
    return digits && !*text;
}
