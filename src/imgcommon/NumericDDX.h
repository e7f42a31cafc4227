// Numeric exchange between dialog members and edit controls. Each exchange silently drops what a number
// cannot hold (letters, a second point, a sign where none is allowed) and puts the caret back; ranges are
// the dialogs' own business on OK, so these never show a message and never fail.
#pragma once

#include "DataExchange.h"
#include "FwString.h"
#include "WinTypes.h"

void DDX_Int(CDataExchange* dx, int controlId, int& value, BOOL allowNegative, UINT maxChars);
void DDX_Uint(CDataExchange* dx, int controlId, UINT& value, UINT maxChars);
void DDX_Double(CDataExchange* dx, int controlId, double& value, BOOL allowNegative, UINT maxChars);
// Written with format on loading; read unfiltered on saving.
void DDX_DoubleFmt(CDataExchange* dx, int controlId, double& value, const char* format, UINT maxChars);
// A real shown with a fixed number of decimals (trailing zeros dropped with stripZeros). It is read back
// only when the text differs from what was shown, so the rounding of the display never replaces the value.
void DDX_FixedReal(CDataExchange* dx, int id, double& value, int decimals, BOOL stripZeros = FALSE);

// Removes trailing zeros after a point, and the point when nothing follows it ("1.500000" -> "1.5").
void StripZero(char* text);
CString StripZero(const CString& text);

// Rewrites text in place to what a numeric field may hold; TRUE when anything was removed.
BOOL FilterNumericText(char* text, BOOL allowPoint, BOOL allowSign);

// Text and value of a real cut to the decimals a step size implies (0.01 -> 2, 1/1024 -> 3, 1 -> 0).
class CFltPtrCtrl {
public:
    CFltPtrCtrl() = default;
    CFltPtrCtrl(const CFltPtrCtrl&) = default;
    CFltPtrCtrl& operator=(const CFltPtrCtrl&) = default;
    virtual ~CFltPtrCtrl() = default;

    static int Decimals(double step);
    CString Str(double value, double step);
    // floor(value x 10^N) / 10^N: cut towards minus infinity.
    double V(double value, double step) const;

private:
    CString m_strText;
};

// atoi and atof in the C locale, as the numeric fields read their text.
int NumericTextToInt(const char* text);
double NumericTextToDouble(const char* text);

// Whether text, as typed so far, is the beginning of a number within [low, high]: keys added at its end can
// still make one ("", "-", "0", "0." and "0.0" for 0.01 .. 600; "0" for 1 .. 12, as in "09"). A field that
// keeps its range while it is typed in leaves such a text as it is and keeps its range when it is left or
// read. integer: no point may follow.
bool NumericTextCanReach(const char* text, double low, double high, bool integer);
// Whether the whole text (blanks around it aside) is a number: a sign, digits and, unless integer, one point.
bool NumericTextIsNumber(const char* text, bool integer);
