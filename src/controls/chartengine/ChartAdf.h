// User object files (.adf): UTF-8 text (the ANSI code page accepted when not UTF-8); "#" or ";" comments,
// "Title=<text>", and object lines "name, RA, Dec[, magnitude[, size arcmin[, comment]]]" with RA in
// decimal hours or hh:mm:ss.s and Dec in decimal degrees or +dd:mm:ss, J2000. Read as hostile data:
// bad lines are skipped and counted, lines and object counts are bounded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chart {

constexpr long long kMaxAdfFileBytes = 16LL * 1024 * 1024;
constexpr size_t kMaxAdfObjects = 100000;
constexpr size_t kMaxAdfLineBytes = 1024;

struct AdfObject {
    std::string name;
    double raHours = 0.0, decDeg = 0.0;
    std::optional<double> magnitude, sizeArcmin;
    std::string comment;
};

struct AdfFile {
    std::string title;
    std::vector<AdfObject> objects;
    int skippedLines = 0;
};

AdfFile ParseAdf(const std::string& bytes, const std::string& defaultTitle);
std::optional<AdfFile> ReadAdfFile(const std::string& path, std::string& why);

}  // namespace chart
