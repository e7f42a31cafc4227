// Typed values of the chart command language: what a property holds, how a reply is written and how a
// value text is read for a given type. Numbers are read and written without the user's locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chart {

enum class PType { Bool, Int, Real, Text, Enum, Color, Position, Time, ObjectRef, Trigger, Pointer, Site };

// Coordinate systems of the coordinate constructors. Right ascension is in hours, every other angle in
// degrees; horizontal azimuth counts from south through west.
enum class CoordSystem { J2000, MeanOfDate, ApparentOfDate, B1950, Ecliptic, Galactic, Horizontal };

struct ChartColor {
    int r = 0, g = 0, b = 0;
    bool operator==(const ChartColor&) const = default;
};

// A place given by a coordinate constructor (a component may be "*": keep the current one) or, when
// objectRef is set, the object it names.
struct ChartPosition {
    CoordSystem system = CoordSystem::J2000;
    double a = 0.0, b = 0.0;
    bool keepA = false, keepB = false;
    std::string objectRef;
    bool operator==(const ChartPosition&) const = default;
};

// An observing site: east longitude and north latitude in degrees, altitude in metres.
struct ChartSite {
    double longitude = 0.0, latitude = 0.0, altitude = 0.0;
    bool operator==(const ChartSite&) const = default;
};

struct ChartValue {
    PType type = PType::Text;
    bool flag = false;       // Bool, Trigger
    double number = 0.0;     // Int (whole), Real, Time (Julian date UT), Enum (index)
    std::string text;        // Text, ObjectRef
    ChartColor color;
    ChartPosition position;
    ChartSite site;
    bool empty = false;      // no value yet: answers "*"-less empty reply (a position never set)

    static ChartValue Bool(bool v) { ChartValue x; x.type = PType::Bool; x.flag = v; return x; }
    static ChartValue Int(long long v) { ChartValue x; x.type = PType::Int; x.number = double(v); return x; }
    static ChartValue Real(double v) { ChartValue x; x.type = PType::Real; x.number = v; return x; }
    static ChartValue Text(std::string v) { ChartValue x; x.type = PType::Text; x.text = std::move(v); return x; }
    bool operator==(const ChartValue&) const = default;
};

// Reply of a real number: fixed notation, at most 6 decimals, trailing zeros and point removed, "-0" as "0".
std::string FormatReal(double v);
// The %f form (6 decimals) used inside references and constructors.
std::string FormatFixed6(double v);

// C-locale number reading of a whole text (blanks around allowed). Refuses NaN, infinity and trailing junk.
std::optional<double> ParseNumber(std::string_view text);
// TRUE/FALSE/ON/OFF/1/0 in any case.
std::optional<bool> ParseBool(std::string_view text);
// RGB(r,g,b) with components clamped to 0..255.
std::optional<ChartColor> ParseColor(std::string_view text);
// A double-quoted text without inner quotes; the quotes are removed.
std::optional<std::string> ParseQuoted(std::string_view text);

std::string FormatColor(const ChartColor& c);

// ASCII-only case folding and comparison (other characters compare exactly).
std::string FoldAscii(std::string_view s);
bool EqualsFolded(std::string_view a, std::string_view b);
std::string_view Trim(std::string_view s);
// Space, tab, CR or LF: what Trim removes.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A constructor call "name(arg, arg, ...)": name and trimmed arguments. Arguments may be quoted texts
// (commas inside quotes do not split). Nested parentheses are not part of the language.
struct ChartCall {
    std::string name;
    std::vector<std::string> args;
};
std::optional<ChartCall> ParseCall(std::string_view text);

}  // namespace chart
