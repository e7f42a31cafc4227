// Numbers written for people: a run of digits with a comma before every group of three from the right
// ("1234567" -> "1,234,567").
#pragma once

#include "FwString.h"

inline CString AfxGroupThousands(const CString& digits)
{
    CString out;
    const int n = digits.GetLength();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
