/*
 * Implements CString's extraction, searching, editing and formatting over one std::string of
 * bytes. Methods that take a set of characters go through SpanOfSet or InSet, which step by
 * AfxCharLength so that multibyte characters stay whole, while those that take a char compare
 * single bytes. Out-of-range counts and insert positions are clamped, and a search that cannot
 * match returns -1. GetBuffer hands out the string's own storage, so ReleaseBuffer has to follow
 * direct writes to bring the length back in line with the text.
 */
#include "FwString.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "FwNumbers.h"

namespace fw {

std::string VFormat(const char* fmt, ...)
{
    if (!fmt) return {};
    const CFwCNumbers fileNumbers;  // texts made here go into files as often as onto the screen
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first vsnprintf uses up ap, so a second pass needs its own copy, which is ended on both
    // return paths.
    va_copy(ap2, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(ap2);
        return out;
    }
    // n leaves out the terminator: 255 bytes still fit in small, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n));
        // The extra byte is the terminator, written over the one the string already keeps after
        // its n bytes.
        std::vsnprintf(out.data(), static_cast<size_t>(n) + 1, fmt, ap2);
    }
    va_end(ap2);
    return out;
}

std::string FormatNoArgs(const char* fmt)
{
    std::string out;
    for (const char* p = fmt ? fmt : ""; *p; ++p) {
        out += *p;
        // The first % is already copied, so only its twin is skipped: "5%%" gives "5%", and a lone
        // % stays.
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    return out;
}

}  // namespace fw

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Character sets (FindOneOf, Span..., Trim...) hold whole UTF-8 characters: a character of the text
// matches only a whole character of the set, never one byte of a longer sequence.
int CharLen(const char* p)
{
    const int n = AfxCharLength(p);
    return n > 0 ? n : 1;  // an embedded NUL is one character
}

// The set ends at its first NUL, so a NUL embedded in the text never matches.
bool InSet(const char* set, const char* ch, int len)
{
    for (const char* s = set; *s; s = AfxCharNext(s)) {
        if (AfxCharLength(s) == len && std::memcmp(s, ch, static_cast<size_t>(len)) == 0) return true;
    }
    return false;
}

// Bytes at the start of text that are (or, with want false, are not) characters of set.
size_t SpanOfSet(const std::string& text, const char* set, bool want)
{
    size_t i = 0;
    while (i < text.size()) {
        const int len = CharLen(text.c_str() + i);
        // With want true "aab" and set "a" give 2; with want false they give 0.
        if (InSet(set, text.c_str() + i, len) != want) break;
        i += static_cast<size_t>(len);
    }
    return i;
}

}  // namespace

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // Needs first already clamped: on "abcde", Mid(3, 9) becomes first 3, count 2, giving "de". A
    // negative first becomes 0 without shortening count.
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const char* set) const
{
    // A null set acts as an empty one: nothing is included here, and SpanExcluding returns the
    // whole text.
    return Left(static_cast<int>(SpanOfSet(m_s, set ? set : "", true)));
}

CString CString::SpanExcluding(const char* set) const
{
    return Left(static_cast<int>(SpanOfSet(m_s, set ? set : "", false)));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength()) return -1;
    size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const
{
    // Unlike the char search, start may equal the length, where an empty sub is still found.
    if (!sub || start < 0 || start > GetLength()) return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const
{
    if (!set) return -1;
    const size_t p = SpanOfSet(m_s, set, false);
    // A span that reaches the end means no character of the set occurs.
    return p >= m_s.size() ? -1 : static_cast<int>(p);
}

int CString::Replace(char oldCh, char newCh)
{
    int n = 0;
    for (char& c : m_s) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const char* oldText, const char* newText)
{
    // An empty pattern would match at the same position forever.
    if (!oldText || !*oldText) return 0;
    const std::string from(oldText), to(newText ? newText : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(m_s, pos, hit - pos);
        out += to;
        // The search goes on after the match in the old text, so inserted text is not searched
        // again: replacing "aa" with "a" in "aaa" gives "aa" and returns 1.
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char ch)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text) m_s.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // count is not reduced along with the index: Delete(-2, 3) on "abcdef" leaves "def" and
    // returns 3.
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    }
    return GetLength();
}

CString& CString::MakeUpper()
{
    // Bytes of multibyte characters are outside a-z, so they and the length stay unchanged.
    for (char& c : m_s) c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_s) c = AsciiLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    // by characters, so a multibyte character stays readable
    std::string out(m_s.size(), '\0');
    size_t end = out.size();
    for (size_t i = 0; i < m_s.size();) {
        const size_t len = static_cast<size_t>(CharLen(m_s.c_str() + i));
        // Fills out from the back: a one-byte character followed by a two-byte one lands at offset
        // 2, then the other at 0.
        end -= len;
        out.replace(end, len, m_s, i, len);
        i += len;
    }
    m_s.swap(out);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const char* set)
{
    if (!set) return *this;
    m_s.erase(0, SpanOfSet(m_s, set, true));
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsSpace(m_s.back())) m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(char ch)
{
    while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(const char* set)
{
    if (!set) return *this;
    // characters are found walking forward; keep the end of the last one outside the set
    size_t keep = 0;
    for (size_t i = 0; i < m_s.size();) {
        const int len = CharLen(m_s.c_str() + i);
        i += static_cast<size_t>(len);
        // For "a b  " and a set of one space, keep goes to 1, then 3, and the result is "a b". If
        // every character is in the set it stays 0 and the text becomes empty.
        if (!InSet(set, m_s.c_str() + i - static_cast<size_t>(len), len)) keep = i;
    }
    m_s.erase(keep);
    return *this;
}

int CString::Compare(const char* s) const
{
    // Compares bytes and stops at the first NUL, whereas == between two CStrings compares their
    // full lengths.
    int r = std::strcmp(m_s.c_str(), s ? s : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* s) const
{
    const char* a = m_s.c_str();
    const char* b = s ? s : "";
    for (;; ++a, ++b) {
        // Unsigned, so bytes above 0x7F sort after ASCII whether or not char is signed.
        unsigned char ca = static_cast<unsigned char>(AsciiLower(*a));
        unsigned char cb = static_cast<unsigned char>(AsciiLower(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both bytes are equal here, so a zero means both texts ended together.
        if (!ca) return 0;
    }
}

// Only ever grows the text. After growth GetLength counts the zero padding too, until
// ReleaseBuffer cuts it. The pointer is good only until the string is next changed.
char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) {
        size_t keep = m_s.size();
        m_s.resize(static_cast<size_t>(minLength));
        std::fill(m_s.begin() + static_cast<std::ptrdiff_t>(keep), m_s.end(), '\0');
    }
    return m_s.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // Without a length the text ends at the first NUL, so the caller must have left one where
        // the text stops.
        m_s.resize(std::strlen(m_s.c_str()));
    } else {
        // Can only shorten; a newLength beyond the current length changes nothing.
        m_s.resize(static_cast<size_t>(std::min(newLength, GetLength())));
    }
}

int AfxCharLength(const char* p)
{
    if (!p || !*p) return 0;
    const unsigned char c = static_cast<unsigned char>(*p);
    int n = 1;
    // Lead bytes give the expected length: 0xF0-0xF7 four, 0xE0-0xEF three, 0xC0-0xDF two. Others,
    // stray continuation bytes among them, count as one.
    if (c >= 0xF0 && c < 0xF8) n = 4;
    else if (c >= 0xE0) n = (c < 0xF0) ? 3 : 1;
    else if (c >= 0xC0) n = 2;
    // a truncated or malformed sequence counts its lead byte alone
    for (int i = 1; i < n; ++i) {
        // The terminator is not a continuation byte, so a sequence cut off by the end of the text
        // returns here before anything past it is read.
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

const char* AfxCharNext(const char* p)
{
    // The pointer does not move at the end, so a loop has to test for the terminator itself.
    if (!p || !*p) return p;
    return p + AfxCharLength(p);
}
