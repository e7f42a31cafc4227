/*
 * Reads and writes the value texts of the command language. The parsers trim outer blanks and must
 * then account for the whole text, answering nullopt rather than a partial value. ParseCall splits
 * a constructor into name and arguments, which ParseColor hands on to ParseNumber. Real numbers go
 * through to_chars and from_chars, so the decimal point stays a point under any user locale.
 */
#include "ChartValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace chart {

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string FoldAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool EqualsFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string FormatReal(double v)
{
    // ParseNumber refuses "inf" and "nan", so a non-finite value is written as a number that can
    // be read back.
    if (!std::isfinite(v)) return "0";
    char buf[64];
    // to_chars ignores the process locale (the test main and the program set the user's locale).
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string s(buf, res.ptr);
    // Zeros are stripped only behind a point: 1.500000 becomes 1.5 and 2.000000 becomes 2, while
    // the zeros of a whole 100 must stay.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.0000001 rounds to -0.000000 and arrives here as "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string FormatFixed6(double v)
{
    if (!std::isfinite(v)) v = 0.0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string s(buf, res.ptr);
    if (s == "-0.000000") s = "0.000000";
    return s;
}

std::optional<double> ParseNumber(std::string_view text)
{
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus; a second
    // sign, as in "+-5", fails the digit test below.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only C decimal notation: a digit or a point must come first (from_chars would accept "inf", "nan").
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double v = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // "12abc" stops before the end of the text and "1e999" reports a range error; both are
    // refused.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::optional<bool> ParseBool(std::string_view text)
{
    text = Trim(text);
    if (EqualsFolded(text, "true") || EqualsFolded(text, "on") || text == "1") return true;
    if (EqualsFolded(text, "false") || EqualsFolded(text, "off") || text == "0") return false;
    return std::nullopt;
}

std::optional<std::string> ParseQuoted(std::string_view text)
{
    text = Trim(text);
    // The length test keeps a single quote character from serving as both the opening and the
    // closing one.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.find('"') != std::string_view::npos) return std::nullopt;
    return std::string(inner);
}

std::optional<ChartCall> ParseCall(std::string_view text)
{
    text = Trim(text);
    size_t open = text.find('(');
    // An empty text has no parenthesis, so back() is not reached for it.
    if (open == std::string_view::npos || text.back() != ')') return std::nullopt;
    std::string_view name = Trim(text.substr(0, open));
    if (name.empty()) return std::nullopt;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are let through so that names may hold non-ASCII characters.
        if (!(std::isalnum(u) || c == '_' || u >= 0x80)) return std::nullopt;
    }
    ChartCall call;
    call.name = std::string(name);
    std::string_view inner = text.substr(open + 1, text.size() - open - 2);
    // "name()" has no arguments; the loop below would give it one empty argument.
    if (Trim(inner).empty()) return call;
    bool quoted = false;
    size_t start = 0;
    // Runs one step past the end so that the last argument is stored without a comma after it:
    // f(a, "b,c") gives a and "b,c", quotes kept.
    for (size_t i = 0; i <= inner.size(); ++i) {
        if (i < inner.size()) {
            const char c = inner[i];
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == '(' || c == ')') return std::nullopt;
            if (c != ',') continue;
        }
        // Still quoted here means the end was reached with a quote left open.
        if (quoted) return std::nullopt;
        call.args.emplace_back(Trim(inner.substr(start, i - start)));
        start = i + 1;
    }
    return call;
}

std::optional<ChartColor> ParseColor(std::string_view text)
{
    auto call = ParseCall(text);
    if (!call || !EqualsFolded(call->name, "rgb") || call->args.size() != 3) return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        auto v = ParseNumber(call->args[i]);
        if (!v) return std::nullopt;
        // Clamping comes first, so the rounded value always fits: 300 gives 255 and 127.5 gives
        // 128.
        parts[i] = int(std::lround(std::clamp(*v, 0.0, 255.0)));
    }
    return ChartColor{parts[0], parts[1], parts[2]};
}

std::string FormatColor(const ChartColor& c)
{
    // Three 32-bit ints take at most 11 characters each, so with the 7 fixed ones and the
    // terminator 41 are enough.
    char buf[48];
    std::snprintf(buf, sizeof buf, "RGB(%d,%d,%d)", c.r, c.g, c.b);
    return buf;
}

}  // namespace chart
