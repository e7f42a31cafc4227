// Splits a command text into statements at ';' outside double quotes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace chart {

constexpr size_t kMaxTextBytes = 64 * 1024;  // longer command texts are refused whole
constexpr size_t kMaxPathBytes = 512;        // property paths and object references
constexpr size_t kMaxCallArgs = 10;          // arguments of one constructor

struct StatementSpan {
    std::string_view text;  // the statement, untrimmed
    size_t offset = 0;      // byte position in the command text, for diagnostics
};

// Every statement of the text in order, empty ones included ("a;;b" gives three). An unclosed quote runs
// to the end of the text, so the last statement then holds it (and is malformed).
std::vector<StatementSpan> SplitStatements(std::string_view text);

}  // namespace chart
