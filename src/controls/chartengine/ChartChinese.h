// The Chinese constellations (the asterisms with the 28 lunar mansions): figures joining their stars and
// their names, read from the converted data's chinese.dat when the setup tool had the tables for them.
// Without that file the set is empty and the chart draws nothing for them.
#pragma once

#include "ChartCatalogs.h"

#include <memory>
#include <string>
#include <vector>

namespace chart {

struct ChineseFigure {
    std::string name;     // Chinese
    std::string english;  // romanised, with its meaning
    bool hasPlace = false;  // false when none of its stars is in the data
    double raDeg = 0.0, decDeg = 0.0;  // label point: the middle of its stars, J2000
};

struct ChineseSky {
    std::vector<SkyPolyPoint> lines;  // the figures' polylines (group unused)
    std::vector<ChineseFigure> figures;
};

// Reads a chinese.dat; null (and why) when it is missing or damaged.
std::shared_ptr<const ChineseSky> LoadChineseSky(const std::string& path, std::string& why);
// The set in use: <share>/chart/chinese.dat when it loads, else an empty set (never null).
std::shared_ptr<const ChineseSky> CurrentChineseSky();
// Replaces the set in use (tests); null loads again on the next use.
void SetCurrentChineseSky(std::shared_ptr<const ChineseSky> sky);

}  // namespace chart
