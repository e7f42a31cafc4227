/*
 * Keeps an image header as a list of card texts and reads keywords and values out of them on
 * demand; nothing parsed is stored. A lookup runs Find, which compares the CardKey of one card
 * after another, then CardValue cuts out the value text and GetHeaderString removes its quotes.
 * GetHeaderDouble parses that text and GetHeaderInt truncates the number. When a stage fails, the
 * typed getters answer 0 and leave the caller's output as it was.
 */
#include "FitsHeader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr size_t kCardLength = 80;

std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text stay intact.
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool IsCommentaryKey(const std::string& key)
{
    return key.empty() || key == "COMMENT" || key == "HISTORY";
}

// The text between the quotes of a FITS string ('' stands for '), trailing blanks dropped. False when the
// closing quote is missing.
bool Unquote(std::string_view value, std::string* out)
{
    out->clear();
    size_t i = 1;
    for (;;) {
        if (i >= value.size()) return false;
        if (value[i] == '\'') {
            if (i + 1 < value.size() && value[i + 1] == '\'') {
                out->push_back('\'');
                i += 2;
                continue;
            }
            break;
        }
        out->push_back(value[i++]);
    }
    while (!out->empty() && out->back() == ' ') out->pop_back();
    return true;
}

// A FITS number: digits, sign, point and an E or D exponent, nothing else (no NaN, no hex).
bool ParseNumber(std::string_view text, double* value)
{
    text = TrimView(text);
    if (text.empty()) return false;
    std::string s(text);
    for (char& c : s) {
        if (c == 'D' || c == 'd') c = 'E';
        // from_chars would accept inf and nan, so the letters are checked first.
        const bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
        if (!ok) return false;
    }
    const char* first = s.data();
    if (*first == '+') ++first;  // from_chars takes no leading plus
    double v = 0.0;
    const auto result = std::from_chars(first, s.data() + s.size(), v);
    // 1.5-3 is refused because parsing stops at the minus sign, and 1E999 because it is out of
    // range.
    if (result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace

CString CFitsHeader::Cut(const char* card)
{
    std::string s(card ? card : "");
    if (s.size() > kCardLength) {
        // s[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
        // moves back, so a two-byte character at bytes 79 and 80 goes whole and 79 bytes remain.
        size_t end = kCardLength;
        // never end inside a UTF-8 sequence
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        s.resize(end);
    }
    return CString(std::move(s));
}

CString CFitsHeader::GetAt(int i) const
{
    if (i < 0 || i >= GetCount()) return CString();
    return m_cards[static_cast<size_t>(i)];
}

void CFitsHeader::SetAt(int i, const char* card)
{
    if (i < 0 || i >= GetCount()) return;
    m_cards[static_cast<size_t>(i)] = Cut(card);
}

void CFitsHeader::InsertAt(int i, const char* card)
{
    if (i < 0) i = 0;
    if (i > GetCount()) i = GetCount();
    m_cards.insert(m_cards.begin() + i, Cut(card));
}

void CFitsHeader::DeleteAt(int i)
{
    if (i < 0 || i >= GetCount()) return;
    m_cards.erase(m_cards.begin() + i);
}

void CFitsHeader::Add(const char* card)
{
    m_cards.push_back(Cut(card));
}

CString CFitsHeader::CardKey(const char* card, bool* isValueCard)
{
    const std::string_view s(card ? card : "");
    bool value = false;
    std::string key;
    if (s.size() >= 9 && s[8] == '=') {
        // fixed format: keyword in columns 1-8, value indicator in column 9
        key = Upper(TrimView(s.substr(0, 8)));
        value = key.find(' ') == std::string::npos;
    } else {
        // free format typed by a user: "KEY=value" or "KEY = value", keyword without blanks
        const size_t eq = s.find('=');
        if (eq != std::string_view::npos) {
            // exptime=30 gives EXPTIME here, with no limit of 8 letters. In COMMENT a=b the text
            // before '=' has a blank, so it is no value card and the first 8 columns supply the
            // key.
            key = Upper(TrimView(s.substr(0, eq)));
            value = !key.empty() && key.find(' ') == std::string::npos;
        }
        if (!value) key = Upper(TrimView(s.substr(0, std::min<size_t>(8, s.size()))));
    }
    // An '=' in column 9 does not make COMMENT or HISTORY a value card.
    if (IsCommentaryKey(key) || key.find(' ') != std::string::npos) value = false;
    if (!value) {
        // a commentary card: its key is the first word of the keyword columns
        const size_t blank = key.find(' ');
        if (blank != std::string::npos) key.resize(blank);
    }
    if (isValueCard) *isValueCard = value;
    return CString(std::move(key));
}

CString CFitsHeader::CardValue(const char* card)
{
    bool isValue = false;
    CardKey(card, &isValue);
    if (!isValue) return CString();
    // CardKey reports a null card as no value card, so card can be used here, and it holds an '='.
    const std::string_view s(card);
    std::string_view rest = TrimView(s.substr(s.find('=') + 1));
    // Quotes are handled before the slash, which may be part of a text: 'a/b' / note gives 'a/b'.
    // The quotes stay on, as GetHeaderString tells a text from a bare value by them.
    if (!rest.empty() && rest.front() == '\'') {
        // a quoted text runs to its closing quote ('' inside is an escaped quote)
        size_t i = 1;
        while (i < rest.size()) {
            if (rest[i] == '\'') {
                if (i + 1 < rest.size() && rest[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                return CString(rest.substr(0, i + 1));
            }
            ++i;
        }
        return CString(rest);  // no closing quote: the caller finds it malformed
    }
    const size_t slash = rest.find('/');
    if (slash != std::string_view::npos) rest = rest.substr(0, slash);
    return CString(TrimView(rest));
}

int CFitsHeader::Find(const char* key) const
{
    const std::string wanted = Upper(TrimView(key ? key : ""));
    if (wanted.empty()) return -1;
    for (int i = 0; i < GetCount(); ++i) {
        bool isValue = false;
        const CString k = CardKey(m_cards[static_cast<size_t>(i)], &isValue);
        // Commentary cards are passed over, so a search for COMMENT or HISTORY gives -1.
        if (isValue && k.str() == wanted) return i;
    }
    return -1;
}

int CFitsHeader::GetHeaderString(const char* key, CString* value) const
{
    const int i = Find(key);
    if (i < 0) return 0;
    const CString raw = CardValue(m_cards[static_cast<size_t>(i)]);
    std::string text;
    if (!raw.IsEmpty() && raw[0] == '\'') {
        if (!Unquote(raw.str(), &text)) return 0;
    } else {
        // A card with nothing after its '=' counts as found, with an empty text; ParseNumber then
        // refuses it for the numeric getters.
        text = raw.str();
    }
    if (value) *value = CString(std::move(text));
    return 1;
}

int CFitsHeader::GetHeaderDouble(const char* key, double* value) const
{
    CString text;
    double v = 0.0;
    if (!GetHeaderString(key, &text) || !ParseNumber(text.str(), &v)) return 0;
    if (value) *value = v;
    return 1;
}

int CFitsHeader::GetHeaderInt(const char* key, int* value) const
{
    double v = 0.0;
    if (!GetHeaderDouble(key, &v)) return 0;
    // Truncated before the range check, so 2147483647.9 still fits as 2147483647, and -0.5 gives
    // 0.
    v = std::trunc(v);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    if (value) *value = static_cast<int>(v);
    return 1;
}

int CFitsHeader::GetExposureTime(double* seconds) const
{
    // EXPOSURE is also tried when EXPTIME is present but does not read as a number. A negative
    // value is passed on, so the sign is for the caller to check.
    return GetHeaderDouble("EXPTIME", seconds) || GetHeaderDouble("EXPOSURE", seconds);
}
