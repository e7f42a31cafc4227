// A reply text that is also split into parameters on first use (CVelProperty). The parameter readings
// forward to the parameter of that index; they never change the text, and a new text discards the split.
#pragma once

#include "StkStr.h"
#include "VelProperty.h"

// The text and its split are two separate states tied together by m_nParsed. The methods ending in
// P, apart from GetMaxParamP, go through Property(), which may do the split, so they cannot be
// const.
class CStkString : public CStkStr {
public:
    CStkString() = default;
    CStkString(const CString& text) : CStkStr(text) {}
    CStkString(const char* text) : CStkStr(text) {}
    CStkString(const CStkStr& other) : CStkStr(other.GetText()) {}
    CStkString(const CStkString&) = default;
    // Copies the text, the split and the flag together, so the copy's split still belongs to its
    // text.
    CStkString& operator=(const CStkString&) = default;
    ~CStkString() override = default;

    CStkString& operator=(const CString& text)
    {
        m_str = text;
        // Forces a new split at the next parameter reading; without it the P methods would go on
        // answering from the old text.
        m_nParsed = 0;
        return *this;
    }
    // Both this and the next overload end in the CString assignment, so the flag is cleared in one
    // place.
    CStkString& operator=(const CStkStr& other) { return *this = other.GetText(); }
    CStkString& operator=(const char* text) { return *this = CString(text); }

    int SameP(int i, const char* s) { return Property().Same(i, s); }
    int TableSearchP(int i, const tagNAMETABLE table[], int* value) { return Property().TableSearch(i, table, value); }
    int TableValueSearchP(int i, const tagNAMETABLE table[], int value)
    {
        return Property().TableValueSearch(i, table, value);
    }
    int atoiP(int i, int fallback) { return Property().atoi(i, fallback); }
    double atofP(int i, double fallback) { return Property().atof(i, fallback); }
    int IsNumP(int i) { return Property().IsNum(i); }
    int IsIncludeP(int i, const CString& s) { return Property().IsInclude(i, s); }
    int YearP(int i, int fallback) { return Property().Year(i, fallback); }
    int IsTrueP(int i) { return Property().IsTrue(i); }
    int IsFalseP(int i) { return Property().IsFalse(i); }
    int IsEmptyP(int i) { return Property().IsEmpty(i); }
    int ChannelP(int i) { return Property().Channel(i); }
    char GetAtP(int i, int n) { return Property().GetAt(i, n); }
    CString MidP(int i, int first) { return Property().Mid(i, first); }
    CStkStr GetParamP(int i) { return Property().GetParam(i); }
    // Works on the split alone: GetText still returns the full text, and the shift lasts until a
    // new text is assigned.
    void ShiftP(int n) { Property().Shift(n); }
    int GetMaxParamP() const { return CVelProperty::kMaxParam; }

protected:
    CVelProperty& Property()
    {
        // Splits at most once per text, so repeated parameter readings cost no further parsing.
        if (!m_nParsed) {
            m_Property.Set(m_str);
            m_nParsed = 1;
        }
        return m_Property;
    }

private:
    int m_nParsed = 0;
    CVelProperty m_Property;
};
