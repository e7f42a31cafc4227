// Everything the chart engine holds: property values (one slot per row and index), defaults, the chart
// time, view centre and telescope marker, click data, measure, lookup results, the data lists of the
// element files and satellites, and the diagnostics ring. Plain data; ChartExecutor keeps it consistent.
#pragma once

#include "ChartAdf.h"
#include "ChartElements.h"
#include "ChartValue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart {

struct SatelliteSet;
class ExtensionCatalog;

// J2000 place: right ascension in hours, declination in degrees.
struct SkyPoint {
    double ra = 0.0, dec = 0.0;
};

// One object of an element file or the satellite list.
struct ListObject {
    std::string id;        // designation (comets, minor planets) or catalogue number (satellites)
    std::string japanese;
    std::string english;
    int firstRecord = 0;   // element record of the object in its file
};

struct DataListState {
    std::string file;                 // path in use
    std::vector<ListObject> objects;  // numbered from 1 in file order
    int recordCount = 0;              // element records of the file
    std::shared_ptr<const ElementFile> elements;  // comets and minor planets: the loaded records
    // The loaded file as it was when read (size, modification time in nanoseconds; -1: not known), so
    // assigning the same unchanged file again does not read it again.
    long long fileSize = -1, fileTimeNs = -1;
    // Every object's cells hold the built-in defaults (no object's value has been written since).
    bool atDefaults = false;
};

struct Diagnostic {
    std::string statement;  // the statement text (never file contents)
    size_t position = 0;    // byte position in the command text
    std::string reason;
};

struct ChartState {
    std::vector<std::vector<ChartValue>> values;   // [row][slot]
    std::vector<ChartValue> builtinDefaults;       // [row]
    std::map<std::pair<int, int>, ChartValue> sessionDefaults;  // (row, slot) -> Default assignments

    double jdUt = 2451545.0;
    ChartPosition viewCenter;                      // as assigned (or the tracked object)
    std::optional<ChartPosition> telescope;        // the marker's place
    std::string clickObject;                       // reference or ""
    std::optional<SkyPoint> clickPosition;         // J2000 of the click-data object, when known
    std::optional<SkyPoint> clickMark;             // where the user clicked
    std::optional<SkyPoint> measureOrigin, measureEnd;
    std::vector<std::string> lookupRefs, lookupNames;
    std::array<DataListState, 3> lists;            // comets, minor planets, satellites
    std::shared_ptr<const SatelliteSet> satellites;  // the element sets of the satellite list
    std::array<std::shared_ptr<const ExtensionCatalog>, 3> extension;  // GSC-ACT, Tycho-2, Tycho (Star.Catalog order)
    std::array<std::shared_ptr<const AdfFile>, 40> adf;  // user object slots 1..40
    std::string blinkRef;
    std::int64_t blinkStartMs = 0;
    int viewWidth = 4, viewHeight = 3;             // aspect of the view (4:3 without a widget)
    std::deque<Diagnostic> diagnostics;            // the last 100
};

}  // namespace chart
