// The two checks every caller applies to a name that did not come from the engine before putting it into
// a chart statement: texts are quoted only when they cannot end the quote or the statement, references
// are accepted only when they cannot carry a second statement.
#pragma once

#include <string>
#include <string_view>

namespace chart {

// Wraps s in double quotes; false (out untouched) when s holds '"', ';', CR, LF or another control character.
bool ChartQuoteText(std::string_view s, std::string& out);
// True for a dot path of letters, digits, '_', '#' and non-ASCII characters, whose first segment may be a
// constructor with numeric arguments ("Equatorial(5.5,-5.25).Position.RA"); no blanks, ';' or '"'.
bool ChartIsObjectRef(std::string_view s);

}  // namespace chart
