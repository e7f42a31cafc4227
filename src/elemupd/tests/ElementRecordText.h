// An element record of the chart's file format (415 columns and CR LF) with a kind, an identification, an
// English name and a readable orbit, for the update's tests.
#pragma once

#include <string>

inline std::string ElementRecordText(char kind, const std::string& id, const std::string& english)
{
    std::string r(415, ' ');
    r[0] = kind;
    r.replace(20, english.size(), english);
    r.replace(51, 10, "20240101.0");
    r.replace(67, 3, "0.5");
    r.replace(79, 3, "1.0");
    r.replace(188, id.size(), id);
    return r + "\r\n";
}
