// Case-blind text helpers shared by the chart bar's sources.
#pragma once

#include "FwString.h"

namespace chartbar {

// True when text begins with prefix, letters compared without case.
inline bool StartsNoCase(const CString& text, const char* prefix)
{
    const CString p(prefix);
    return text.GetLength() >= p.GetLength() && text.Left(p.GetLength()).CompareNoCase(p) == 0;
}

// A copy of s in capitals.
inline CString Upper(CString s)
{
    s.MakeUpper();
    return s;
}

}  // namespace chartbar
