// Whether a header card typed by the user is valid FITS: printable ASCII, at most 80 characters, a
// keyword of upper-case letters, digits, '-' and '_' left-justified in columns 1 to 8, and after a value
// indicator ("= " in columns 9 and 10) a value that reads: a closed quoted text ('' inside for a quote),
// T or F, an integer, a real, a complex pair or nothing, then an optional comment after '/'.
#pragma once

#include "WinTypes.h"

enum class FitsCardFault {
    None,
    Character,        // a character outside printable ASCII
    Length,           // more than 80 characters
    Keyword,          // a character not allowed in a keyword, a blank inside it, or more than 8 characters
    ValueIndicator,   // '=' in column 9 without a blank after it
    UnclosedQuote,    // a quoted text that does not end
    Value,            // a value that is no text, logical or number
};

FitsCardFault CheckFitsCard(const char* card);
