// The constellations' stick figures of the built-in minimum: drawn between the figures' stars without the
// converted chart data (which brings its own figures).
#pragma once

#include "ChartCatalogs.h"

#include <span>
#include <string_view>
#include <vector>

namespace chart {

struct FigureText {
    std::string_view constellation;  // IAU abbreviation
    std::string_view lines;          // polylines of star designations, ';' between polylines
};
// One entry per constellation.
std::span<const FigureText> ConstellationFigureTexts();
// The figures as polylines (group = constellation, 0-based in the chart's numbering).
std::vector<SkyPolyPoint> BuiltInFigures();

}  // namespace chart
