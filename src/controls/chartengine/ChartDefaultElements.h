// The element files the chart starts with: one comet file and one minor-planet file in the user's data
// folder, which the program edits. On first use each is copied there from the chart data
// (<share>/chart/comets.eld, minorplanets.eld, converted by tools/chart-data); without that data the engine
// writes its own small file of well-known periodic comets and numbered minor planets instead, which stands
// in until the data is converted.
#pragma once

#include <string>

namespace chart {

// The built-in element file (.eld records of 415 columns and CR LF) of comets or minor planets.
std::string BuiltInElementBytes(bool comets);
// The user's copy (<user data>/comets.eld or minorplanets.eld), made when it is missing from the shipped
// file when that one reads as an element file, else from the built-in one. A copy that still holds the
// built-in file byte for byte is replaced by the shipped file once that one is there; any other copy is
// kept as the user left it. "" when no copy exists and none can be written.
std::string DefaultElementFile(bool comets);

}  // namespace chart
