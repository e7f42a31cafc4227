// Splits one text of the chart command language into at most ten parameters: a property path at its dots
// ("Solar.Planet.Mars"), or a constructor value into its name and comma-separated arguments
// ("EQT(12.5, -30)", quoted texts and nested constructors kept whole). Every parameter is trimmed of
// blanks and tabs.
#pragma once

#include "StkStr.h"

class CVelProperty {
public:
    enum { kMaxParam = 10 };

    CVelProperty() = default;
    explicit CVelProperty(const CString& text) { Set(text); }
    virtual ~CVelProperty() = default;
    CVelProperty(const CVelProperty&) = default;
    CVelProperty& operator=(const CVelProperty&) = default;

    void Set(const CString& text);
    int GetMaxParam() const { return kMaxParam; }
    // A copy of parameter i; empty for an index out of range.
    CStkStr GetParam(int i) const;
    // n > 0 moves the parameters towards higher indexes, n < 0 towards lower ones; vacated places are empty.
    void Shift(int n);

    // The CStkStr readings of parameter i; an index out of range gives the value a missing parameter would.
    int Same(int i, const char* s) const { return Valid(i) ? m_param[i].Same(s) : 0; }
    int TableSearch(int i, const tagNAMETABLE table[], int* value) const
    {
        return Valid(i) ? m_param[i].TableSearch(table, value) : 0;
    }
    int TableValueSearch(int i, const tagNAMETABLE table[], int value)
    {
        return Valid(i) ? m_param[i].TableValueSearch(table, value) : 0;
    }
    int atoi(int i, int fallback) const { return Valid(i) ? m_param[i].atoi(fallback) : fallback; }
    double atof(int i, double fallback) const { return Valid(i) ? m_param[i].atof(fallback) : fallback; }
    int IsNum(int i) const { return Valid(i) ? m_param[i].IsNum() : 0; }
    int IsInclude(int i, const CString& s) const { return Valid(i) ? m_param[i].IsInclude(s) : 0; }
    int Year(int i, int fallback) const { return Valid(i) ? m_param[i].Year(fallback) : fallback; }
    int IsTrue(int i) const { return Valid(i) ? m_param[i].IsTrue() : 0; }
    int IsFalse(int i) const { return Valid(i) ? m_param[i].IsFalse() : 0; }
    int Channel(int i) const { return Valid(i) ? m_param[i].Channel() : -1; }
    int IsEmpty(int i) const { return Valid(i) ? (m_param[i].GetText().IsEmpty() ? 1 : 0) : 0; }
    char GetAt(int i, int n) const { return Valid(i) ? m_param[i].GetText().GetAt(n) : 0; }
    CString Mid(int i, int first) const { return Valid(i) ? m_param[i].GetText().Mid(first) : CString(); }

private:
    static bool Valid(int i) { return i >= 0 && i < kMaxParam; }
    CStkStr m_param[kMaxParam];
};
