// Readers of chart engine replies. CStkStr holds one reply text and reads it as a number, a year, a truth
// value, a line style, a channel number or a key of a name table. Case is ignored as the engine ignores it
// (ASCII letters only; Japanese text compares exactly).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// One entry of a constant name table; a table ends with an entry whose name is null.
struct tagNAMETABLE {
    const char* name;
    int value;
};

class CStkStr {
public:
    CStkStr() = default;
    CStkStr(const CString& text) : m_str(text) {}
    CStkStr(const char* text) : m_str(text) {}
    virtual ~CStkStr() = default;
    CStkStr(const CStkStr&) = default;
    CStkStr& operator=(const CStkStr&) = default;
    CStkStr& operator=(const CString& text)
    {
        m_str = text;
        return *this;
    }
    CStkStr& operator=(const char* text) { return *this = CString(text); }

    const CString& GetText() const { return m_str; }
    operator const char*() const { return m_str; }

    int Same(const char* s) const;
    // Looks the text up by its part before any '(' (case ignored); *value untouched when not found.
    int TableSearch(const tagNAMETABLE table[], int* value) const;
    // The text becomes the name of the first entry with value.
    int TableValueSearch(const tagNAMETABLE table[], int value);
    // fallback for an empty text and for "*" (no value).
    int atoi(int fallback) const;
    double atof(double fallback) const;
    int IsNum() const;
    // "#3" -> 3; -1 when the text is no channel.
    int Channel() const;
    int IsInclude(const CString& s) const;
    // Astronomical year: "44 BC" -> -43, "2000 A.D." -> 2000.
    int Year(int fallback) const;
    int IsTrue() const;
    int IsFalse() const;
    int IsBool() const { return IsTrue() || IsFalse(); }
    int Bool() const { return IsTrue() ? 1 : 0; }
    // Degrees per second of a speed given in DPS, DPM or RPM (plain numbers are degrees per second).
    double DPS() const;
    // SOLID 0, DASH 1, DOT 2, DASHDOT 3, DASHDOTDOT 4, else -1.
    int LineStyle() const;
    int IsLineStyle() const { return LineStyle() != -1; }

protected:
    CString m_str;
};
