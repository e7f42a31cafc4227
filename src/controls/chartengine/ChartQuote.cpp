/*
 * Decides by a pass over the bytes whether a text may stand in quotes, or as a reference, in a
 * chart statement, refusing what does not fit instead of escaping it.
 */
#include "ChartQuote.h"

#include "ChartValue.h"

#include <cctype>

namespace chart {

bool ChartQuoteText(std::string_view s, std::string& out)
{
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == ';' || u < 0x20 || u == 0x7F) return false;
    }
    // Reached only when the whole text has passed, so a refusal leaves out as it was.
    out = "\"" + std::string(s) + "\"";
    return true;
}

bool ChartIsObjectRef(std::string_view s)
{
    if (s.empty() || s.size() > 512) return false;
    // True while the current segment has no character yet, which refuses ".A", "A..B" and, at the
    // last return, "A.".
    bool segmentStart = true;
    bool seenSegment = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '(') {
            // Only the first segment may be a constructor, and only with numbers between its commas.
            if (seenSegment || segmentStart) return false;
            const size_t close = s.find(')', i);
            if (close == std::string_view::npos) return false;
            std::string_view args = s.substr(i + 1, close - i - 1);
            size_t start = 0;
            // k runs one past the last character so that the final argument is checked too:
            // "5.5,-5.25" is cut at k = 3 and k = 9. Empty parentheses give one empty argument and
            // are refused.
            for (size_t k = 0; k <= args.size(); ++k) {
                if (k < args.size() && args[k] != ',') continue;
                const std::string_view arg = args.substr(start, k - start);
                if (arg.empty() || arg.find(' ') != std::string_view::npos || !ParseNumber(arg)) return false;
                start = k + 1;
            }
            i = close;
            if (i + 1 < s.size() && s[i + 1] != '.') return false;
            continue;
        }
        if (c == '.') {
            if (segmentStart) return false;
            segmentStart = true;
            seenSegment = true;
            continue;
        }
        if (!(std::isalnum(u) || c == '_' || c == '#' || u >= 0x80)) return false;
        segmentStart = false;
    }
    return !segmentStart;
}

}  // namespace chart
