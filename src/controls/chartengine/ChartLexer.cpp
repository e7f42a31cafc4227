/*
 * Toggles a quote flag in one pass; the spans are views into the caller's text, which must outlive
 * them.
 */
#include "ChartLexer.h"

namespace chart {

std::vector<StatementSpan> SplitStatements(std::string_view text)
{
    std::vector<StatementSpan> out;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            out.push_back({text.substr(start, i - start), start});
            start = i + 1;
        }
    }
    // Runs for empty text too, which gives one empty statement.
    out.push_back({text.substr(start), start});
    return out;
}

}  // namespace chart
