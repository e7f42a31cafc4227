// CString: the program's text type. UTF-8 bytes inside; lengths, indexes and Mid/Left/Right count bytes,
// as MFC's multibyte CString does. Code that steps through characters uses AfxCharNext.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "WinTypes.h"

class CString;

namespace fw {
// Format arguments: a CString goes through varargs as its const char*, any other class type is refused at
// compile time (a class object through C varargs is undefined).
template <typename T>
decltype(auto) FormatArg(const T& v)
{
    if constexpr (std::is_same_v<T, CString>) {
        return static_cast<const char*>(v);
    } else {
        static_assert(!std::is_class_v<T>, "CString::Format takes CString, pointers and scalars only");
        return v;
    }
}
std::string VFormat(const char* fmt, ...);
// A format given without arguments: "%%" becomes "%", every other character stays as written.
std::string FormatNoArgs(const char* fmt);
}  // namespace fw

class CString {
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const char* s, int len) : m_s(s ? std::string(s, static_cast<size_t>(len < 0 ? 0 : len)) : std::string()) {}
    CString(char ch, int repeat = 1) : m_s(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CString(const std::string& s) : m_s(s) {}
    CString(std::string&& s) : m_s(std::move(s)) {}
    CString(std::string_view s) : m_s(s) {}

    // length and access (bytes)
    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[static_cast<size_t>(i)] : '\0'; }
    void SetAt(int i, char ch)
    {
        if (i >= 0 && i < GetLength()) m_s[static_cast<size_t>(i)] = ch;
    }
    char operator[](int i) const { return GetAt(i); }
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    // extraction
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    // search: -1 when absent
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    // change
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    CString& MakeUpper();  // ASCII letters only, as for multibyte text
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);

    // comparison
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;  // ASCII case folding

    // formatting
    template <typename... Args>
    void Format(const char* fmt, Args... args)
    {
        m_s = fw::VFormat(fmt, fw::FormatArg(args)...);
    }
    template <typename... Args>
    void AppendFormat(const char* fmt, Args... args)
    {
        m_s += fw::VFormat(fmt, fw::FormatArg(args)...);
    }
    void Format(const char* fmt) { m_s = fw::FormatNoArgs(fmt); }
    void AppendFormat(const char* fmt) { m_s += fw::FormatNoArgs(fmt); }

    // Loads a text of the string tables (the program's first, then the libraries'); FALSE for an unknown id.
    BOOL LoadString(UINT id);

    // direct buffer access
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const char* s)
    {
        m_s = s ? s : "";
        return *this;
    }
    CString& operator=(char ch)
    {
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const char* s)
    {
        if (s) m_s += s;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_s += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
    friend CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.m_s); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator<(const CString& a, const char* b) { return a.m_s < (b ? b : ""); }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_s <= b.m_s; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_s >= b.m_s; }

private:
    std::string m_s;
};

// Number of bytes of the UTF-8 sequence that starts at p (1 for a stray byte, 0 at the terminator).
int AfxCharLength(const char* p);
// The next character of a UTF-8 text (p itself at the terminator).
const char* AfxCharNext(const char* p);
