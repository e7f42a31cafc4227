// Typed, read-only tables of the engine that dialogs read in bulk instead of thousands of queries. Each
// table is an immutable snapshot: a dialog keeps it as long as it is open, even if the engine reloads its
// data meanwhile. No address ever travels as text; null means "not available".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chart {

struct ChartFixedPos {
    std::uint8_t bytes[12];  // the catalogue fixed-point form (decoded by FxToAd)
};
struct ChartConstellationRecord {
    ChartFixedPos pos;
    std::uint32_t abbr, latin, japanese;  // offsets into the name block
};
struct ChartConstellationTable {
    std::vector<ChartConstellationRecord> records;
    std::string names;
};
struct ChartStarDesignation {
    std::uint8_t b0, b1, b2;  // Bayer letter and superscript, constellation index, Flamsteed number
};
struct ChartDeepSkyIndex {
    std::uint32_t word0, word1;
};
struct ChartDeepSkyTable {
    std::vector<ChartFixedPos> positions;
    std::vector<ChartDeepSkyIndex> index;
    std::int32_t messierCount = 0, ngcEnd = 0, icEnd = 0;
};
struct ChartElementTable {
    int recordCount = 0;
    std::vector<std::string> ids;          // identification text of every record, file order
    std::vector<std::int32_t> firstRecord; // per object: its first record number
};

class IChartTables {
public:
    virtual ~IChartTables() = default;
    virtual std::shared_ptr<const ChartConstellationTable> ConstellationTable() const = 0;
    virtual std::shared_ptr<const std::vector<ChartStarDesignation>> StarDesignations() const = 0;
    virtual std::shared_ptr<const ChartDeepSkyTable> DeepSkyTable() const = 0;
    virtual std::shared_ptr<const ChartElementTable> ElementTable(bool comets) const = 0;
};

}  // namespace chart
