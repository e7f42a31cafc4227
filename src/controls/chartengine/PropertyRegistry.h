// The table of every property path of the chart: type, range, default and how it is read and written.
// Rows are built once (ChartCatalog.cpp); a path is looked up by its canonical key.
#pragma once

#include "ChartParser.h"
#include "ChartValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chart {

enum class Range {
    None,    // no numeric bounds
    Clamp,   // out-of-range numbers are brought to the nearest bound
    Refuse,  // out-of-range numbers make the statement malformed
    Wrap,    // numbers are reduced into [min, max) (longitudes, angles)
};

// How a row is read or written beyond a plain stored value. Rows with Special::None hold a stored value.
enum class Special {
    None,
    // computed replies
    ConstInt,             // answers the row's default (counts of built-in lists)
    EmptyList,            // a class without data: counts 0, names "", references ""
    CatalogData,          // counts and names of the star and deep-sky data in use (which in `arg`)
    SkyPending,           // a computed value of the sky model; "" until it answers
    PointerTable,         // "0x1" when the engine's typed table exists, else "0x0"
    ElementPointer,       // "records,0x..,objects,0x.."
    ReadOther,            // reads (and writes) the row named by `other`
    Negation,             // the negation of the Bool row named by `other`
    ViewAngleMaximum, ViewZooming, TheHorizonIsStraight,
    TimeField,            // Time.Year .. Time.Second (field index in `arg`)
    LocationHeight,
    ConstellationName,    // Constellation.No%d.JapaneseName
    StarName,             // Star.NameNo%d.Name
    SmallClassName,       // Nova.No%d.Name, SuperNova.No%d.Name (arg = class), Asterism.No%d.Name (arg = -1)
    LookupCount, LookupObject, LookupName,
    ClickPosition,        // ClickData.Position.Ra / .Dec (arg 0 / 1)
    MeasureConnecting, MeasurePoint,  // MeasurePoint: arg 0 origin RA, 1 origin Dec, 2 end RA, 3 end Dec
    StarMinimumDefault,
    ListCount,            // solar.<K>.count, ArtificialSatellite.Count (arg = list)
    ListCountVisible, ListVisibleNo,
    ElementText,          // Solar.<K>.no%d.id/.name/... (arg = field)
    TelescopeOnScreen,
    LastError,
    // special writers (and readers)
    ViewMode, ViewAngle, ViewCenter, TelescopePos, Time, TimeJd, Location, ClickObject, Lookup,
    StarAuto, StarFixed, DeepSkyLabel, ElementFile, DataAdd, DataUpdate, DataRemove, AdfFile,
};

enum class DataList { None, Comet, MinorPlanet, Satellite };

struct PropertyDef {
    std::string key;       // canonical: folded segments, "#" for a numbered segment ("adf.##.file")
    std::string spelling;  // written by Save Velar; "%d" stands for the index
    PType type = PType::Bool;
    double min = 0.0, max = 0.0;
    Range range = Range::None;
    std::vector<std::string> enumNames;  // reply spelling first
    std::vector<std::pair<std::string, int>> enumAliases;  // other accepted spellings -> index
    std::vector<int> allowedInts;        // only these integers (grid intervals)
    std::string defaultText;             // built-in default in assignable form ("" = no value)
    bool writable = true;
    bool saved = true;
    bool rawPath = false;                // a file path: an unquoted value is accepted
    int indexMax = 0;                    // numbered rows: 1..indexMax; 0 = not numbered
    DataList list = DataList::None;      // numbered rows whose range is a data list's count
    Special special = Special::None;
    int arg = 0;
    std::string other;                   // key of the row that ReadOther / Negation refer to; for a
                                         // plain row, the parent whose assignment overwrites it
    int otherRow = -1;                   // resolved from `other`
};

// A path brought to its canonical key: ASCII folded, aliases replaced, numbered segments ("No12", "#3",
// "vno2", "NameNo4") turned into their "#" pattern with the numbers kept in order.
struct PathKey {
    std::string key;
    std::vector<int> indexes;
};
// Fails for paths with constructor segments.
std::optional<PathKey> MakePathKey(const ChartRef& ref);
// The key of a catalogue spelling ("Constellation.No%d.Selection" -> "constellation.no#.selection"), with
// the same aliases as MakePathKey.
std::string PatternKey(std::string_view spelling);

class PropertyRegistry {
public:
    static const PropertyRegistry& Instance();

    const std::vector<PropertyDef>& Rows() const { return m_rows; }
    const PropertyDef& Row(int i) const { return m_rows[size_t(i)]; }
    int Find(std::string_view key) const;  // -1 when unknown
    // The stored-value slot count of a row (1 for plain rows, indexMax for numbered rows).
    static int SlotCount(const PropertyDef& row) { return row.indexMax > 0 ? row.indexMax : 1; }

private:
    PropertyRegistry();
    std::vector<PropertyDef> m_rows;
    std::unordered_map<std::string, int> m_index;
};

// Builds the rows of the catalogue (ChartCatalog.cpp).
std::vector<PropertyDef> BuildCatalog();

}  // namespace chart
